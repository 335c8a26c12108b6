#pragma once

// What the page keeps of a model beyond its types and rows, for the tools that write the page's
// model module (tools/gen_bindings): each model states it once, in its own page_model.hpp, as a
// struct that `page_model(std::type_identity<Device>)` returns (found beside the device class).

#include <string_view>

namespace qorv_hardware::devices::model {

// One of the page's axis flags and where the status message carries its bits: the key of the
// mask inside the status value, or empty when the status value is the mask itself.
struct PageAxisFlag {
    std::string_view flag;
    std::string_view mask;
};

// The page's own texts of a model: its name, and the beginnings of the errors for a message
// type that the page does not know, device-wide and for one entry of its list.
struct PageTexts {
    std::string_view label;
    std::string_view unknown_message;
    std::string_view unknown_entry_message;
};

}  // namespace qorv_hardware::devices::model
