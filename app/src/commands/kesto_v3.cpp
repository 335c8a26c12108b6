/*
 * Builds the command entries for the KestoV3Device model from its settings rows. Two constexpr
 * tuples of setting_command descriptors pair each row with a command name, an argument name, the
 * device setter and, for two rows, a value check. commands() hands both tuples to
 * add_setting_commands with the shared RULES, device rows before slot rows, and that fixes the
 * order of the entries.
 */
#include "commands/kesto_v3.hpp"

#include <cstdint>
#include <tuple>

#include "commands/settings_frame.hpp"
#include "core/device_connection.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/kesto_v3/settings_table.hpp"

namespace app_lib::commands::kesto_v3 {

using qorv_hardware::devices::kesto_v3::KESTO_V3_RF_CHANNEL_COUNT;
using qorv_hardware::devices::kesto_v3::KESTO_V3_TRANSMITTER_COUNT;
using qorv_hardware::devices::kesto_v3::KestoV3Device;
namespace rows = qorv_hardware::devices::kesto_v3::rows;

namespace {

// The checks every settings command of this model makes first.
constexpr ModelRules RULES{NOT_CONNECTED, KESTO_V3_TRANSMITTER_COUNT};

// DELIMITER_CODE_LIMIT is 128, so by the header's range codes 0 to 127 pass, and a code of 128 or
// more is answered with INVALID_DELIMITER.
CommandResult<void> check_delimiter(std::uint8_t delimiter) {
    return check_below(delimiter, DELIMITER_CODE_LIMIT, INVALID_DELIMITER);
}

// Same test as the delimiter, but bounded by the model's channel count, so a refusal names the RF
// channel instead.
CommandResult<void> check_rf_channel(std::uint8_t channel) {
    return check_below(channel, KESTO_V3_RF_CHANNEL_COUNT, INVALID_RF_CHANNEL);
}

// One command per settings row, in table order; the slot commands take the slot as "axis".
constexpr auto DEVICE_COMMANDS = std::tuple{
    setting_command(rows::OUTPUT_MODE, "kesto_v3_set_output_mode", "mode", &KestoV3Device::set_output_mode),
    setting_command(rows::DELIMITER, "kesto_v3_set_delimiter_char", "delimiter", &KestoV3Device::set_delimiter_char,
                    &check_delimiter),
    setting_command(rows::ECHO, "kesto_v3_set_echo_mode", "mode", &KestoV3Device::set_echo_mode),
    setting_command(rows::RECORD_MARKER, "kesto_v3_set_record_marker_mode", "mode",
                    &KestoV3Device::set_record_marker_mode),
    setting_command(rows::TERMINATOR, "kesto_v3_set_terminator_char", "terminator",
                    &KestoV3Device::set_terminator_char),
    setting_command(rows::RF_CHANNEL, "kesto_v3_set_rf_channel_selection", "channel",
                    &KestoV3Device::set_rf_channel_selection, &check_rf_channel),
};
// These rows need a slot, which RULES bounds by KESTO_V3_TRANSMITTER_COUNT; none of these three
// has a value check of its own.
constexpr auto SLOT_COMMANDS = std::tuple{
    setting_command(rows::UNITS_REPORTED, "kesto_v3_set_transmitter_units_reported", "units",
                    &KestoV3Device::set_transmitter_units_reported),
    setting_command(rows::SCALE_DIRECTION, "kesto_v3_set_transmitter_scale_direction", "direction",
                    &KestoV3Device::set_transmitter_scale_direction),
    setting_command(rows::LONG_SCALE, "kesto_v3_set_transmitter_long_scale_usage", "mode",
                    &KestoV3Device::set_transmitter_long_scale_usage),
};

}  // namespace

std::vector<CommandEntry> commands() {
    std::vector<CommandEntry> entries;
    // Six device entries come first, then the three slot entries, which makes the nine the header
    // counts.
    add_setting_commands(entries, RULES, MODULE, rows::DEVICE_SETTINGS, DEVICE_COMMANDS);
    add_setting_commands(entries, RULES, MODULE, rows::SLOT_SETTINGS, SLOT_COMMANDS);
    return entries;
}

}  // namespace app_lib::commands::kesto_v3
