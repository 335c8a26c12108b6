#pragma once

// One value of whichever model is connected (its settings, or one of its messages), written to
// the page as an object that starts with the model's tag.

#include <string_view>
#include <variant>

#include "json/writer.hpp"
#include "models/messages.hpp"
#include "models/model_list.hpp"

namespace app_lib::core {

template <template <class> class Of>
struct ModelValue {
    // Alternative i belongs to the model list's entry i.
    using Value = qorv_hardware::devices::Models::Variant<Of>;
    Value value;

    qorv_hardware::messages::DeviceModel model() const { return qorv_hardware::devices::Models::model_of<Of>(value); }

    // Opens the object and writes `tag_key` with the model's tag; the caller writes the rest.
    void begin_tagged(qorv_hardware::json::Writer& w, std::string_view tag_key) const {
        w.begin_object();
        w.key(tag_key);
        w.string(qorv_hardware::messages::device_model_tag(model()));
    }

    friend bool operator==(const ModelValue&, const ModelValue&) = default;
};

}  // namespace app_lib::core
