/*
 * Parses an axis's linear multiplier reply, trying each form in turn and reading the axis byte at
 * the form's first wildcard and the decimal value after the form.
 */
#include "protocol/shared_replies.hpp"

#include <utility>

#include "protocol/decimal.hpp"

namespace qorv_hardware::devices::shared {

ReplyOutcome<AxisReply<double>> parse_linear_multiplier_reply(std::string_view line,
                                                              std::span<const std::string_view> forms,
                                                              std::size_t shortest, const AxisRule& axes,
                                                              std::string_view error_text) {
    if (line.size() <= shortest) return NOT_THIS_REPLY;
    for (const std::string_view form : forms) {
        // The length test keeps the count on the next lines from wrapping below zero; a form that
        // does not match moves on to the next form.
        if (line.size() <= form.size() || !matches_form(line, form)) continue;
        auto axis = axes.index(line[field_at(form)]);
        // Once a form matches, a bad axis or value ends the search with that error, and no later
        // form is tried.
        if (!axis) return std::move(axis).error();
        // The value excludes the closing byte: in a 30-byte line under a 25-byte form, it is the 4
        // bytes from offset 25.
        auto value = parse_decimal_f64(line.substr(form.size(), line.size() - 1 - form.size()));
        if (!value) return std::move(value).error();
        if (!(*value > 0.1 && *value < 5.0)) return DeviceError::parse(std::string(error_text));
        return AxisReply<double>{*axis, *value};
    }
    return NOT_THIS_REPLY;
}

}  // namespace qorv_hardware::devices::shared
