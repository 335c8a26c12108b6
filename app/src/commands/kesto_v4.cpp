#include "commands/kesto_v4.hpp"

#include "commands/linear_multiplier.hpp"
#include "commands/settings_frame.hpp"
#include "device_connection.hpp"
#include "devices/kesto_v4/device.hpp"

namespace app_lib::commands::kesto_v4 {

using qorv_hardware::devices::kesto_v4::KESTO_V4_AXIS_COUNT;
using qorv_hardware::devices::kesto_v4::KestoV4Device;

namespace {

template <class F>
CommandResult<void> on_device(state::AppState& state, F&& f) {
    return with_device<KestoV4Device>(state, NOT_CONNECTED, std::forward<F>(f));
}

// The model check, then the axis check, then `f`.
template <class F>
CommandResult<void> on_axis(state::AppState& state, std::size_t axis, F&& f) {
    return on_device(state, [&](KestoV4Device& device) -> CommandResult<void> {
        if (auto ok = check_index(axis, KESTO_V4_AXIS_COUNT); !ok) {
            return ok;
        }
        return f(device);
    });
}

}  // namespace

CommandResult<void> kesto_v4_device_default(state::AppState& state) {
    return on_device(state, [](KestoV4Device& device) -> CommandResult<void> {
        device.device_default();
        return {};
    });
}

CommandResult<void> kesto_v4_set_serial_echo(state::AppState& state, KestoV4SerialEchoMode mode) {
    return on_device(state, [&](KestoV4Device& device) -> CommandResult<void> {
        device.set_serial_echo(mode);
        return {};
    });
}

CommandResult<void> kesto_v4_set_serial_output_mode(state::AppState& state, KestoV4SerialOutputMode mode) {
    return on_device(state, [&](KestoV4Device& device) -> CommandResult<void> {
        device.set_serial_output_mode(mode);
        return {};
    });
}

CommandResult<void> kesto_v4_set_keyboard_output_mode(state::AppState& state, KestoV4KeyboardOutputMode mode) {
    return on_device(state, [&](KestoV4Device& device) -> CommandResult<void> {
        device.set_keyboard_output_mode(mode);
        return {};
    });
}

CommandResult<void> kesto_v4_set_serial_delimiter_char(state::AppState& state, KestoV4SerialDelimiterMode mode) {
    return on_device(state, [&](KestoV4Device& device) -> CommandResult<void> {
        device.set_serial_delimiter_char(mode);
        return {};
    });
}

CommandResult<void> kesto_v4_set_serial_record_marker(state::AppState& state, KestoV4SerialRecordMarkerMode mode) {
    return on_device(state, [&](KestoV4Device& device) -> CommandResult<void> {
        device.set_serial_record_marker(mode);
        return {};
    });
}

CommandResult<void> kesto_v4_set_serial_terminator_char(state::AppState& state, KestoV4SerialTerminatorMode mode) {
    return on_device(state, [&](KestoV4Device& device) -> CommandResult<void> {
        device.set_serial_terminator_char(mode);
        return {};
    });
}

CommandResult<void> kesto_v4_set_units_reported(state::AppState& state, std::size_t axis, KestoV4UnitsReported units) {
    return on_axis(state, axis, [&](KestoV4Device& device) -> CommandResult<void> {
        device.set_units_reported(axis, units);
        return {};
    });
}

CommandResult<void> kesto_v4_set_scale_direction(state::AppState& state, std::size_t axis,
                                                 KestoV4ScaleDirectionMode direction) {
    return on_axis(state, axis, [&](KestoV4Device& device) -> CommandResult<void> {
        device.set_scale_direction(axis, direction);
        return {};
    });
}

CommandResult<void> kesto_v4_set_long_scale_mode(state::AppState& state, std::size_t axis, KestoV4LongScaleUsage mode) {
    return on_axis(state, axis, [&](KestoV4Device& device) -> CommandResult<void> {
        device.set_long_scale_mode(axis, mode);
        return {};
    });
}

CommandResult<void> kesto_v4_set_output_ports(state::AppState& state, std::size_t axis, KestoV4OutputPorts ports) {
    return on_axis(state, axis, [&](KestoV4Device& device) -> CommandResult<void> {
        device.set_output_ports(axis, ports);
        return {};
    });
}

CommandResult<void> kesto_v4_set_linear_multiplier(state::AppState& state, std::size_t axis, double multiplier) {
    return on_axis(state, axis, [&](KestoV4Device& device) -> CommandResult<void> {
        if (auto ok = check_linear_multiplier(multiplier); !ok) {
            return ok;
        }
        device.set_linear_multiplier(axis, multiplier);
        return {};
    });
}

CommandResult<void> kesto_v4_set_display_resolution(state::AppState& state, std::size_t axis,
                                                    KestoV4DisplayResolution resolution) {
    return on_axis(state, axis, [&](KestoV4Device& device) -> CommandResult<void> {
        device.set_display_resolution(axis, resolution);
        return {};
    });
}

CommandResult<void> kesto_v4_set_keyboard_delimiter(state::AppState& state, std::size_t axis,
                                                    std::size_t delimiter_index, KestoV4KeyboardDelimiter delimiter) {
    return on_axis(state, axis, [&](KestoV4Device& device) -> CommandResult<void> {
        device.set_keyboard_delimiter(axis, delimiter_index, delimiter);
        return {};
    });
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
