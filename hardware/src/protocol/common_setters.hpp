#pragma once

// Command lines that the Kesto V4 and the Dravik V3 share, byte for byte, and the setters that
// queue them. Both models' enumerations of these settings have the same members in the same
// order, so the lines are built from the member index.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace qorv_hardware::devices::shared {

// The factory-default line: "DEFAULT " + the four-digit confirmation code + LF (13 bytes).
// The code is the build's QORV_FACTORY_DEFAULT_CODE (devices/shared/factory_default_code.hpp).
[[nodiscard]] std::string device_default_command();

// "<letters> <digit>" + terminator: a device-wide setting command. The Kesto V4 and the Dravik V3
// end their lines in LF, the Kesto V3 in CR.
[[nodiscard]] std::string device_line(std::string_view letters, char digit, char terminator = '\n');
// "<letters> <axis + 1> <rest>" + terminator, single blanks between: a per-axis (per-slot) command.
[[nodiscard]] std::string axis_line(std::string_view letters, std::size_t axis, std::string_view rest,
                                    char terminator = '\n');
[[nodiscard]] std::string axis_line(std::string_view letters, std::size_t axis, char digit, char terminator = '\n');

// The digit a two-state setting is sent as: '1' for enabled (index 0), '0' otherwise.
[[nodiscard]] constexpr char enabled_digit(std::uint8_t mode_index) { return mode_index == 0 ? '1' : '0'; }

// The digit an enumeration member is sent as: its index.
template <class Mode>
requires std::is_enum_v<Mode>
[[nodiscard]] constexpr char index_digit(Mode mode) { return static_cast<char>('0' + static_cast<std::uint8_t>(mode)); }

template <class Mode>
requires std::is_enum_v<Mode>
[[nodiscard]] constexpr std::uint8_t member_index(Mode mode) { return static_cast<std::uint8_t>(mode); }

// How a setting's member becomes the digit it goes out as.
enum class DigitForm : std::uint8_t {
    Index,    // the member's index
    Enabled,  // enabled_digit: '1' for index 0, '0' otherwise
};

// One row of the setter table: the letters a setting goes out under and its digit form. The
// models name the same setting with the same letters, so one table serves them all.
struct SettingRow {
    std::string_view letters;
    DigitForm form = DigitForm::Index;
};

// The letters every model gives the same setting; a model's own settings name theirs in its folder.
inline constexpr SettingRow ECHO_SETTING{"E", DigitForm::Enabled};
inline constexpr SettingRow OUTPUT_MODE_SETTING{"O"};
inline constexpr SettingRow DELIMITER_SETTING{"D"};
inline constexpr SettingRow RECORD_MARKER_SETTING{"M", DigitForm::Enabled};
inline constexpr SettingRow TERMINATOR_SETTING{"T"};
inline constexpr SettingRow UNITS_REPORTED_SETTING{"U"};
inline constexpr SettingRow SCALE_DIRECTION_SETTING{"S"};
inline constexpr SettingRow LONG_SCALE_SETTING{"G", DigitForm::Enabled};
inline constexpr SettingRow DISPLAY_RESOLUTION_SETTING{"DR"};
// Goes out as linear_multiplier_text.
inline constexpr SettingRow LINEAR_MULTIPLIER_SETTING{"LM"};

// A setter line as a protocol writes it down: the letters, then the fields by their placeholder
// ("U n d": n the axis number, d the digit), and how a two-state setting's digit is formed.
struct SetterForm {
    std::string_view line;
    DigitForm digit = DigitForm::Index;
};

// Whether `row` goes out in `form`: the form's letters, a blank, and its digit form.
[[nodiscard]] constexpr bool is_form_of(SetterForm form, SettingRow row) {
    return form.line.starts_with(row.letters) && form.line.size() > row.letters.size() &&
           form.line[row.letters.size()] == ' ' && form.digit == row.form;
}

template <class Mode>
requires std::is_enum_v<Mode>
[[nodiscard]] constexpr char setting_digit(SettingRow row, Mode mode) {
    return row.form == DigitForm::Enabled ? enabled_digit(member_index(mode)) : index_digit(mode);
}

// The one setter-line builder: a device-wide row with its member's digit.
template <class Mode>
requires std::is_enum_v<Mode>
[[nodiscard]] std::string setting_line(SettingRow row, Mode mode, char terminator = '\n') {
    return device_line(row.letters, setting_digit(row, mode), terminator);
}

// The same for a per-axis (per-slot) row.
template <class Mode>
requires std::is_enum_v<Mode>
[[nodiscard]] std::string setting_line(SettingRow row, std::size_t axis, Mode mode, char terminator = '\n') {
    return axis_line(row.letters, axis, setting_digit(row, mode), terminator);
}

// A linear multiplier as it goes out: fixed-point, exactly five decimals, rounded ("1.50000").
[[nodiscard]] std::string linear_multiplier_text(double multiplier);

// A per-axis row whose value is a multiplier: "<letters> <axis + 1> <linear_multiplier_text>".
[[nodiscard]] inline std::string setting_line(SettingRow row, std::size_t axis, double multiplier,
                                              char terminator = '\n') {
    return axis_line(row.letters, axis, linear_multiplier_text(multiplier), terminator);
}

// The value the receiver will see for `multiplier`: the number its five-decimal text reads as.
// 4.999999 goes out as "5.00000" and so is 5.0 here. Range checks of a multiplier are made on
// this value, since the receiver refuses 5.0 and 0.1 themselves.
[[nodiscard]] double linear_multiplier_as_sent(double multiplier);

}  // namespace qorv_hardware::devices::shared
