/*
 * Builds the KestoV4Device model's command entries. Most come from two tuples of setting_command
 * descriptors, one for device-wide rows and one for axis rows. add_setting_commands expands them
 * with the shared RULES, which carry the not-connected message and the axis count. The factory
 * default and the keyboard delimiter have no settings row, so they are written out as functions
 * over call_setter and call_index_setter and registered by hand around the generated entries.
 */
#include "commands/kesto_v4.hpp"

#include <tuple>

#include "commands/linear_multiplier.hpp"
#include "commands/settings_frame.hpp"
#include "core/device_connection.hpp"
#include "models/kesto_v4/device.hpp"
#include "models/kesto_v4/settings_table.hpp"

namespace app_lib::commands::kesto_v4 {

using qorv_hardware::devices::kesto_v4::KESTO_V4_AXIS_COUNT;
using qorv_hardware::devices::kesto_v4::KestoV4Device;
using rows = qorv_hardware::devices::kesto_v4::rows;

namespace {

// The checks every settings command of this model makes first.
constexpr ModelRules RULES{NOT_CONNECTED, KESTO_V4_AXIS_COUNT};

// One command per settings row, in table order.
constexpr auto DEVICE_COMMANDS = std::tuple{
    setting_command(rows::SERIAL_ECHO, "kesto_v4_set_serial_echo", "mode", &KestoV4Device::set_serial_echo),
    setting_command(rows::SERIAL_OUTPUT_MODE, "kesto_v4_set_serial_output_mode", "mode",
                    &KestoV4Device::set_serial_output_mode),
    setting_command(rows::KEYBOARD_OUTPUT_MODE, "kesto_v4_set_keyboard_output_mode", "mode",
                    &KestoV4Device::set_keyboard_output_mode),
    setting_command(rows::SERIAL_DELIMITER, "kesto_v4_set_serial_delimiter_char", "mode",
                    &KestoV4Device::set_serial_delimiter_char),
    setting_command(rows::SERIAL_RECORD_MARKER, "kesto_v4_set_serial_record_marker", "mode",
                    &KestoV4Device::set_serial_record_marker),
    setting_command(rows::SERIAL_TERMINATOR, "kesto_v4_set_serial_terminator_char", "mode",
                    &KestoV4Device::set_serial_terminator_char),
};
// Only the linear multiplier row carries a value check: check_linear_multiplier judges the value
// as it will be sent, rounded to five decimals, so 4.999999 is refused here.
constexpr auto AXIS_COMMANDS = std::tuple{
    setting_command(rows::UNITS_REPORTED, "kesto_v4_set_units_reported", "units", &KestoV4Device::set_units_reported),
    setting_command(rows::SCALE_DIRECTION, "kesto_v4_set_scale_direction", "direction",
                    &KestoV4Device::set_scale_direction),
    setting_command(rows::LONG_SCALE, "kesto_v4_set_long_scale_mode", "mode", &KestoV4Device::set_long_scale_mode),
    setting_command(rows::OUTPUT_PORTS, "kesto_v4_set_output_ports", "ports", &KestoV4Device::set_output_ports),
    setting_command(rows::LINEAR_MULTIPLIER, "kesto_v4_set_linear_multiplier", "multiplier",
                    &KestoV4Device::set_linear_multiplier, &check_linear_multiplier),
    setting_command(rows::DISPLAY_RESOLUTION, "kesto_v4_set_display_resolution", "resolution",
                    &KestoV4Device::set_display_resolution),
};

}  // namespace

// Takes no axis and no value, so only the connection check in RULES applies before the device's
// device_default runs.
CommandResult<void> kesto_v4_device_default(state::AppState& state) {
    return call_setter(state, RULES, &KestoV4Device::device_default);
}

// The axis goes in beside the index, so RULES can bound it by KESTO_V4_AXIS_COUNT like the axis
// commands made from rows.
CommandResult<void> kesto_v4_set_keyboard_delimiter(state::AppState& state, std::size_t axis,
                                                    std::size_t delimiter_index, KestoV4KeyboardDelimiter delimiter) {
    return call_index_setter(state, RULES, &KestoV4Device::set_keyboard_delimiter, axis, delimiter_index, delimiter);
}

std::vector<CommandEntry> commands() {
    std::vector<CommandEntry> entries;
    // Pushed before the rows, so it heads this model's entries; FACTORY_DEFAULT_DOC supplies its
    // doc text.
    entries.push_back(make_command({"kesto_v4_device_default", MODULE, FACTORY_DEFAULT_DOC}, &kesto_v4_device_default));
    add_setting_commands(entries, RULES, MODULE, rows::DEVICE_SETTINGS, DEVICE_COMMANDS);
    add_setting_commands(entries, RULES, MODULE, rows::AXIS_SETTINGS, AXIS_COMMANDS);
    // The Params follow the function's parameters after state; delimiterIndex is the only one
    // given a second, snake_case name.
    entries.push_back(make_command({"kesto_v4_set_keyboard_delimiter", MODULE},
                                   {Param("axis"), Param("delimiterIndex", "delimiter_index"), Param("delimiter")},
                                   &kesto_v4_set_keyboard_delimiter));
    return entries;
}

}  // namespace app_lib::commands::kesto_v4
