#pragma once

// fmt prints a value as the text one of its own functions gives (its display or log form), so
// log spans and error texts cannot disagree:
//
//   template <>
//   struct fmt::formatter<DeviceError> : qorv_hardware::json::TextFormatter<DeviceError, to_string> {};

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace qorv_hardware::json {

template <class T, std::string (*Text)(const T&)>
struct TextFormatter : fmt::formatter<std::string_view> {
    template <class FormatContext>
    auto format(const T& value, FormatContext& ctx) const {
        return fmt::formatter<std::string_view>::format(Text(value), ctx);
    }
};

}  // namespace qorv_hardware::json
