#include "commands/kesto_v4.hpp"

#include "commands/linear_multiplier.hpp"
#include "commands/settings_frame.hpp"
#include "core/device_connection.hpp"
#include "models/kesto_v4/device.hpp"

namespace app_lib::commands::kesto_v4 {

using qorv_hardware::devices::kesto_v4::KESTO_V4_AXIS_COUNT;
using qorv_hardware::devices::kesto_v4::KestoV4Device;

namespace {

// The checks every settings command of this model makes first.
constexpr ModelRules RULES{NOT_CONNECTED, KESTO_V4_AXIS_COUNT};

}  // namespace

CommandResult<void> kesto_v4_device_default(state::AppState& state) {
    return call_setter(state, RULES, &KestoV4Device::device_default);
}

CommandResult<void> kesto_v4_set_serial_echo(state::AppState& state, KestoV4SerialEchoMode mode) {
    return call_setter(state, RULES, &KestoV4Device::set_serial_echo, mode);
}

CommandResult<void> kesto_v4_set_serial_output_mode(state::AppState& state, KestoV4SerialOutputMode mode) {
    return call_setter(state, RULES, &KestoV4Device::set_serial_output_mode, mode);
}

CommandResult<void> kesto_v4_set_keyboard_output_mode(state::AppState& state, KestoV4KeyboardOutputMode mode) {
    return call_setter(state, RULES, &KestoV4Device::set_keyboard_output_mode, mode);
}

CommandResult<void> kesto_v4_set_serial_delimiter_char(state::AppState& state, KestoV4SerialDelimiterMode mode) {
    return call_setter(state, RULES, &KestoV4Device::set_serial_delimiter_char, mode);
}

CommandResult<void> kesto_v4_set_serial_record_marker(state::AppState& state, KestoV4SerialRecordMarkerMode mode) {
    return call_setter(state, RULES, &KestoV4Device::set_serial_record_marker, mode);
}

CommandResult<void> kesto_v4_set_serial_terminator_char(state::AppState& state, KestoV4SerialTerminatorMode mode) {
    return call_setter(state, RULES, &KestoV4Device::set_serial_terminator_char, mode);
}

CommandResult<void> kesto_v4_set_units_reported(state::AppState& state, std::size_t axis, KestoV4UnitsReported units) {
    return call_index_setter(state, RULES, &KestoV4Device::set_units_reported, axis, units);
}

CommandResult<void> kesto_v4_set_scale_direction(state::AppState& state, std::size_t axis,
                                                 KestoV4ScaleDirectionMode direction) {
    return call_index_setter(state, RULES, &KestoV4Device::set_scale_direction, axis, direction);
}

CommandResult<void> kesto_v4_set_long_scale_mode(state::AppState& state, std::size_t axis, KestoV4LongScaleUsage mode) {
    return call_index_setter(state, RULES, &KestoV4Device::set_long_scale_mode, axis, mode);
}

CommandResult<void> kesto_v4_set_output_ports(state::AppState& state, std::size_t axis, KestoV4OutputPorts ports) {
    return call_index_setter(state, RULES, &KestoV4Device::set_output_ports, axis, ports);
}

CommandResult<void> kesto_v4_set_linear_multiplier(state::AppState& state, std::size_t axis, double multiplier) {
    const auto check = [multiplier] { return check_linear_multiplier(multiplier); };
    return call_checked_index_setter(state, RULES, check, &KestoV4Device::set_linear_multiplier, axis, multiplier);
}

CommandResult<void> kesto_v4_set_display_resolution(state::AppState& state, std::size_t axis,
                                                    KestoV4DisplayResolution resolution) {
    return call_index_setter(state, RULES, &KestoV4Device::set_display_resolution, axis, resolution);
}

CommandResult<void> kesto_v4_set_keyboard_delimiter(state::AppState& state, std::size_t axis,
                                                    std::size_t delimiter_index, KestoV4KeyboardDelimiter delimiter) {
    return call_index_setter(state, RULES, &KestoV4Device::set_keyboard_delimiter, axis, delimiter_index, delimiter);
}

std::vector<CommandEntry> commands() {
    std::vector<CommandEntry> entries;
    entries.push_back(make_command({"kesto_v4_device_default", MODULE, FACTORY_DEFAULT_DOC}, &kesto_v4_device_default));
    entries.push_back(make_command({"kesto_v4_set_serial_echo", MODULE}, {Param("mode")}, &kesto_v4_set_serial_echo));
    entries.push_back(
        make_command({"kesto_v4_set_serial_output_mode", MODULE}, {Param("mode")}, &kesto_v4_set_serial_output_mode));
    entries.push_back(make_command({"kesto_v4_set_keyboard_output_mode", MODULE}, {Param("mode")},
                                   &kesto_v4_set_keyboard_output_mode));
    entries.push_back(make_command({"kesto_v4_set_serial_delimiter_char", MODULE}, {Param("mode")},
                                   &kesto_v4_set_serial_delimiter_char));
    entries.push_back(make_command({"kesto_v4_set_serial_record_marker", MODULE}, {Param("mode")},
                                   &kesto_v4_set_serial_record_marker));
    entries.push_back(make_command({"kesto_v4_set_serial_terminator_char", MODULE}, {Param("mode")},
                                   &kesto_v4_set_serial_terminator_char));
    entries.push_back(make_command({"kesto_v4_set_units_reported", MODULE}, {Param("axis"), Param("units")},
                                   &kesto_v4_set_units_reported));
    entries.push_back(make_command({"kesto_v4_set_scale_direction", MODULE}, {Param("axis"), Param("direction")},
                                   &kesto_v4_set_scale_direction));
    entries.push_back(make_command({"kesto_v4_set_long_scale_mode", MODULE}, {Param("axis"), Param("mode")},
                                   &kesto_v4_set_long_scale_mode));
    entries.push_back(make_command({"kesto_v4_set_output_ports", MODULE}, {Param("axis"), Param("ports")},
                                   &kesto_v4_set_output_ports));
    entries.push_back(make_command({"kesto_v4_set_linear_multiplier", MODULE}, {Param("axis"), Param("multiplier")},
                                   &kesto_v4_set_linear_multiplier));
    entries.push_back(make_command({"kesto_v4_set_display_resolution", MODULE}, {Param("axis"), Param("resolution")},
                                   &kesto_v4_set_display_resolution));
    entries.push_back(make_command({"kesto_v4_set_keyboard_delimiter", MODULE},
                                   {Param("axis"), Param("delimiterIndex", "delimiter_index"), Param("delimiter")},
                                   &kesto_v4_set_keyboard_delimiter));
    return entries;
}

}  // namespace app_lib::commands::kesto_v4
