#pragma once

// Lines a poll drops without a message: a device's echoes of what it was sent, and its notices.
// Every model lists them as forms compared from the line's first non-blank byte (terminator
// included); the reply forms' matcher (reply_forms.hpp) reads every list, so the models differ
// only in their rows.

#include <span>
#include <string_view>

#include "protocol/reply_forms.hpp"

namespace qorv_hardware::devices::shared {

// The start of a dropped line. A '#' in `form` stands for one byte from `low` to `high` (an axis
// or slot number); every other byte must be itself.
struct EchoForm {
    std::string_view form;
    char low = '1';
    char high = '8';
};

// Whether `from_first_non_blank` begins with any of `forms`.
[[nodiscard]] constexpr bool is_dropped_line(std::string_view from_first_non_blank, std::span<const EchoForm> forms) {
    for (const EchoForm& form : forms) {
        if (matches_form(from_first_non_blank, form.form, form.low, form.high)) return true;
    }
    return false;
}

}  // namespace qorv_hardware::devices::shared
