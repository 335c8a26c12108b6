#pragma once

// The reading line the simulated Kesto V4 receiver and Dravik V3 multiplexer send: both models
// lay it out by the same settings (record marker, output mode, delimiter, units, resolution).

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qorv_hardware::testing {

// `value` in fixed notation with `decimals` decimals ("0" where it cannot be written).
[[nodiscard]] inline std::string fixed_text(double value, int decimals) {
    std::array<char, 64> text{};
    const auto [end, ec] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return ec == std::errc{} ? std::string(text.data(), end) : std::string("0");
}

// The bytes a receiver ends its readings with, by the index of its terminator setting (the three
// models share the order): CR LF, CR, LF CR, CR CR, ";", "*".
[[nodiscard]] inline std::string_view reading_terminator_bytes(std::uint8_t setting_index) {
    static constexpr std::array<std::string_view, 6> bytes{"\r\n", "\r", "\n\r", "\r\r", ";", "*"};
    return setting_index < bytes.size() ? bytes[setting_index] : bytes[0];
}

// The axis as the device names it: 1-based.
[[nodiscard]] inline std::string axis_number(std::size_t axis) { return std::to_string(axis + 1); }

// The reading of `axis` at `millimetres`, without its terminator.
template <class Settings>
[[nodiscard]] std::string format_reading_line(const Settings& settings, std::size_t axis, double millimetres) {
    const auto& axis_settings = settings.per_axis_settings.at(axis);
    using Units = decltype(axis_settings.units_reported);
    using RecordMarker = decltype(settings.serial_record_marker);
    using OutputMode = decltype(settings.serial_output_mode);
    const bool inches = axis_settings.units_reported == Units::Inches;
    const int decimals = static_cast<int>(axis_settings.display_resolution);
    const std::string value = fixed_text(inches ? millimetres / 25.4 : millimetres, decimals);
    const std::string units = inches ? "IN" : "MM";

    std::vector<std::string> fields;
    if (settings.serial_record_marker == RecordMarker::Enabled) fields.emplace_back("*");
    fields.push_back(value);
    switch (settings.serial_output_mode) {
        case OutputMode::Position: break;
        case OutputMode::PositionUnits: fields.push_back(units); break;
        case OutputMode::PositionTx: fields.push_back(axis_number(axis)); break;
        case OutputMode::PositionUnitsTx:
            fields.push_back(units);
            fields.push_back(axis_number(axis));
            break;
    }
    // Delimiter settings in the models' shared order: TAB, space, comma.
    static constexpr std::array<char, 3> delimiters{'\t', ' ', ','};
    const auto delimiter_index = static_cast<std::uint8_t>(settings.serial_delimiter_char);
    const char delimiter = delimiter_index < delimiters.size() ? delimiters[delimiter_index] : ',';
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += delimiter;
        line += fields[i];
    }
    return line;
}

}  // namespace qorv_hardware::testing
