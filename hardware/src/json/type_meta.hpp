#pragma once

// A named type's description identity, as its own declaration states it (type_description.hpp
// builds the descriptions; enum_family.hpp lets an enumeration state it beside its family).

#include <source_location>
#include <string_view>

namespace qorv_hardware::json {

struct TypeMeta {
    std::string_view name;
    std::string_view module_path;
    std::string_view doc = {};
    std::source_location place = std::source_location::current();
};

template <class T>
struct type_tag {};

}  // namespace qorv_hardware::json
