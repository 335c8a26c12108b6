/*
 * Builds the Dravik V3 command entries: a factory-default command and one setting command for each
 * settings row, all checked against the same model rules. DEVICE_COMMANDS and AXIS_COMMANDS pair
 * each row with its command name, argument key and device setter. add_setting_commands turns each
 * tuple into entries against its matching row list.
 */
#include "commands/dravik_v3.hpp"

#include <tuple>

#include "commands/linear_multiplier.hpp"
#include "commands/settings_frame.hpp"
#include "core/device_connection.hpp"
#include "models/dravik_v3/device.hpp"
#include "models/dravik_v3/settings_table.hpp"

namespace app_lib::commands::dravik_v3 {

using qorv_hardware::devices::dravik_v3::DRAVIK_V3_AXIS_COUNT;
using qorv_hardware::devices::dravik_v3::DravikV3Device;
using rows = qorv_hardware::devices::dravik_v3::rows;

namespace {

// The checks every settings command of this model makes first.
constexpr ModelRules RULES{NOT_CONNECTED, DRAVIK_V3_AXIS_COUNT};

// One command per settings row, in table order.
constexpr auto DEVICE_COMMANDS = std::tuple{
    setting_command(rows::SERIAL_ECHO, "dravik_v3_set_serial_echo", "mode", &DravikV3Device::set_serial_echo),
    setting_command(rows::SERIAL_OUTPUT_MODE, "dravik_v3_set_serial_output_mode", "mode",
                    &DravikV3Device::set_serial_output_mode),
    setting_command(rows::SERIAL_DELIMITER, "dravik_v3_set_serial_delimiter_char", "mode",
                    &DravikV3Device::set_serial_delimiter_char),
    setting_command(rows::SERIAL_RECORD_MARKER, "dravik_v3_set_serial_record_marker", "mode",
                    &DravikV3Device::set_serial_record_marker),
    setting_command(rows::SERIAL_TERMINATOR, "dravik_v3_set_serial_terminator_char", "mode",
                    &DravikV3Device::set_serial_terminator_char),
};
// Only the linear multiplier row passes an extra check, check_linear_multiplier, to
// setting_command; the other five rows pass none.
constexpr auto AXIS_COMMANDS = std::tuple{
    setting_command(rows::UNITS_REPORTED, "dravik_v3_set_units_reported", "units", &DravikV3Device::set_units_reported),
    setting_command(rows::SCALE_DIRECTION, "dravik_v3_set_scale_direction", "direction",
                    &DravikV3Device::set_scale_direction),
    setting_command(rows::LONG_SCALE, "dravik_v3_set_long_scale_mode", "mode", &DravikV3Device::set_long_scale_mode),
    setting_command(rows::LINEAR_MULTIPLIER, "dravik_v3_set_linear_multiplier", "multiplier",
                    &DravikV3Device::set_linear_multiplier, &check_linear_multiplier),
    setting_command(rows::DISPLAY_RESOLUTION, "dravik_v3_set_display_resolution", "resolution",
                    &DravikV3Device::set_display_resolution),
    setting_command(rows::ENCODER_SENSITIVITY, "dravik_v3_set_encoder_sensitivity_mode", "mode",
                    &DravikV3Device::set_encoder_sensitivity_mode),
};

}  // namespace

CommandResult<void> dravik_v3_device_default(state::AppState& state) {
    // Goes through call_setter with the same RULES as the setting commands, so it meets the same
    // connection check and the same NOT_CONNECTED text.
    return call_setter(state, RULES, &DravikV3Device::device_default);
}

std::vector<CommandEntry> commands() {
    std::vector<CommandEntry> entries;
    // The factory default comes first, then the five device rows, then the six axis rows: twelve
    // entries in all (1 + 5 + 6).
    entries.push_back(
        make_command({"dravik_v3_device_default", MODULE, FACTORY_DEFAULT_DOC}, &dravik_v3_device_default));
    // Device rows and axis rows are added in two separate calls, so each tuple is paired with the
    // row list of its own group.
    add_setting_commands(entries, RULES, MODULE, rows::DEVICE_SETTINGS, DEVICE_COMMANDS);
    add_setting_commands(entries, RULES, MODULE, rows::AXIS_SETTINGS, AXIS_COMMANDS);
    return entries;
}

}  // namespace app_lib::commands::dravik_v3
