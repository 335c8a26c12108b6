#include "commands/kesto_v3.hpp"

#include "commands/settings_frame.hpp"
#include "core/device_connection.hpp"
#include "models/kesto_v3/device.hpp"

namespace app_lib::commands::kesto_v3 {

using qorv_hardware::devices::kesto_v3::KESTO_V3_RF_CHANNEL_COUNT;
using qorv_hardware::devices::kesto_v3::KESTO_V3_TRANSMITTER_COUNT;
using qorv_hardware::devices::kesto_v3::KestoV3Device;

namespace {

// The checks every settings command of this model makes first.
constexpr ModelRules RULES{NOT_CONNECTED, KESTO_V3_TRANSMITTER_COUNT};

}  // namespace

CommandResult<void> kesto_v3_set_output_mode(state::AppState& state, KestoV3OutputMode mode) {
    return call_setter(state, RULES, &KestoV3Device::set_output_mode, mode);
}

CommandResult<void> kesto_v3_set_delimiter_char(state::AppState& state, std::uint8_t delimiter) {
    const auto check = [delimiter] { return check_below(delimiter, DELIMITER_CODE_LIMIT, INVALID_DELIMITER); };
    return call_checked_setter(state, RULES, check, &KestoV3Device::set_delimiter_char, delimiter);
}

CommandResult<void> kesto_v3_set_echo_mode(state::AppState& state, KestoV3EchoMode mode) {
    return call_setter(state, RULES, &KestoV3Device::set_echo_mode, mode);
}

CommandResult<void> kesto_v3_set_record_marker_mode(state::AppState& state, KestoV3RecordMarkerMode mode) {
    return call_setter(state, RULES, &KestoV3Device::set_record_marker_mode, mode);
}

CommandResult<void> kesto_v3_set_terminator_char(state::AppState& state, KestoV3TerminatorChar terminator) {
    return call_setter(state, RULES, &KestoV3Device::set_terminator_char, terminator);
}

CommandResult<void> kesto_v3_set_rf_channel_selection(state::AppState& state, std::uint8_t channel) {
    const auto check = [channel] { return check_below(channel, KESTO_V3_RF_CHANNEL_COUNT, INVALID_RF_CHANNEL); };
    return call_checked_setter(state, RULES, check, &KestoV3Device::set_rf_channel_selection, channel);
}

CommandResult<void> kesto_v3_set_transmitter_units_reported(state::AppState& state, std::size_t axis,
                                                            KestoV3UnitsReported units) {
    return call_index_setter(state, RULES, &KestoV3Device::set_transmitter_units_reported, axis, units);
}

CommandResult<void> kesto_v3_set_transmitter_scale_direction(state::AppState& state, std::size_t axis,
                                                             KestoV3ScaleDirectionMode direction) {
    return call_index_setter(state, RULES, &KestoV3Device::set_transmitter_scale_direction, axis, direction);
}

CommandResult<void> kesto_v3_set_transmitter_long_scale_usage(state::AppState& state, std::size_t axis,
                                                              KestoV3LongScaleUsageMode mode) {
    return call_index_setter(state, RULES, &KestoV3Device::set_transmitter_long_scale_usage, axis, mode);
}

std::vector<CommandEntry> commands() {
    std::vector<CommandEntry> entries;
    entries.push_back(make_command({"kesto_v3_set_output_mode", MODULE}, {Param("mode")}, &kesto_v3_set_output_mode));
    entries.push_back(
        make_command({"kesto_v3_set_delimiter_char", MODULE}, {Param("delimiter")}, &kesto_v3_set_delimiter_char));
    entries.push_back(make_command({"kesto_v3_set_echo_mode", MODULE}, {Param("mode")}, &kesto_v3_set_echo_mode));
    entries.push_back(
        make_command({"kesto_v3_set_record_marker_mode", MODULE}, {Param("mode")}, &kesto_v3_set_record_marker_mode));
    entries.push_back(
        make_command({"kesto_v3_set_terminator_char", MODULE}, {Param("terminator")}, &kesto_v3_set_terminator_char));
    entries.push_back(make_command({"kesto_v3_set_rf_channel_selection", MODULE}, {Param("channel")},
                                   &kesto_v3_set_rf_channel_selection));
    entries.push_back(make_command({"kesto_v3_set_transmitter_units_reported", MODULE}, {Param("axis"), Param("units")},
                                   &kesto_v3_set_transmitter_units_reported));
    entries.push_back(make_command({"kesto_v3_set_transmitter_scale_direction", MODULE},
                                   {Param("axis"), Param("direction")}, &kesto_v3_set_transmitter_scale_direction));
    entries.push_back(make_command({"kesto_v3_set_transmitter_long_scale_usage", MODULE},
                                   {Param("axis"), Param("mode")}, &kesto_v3_set_transmitter_long_scale_usage));
    return entries;
}

}  // namespace app_lib::commands::kesto_v3
