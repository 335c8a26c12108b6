#include "commands/dravik_v3.hpp"

#include "commands/linear_multiplier.hpp"
#include "commands/settings_frame.hpp"
#include "core/device_connection.hpp"
#include "models/dravik_v3/device.hpp"

namespace app_lib::commands::dravik_v3 {

using qorv_hardware::devices::dravik_v3::DRAVIK_V3_AXIS_COUNT;
using qorv_hardware::devices::dravik_v3::DravikV3Device;

namespace {

// The checks every settings command of this model makes first.
constexpr ModelRules RULES{NOT_CONNECTED, DRAVIK_V3_AXIS_COUNT};

}  // namespace

CommandResult<void> dravik_v3_device_default(state::AppState& state) {
    return call_setter(state, RULES, &DravikV3Device::device_default);
}

CommandResult<void> dravik_v3_set_serial_echo(state::AppState& state, DravikV3SerialEchoMode mode) {
    return call_setter(state, RULES, &DravikV3Device::set_serial_echo, mode);
}

CommandResult<void> dravik_v3_set_serial_output_mode(state::AppState& state, DravikV3SerialOutputMode mode) {
    return call_setter(state, RULES, &DravikV3Device::set_serial_output_mode, mode);
}

CommandResult<void> dravik_v3_set_serial_delimiter_char(state::AppState& state, DravikV3SerialDelimiterMode mode) {
    return call_setter(state, RULES, &DravikV3Device::set_serial_delimiter_char, mode);
}

CommandResult<void> dravik_v3_set_serial_record_marker(state::AppState& state, DravikV3SerialRecordMarkerMode mode) {
    return call_setter(state, RULES, &DravikV3Device::set_serial_record_marker, mode);
}

CommandResult<void> dravik_v3_set_serial_terminator_char(state::AppState& state, DravikV3SerialTerminatorMode mode) {
    return call_setter(state, RULES, &DravikV3Device::set_serial_terminator_char, mode);
}

CommandResult<void> dravik_v3_set_units_reported(state::AppState& state, std::size_t axis,
                                                 DravikV3UnitsReported units) {
    return call_index_setter(state, RULES, &DravikV3Device::set_units_reported, axis, units);
}

CommandResult<void> dravik_v3_set_scale_direction(state::AppState& state, std::size_t axis,
                                                  DravikV3ScaleDirectionMode direction) {
    return call_index_setter(state, RULES, &DravikV3Device::set_scale_direction, axis, direction);
}

CommandResult<void> dravik_v3_set_long_scale_mode(state::AppState& state, std::size_t axis,
                                                  DravikV3LongScaleUsage mode) {
    return call_index_setter(state, RULES, &DravikV3Device::set_long_scale_mode, axis, mode);
}

CommandResult<void> dravik_v3_set_linear_multiplier(state::AppState& state, std::size_t axis, double multiplier) {
    const auto check = [multiplier] { return check_linear_multiplier(multiplier); };
    return call_checked_index_setter(state, RULES, check, &DravikV3Device::set_linear_multiplier, axis, multiplier);
}

CommandResult<void> dravik_v3_set_display_resolution(state::AppState& state, std::size_t axis,
                                                     DravikV3DisplayResolution resolution) {
    return call_index_setter(state, RULES, &DravikV3Device::set_display_resolution, axis, resolution);
}

CommandResult<void> dravik_v3_set_encoder_sensitivity_mode(state::AppState& state, std::size_t axis,
                                                           DravikV3EncoderSensitivityMode mode) {
    return call_index_setter(state, RULES, &DravikV3Device::set_encoder_sensitivity_mode, axis, mode);
}

std::vector<CommandEntry> commands() {
    std::vector<CommandEntry> entries;
    entries.push_back(
        make_command({"dravik_v3_device_default", MODULE, FACTORY_DEFAULT_DOC}, &dravik_v3_device_default));
    entries.push_back(make_command({"dravik_v3_set_serial_echo", MODULE}, {Param("mode")}, &dravik_v3_set_serial_echo));
    entries.push_back(
        make_command({"dravik_v3_set_serial_output_mode", MODULE}, {Param("mode")}, &dravik_v3_set_serial_output_mode));
    entries.push_back(make_command({"dravik_v3_set_serial_delimiter_char", MODULE}, {Param("mode")},
                                   &dravik_v3_set_serial_delimiter_char));
    entries.push_back(make_command({"dravik_v3_set_serial_record_marker", MODULE}, {Param("mode")},
                                   &dravik_v3_set_serial_record_marker));
    entries.push_back(make_command({"dravik_v3_set_serial_terminator_char", MODULE}, {Param("mode")},
                                   &dravik_v3_set_serial_terminator_char));
    entries.push_back(make_command({"dravik_v3_set_units_reported", MODULE}, {Param("axis"), Param("units")},
                                   &dravik_v3_set_units_reported));
    entries.push_back(make_command({"dravik_v3_set_scale_direction", MODULE}, {Param("axis"), Param("direction")},
                                   &dravik_v3_set_scale_direction));
    entries.push_back(make_command({"dravik_v3_set_long_scale_mode", MODULE}, {Param("axis"), Param("mode")},
                                   &dravik_v3_set_long_scale_mode));
    entries.push_back(make_command({"dravik_v3_set_linear_multiplier", MODULE}, {Param("axis"), Param("multiplier")},
                                   &dravik_v3_set_linear_multiplier));
    entries.push_back(make_command({"dravik_v3_set_display_resolution", MODULE}, {Param("axis"), Param("resolution")},
                                   &dravik_v3_set_display_resolution));
    entries.push_back(make_command({"dravik_v3_set_encoder_sensitivity_mode", MODULE}, {Param("axis"), Param("mode")},
                                   &dravik_v3_set_encoder_sensitivity_mode));
    return entries;
}

}  // namespace app_lib::commands::dravik_v3
