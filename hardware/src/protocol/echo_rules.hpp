#pragma once

// Lines a poll drops without a message: a device's echoes of what it was sent, and its notices.
// Every model lists them as forms compared from the line's first non-blank byte (terminator
// included); one matcher reads every list, so the models differ only in their rows.

#include <cstddef>
#include <span>
#include <string_view>

namespace qorv_hardware::devices::shared {

// The start of a dropped line. A '#' in `form` stands for one byte from `low` to `high` (an axis
// or slot number); every other byte must be itself.
struct EchoForm {
    std::string_view form;
    char low = '1';
    char high = '8';
};

// Whether `line` begins with `form`.
[[nodiscard]] constexpr bool starts_with_form(std::string_view line, const EchoForm& form) {
    if (line.size() < form.form.size()) return false;
    for (std::size_t i = 0; i < form.form.size(); ++i) {
        if (form.form[i] == '#') {
            if (line[i] < form.low || line[i] > form.high) return false;
        } else if (form.form[i] != line[i]) {
            return false;
        }
    }
    return true;
}

// Whether `from_first_non_blank` begins with any of `forms`.
[[nodiscard]] constexpr bool is_dropped_line(std::string_view from_first_non_blank, std::span<const EchoForm> forms) {
    for (const EchoForm& form : forms) {
        if (starts_with_form(from_first_non_blank, form)) return true;
    }
    return false;
}

}  // namespace qorv_hardware::devices::shared
