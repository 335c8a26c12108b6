#pragma once

// An owning reference to a GObject kept beyond one scope (locals use g_autoptr).

#include <glib-object.h>

#include <memory>

namespace app_lib::shell {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace app_lib::shell
