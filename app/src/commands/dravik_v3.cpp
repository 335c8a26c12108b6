#include "commands/dravik_v3.hpp"

#include "commands/linear_multiplier.hpp"
#include "commands/settings_frame.hpp"
#include "device_connection.hpp"
#include "devices/dravik_v3/device.hpp"

namespace app_lib::commands::dravik_v3 {

using qorv_hardware::devices::dravik_v3::DRAVIK_V3_AXIS_COUNT;
using qorv_hardware::devices::dravik_v3::DravikV3Device;

namespace {

template <class F>
CommandResult<void> on_device(state::AppState& state, F&& f) {
    return with_device<DravikV3Device>(state, NOT_CONNECTED, std::forward<F>(f));
}

// The model check, then the axis check, then `f`.
template <class F>
CommandResult<void> on_axis(state::AppState& state, std::size_t axis, F&& f) {
    return on_device(state, [&](DravikV3Device& device) -> CommandResult<void> {
        if (auto ok = check_index(axis, DRAVIK_V3_AXIS_COUNT); !ok) {
            return ok;
        }
        return f(device);
    });
}

}  // namespace

CommandResult<void> dravik_v3_device_default(state::AppState& state) {
    return on_device(state, [](DravikV3Device& device) -> CommandResult<void> {
        device.device_default();
        return {};
    });
}

CommandResult<void> dravik_v3_set_serial_echo(state::AppState& state, DravikV3SerialEchoMode mode) {
    return on_device(state, [&](DravikV3Device& device) -> CommandResult<void> {
        device.set_serial_echo(mode);
        return {};
    });
}

CommandResult<void> dravik_v3_set_serial_output_mode(state::AppState& state, DravikV3SerialOutputMode mode) {
    return on_device(state, [&](DravikV3Device& device) -> CommandResult<void> {
        device.set_serial_output_mode(mode);
        return {};
    });
}

CommandResult<void> dravik_v3_set_serial_delimiter_char(state::AppState& state, DravikV3SerialDelimiterMode mode) {
    return on_device(state, [&](DravikV3Device& device) -> CommandResult<void> {
        device.set_serial_delimiter_char(mode);
        return {};
    });
}

CommandResult<void> dravik_v3_set_serial_record_marker(state::AppState& state, DravikV3SerialRecordMarkerMode mode) {
    return on_device(state, [&](DravikV3Device& device) -> CommandResult<void> {
        device.set_serial_record_marker(mode);
        return {};
    });
}

CommandResult<void> dravik_v3_set_serial_terminator_char(state::AppState& state, DravikV3SerialTerminatorMode mode) {
    return on_device(state, [&](DravikV3Device& device) -> CommandResult<void> {
        device.set_serial_terminator_char(mode);
        return {};
    });
}

CommandResult<void> dravik_v3_set_units_reported(state::AppState& state, std::size_t axis,
                                                 DravikV3UnitsReported units) {
    return on_axis(state, axis, [&](DravikV3Device& device) -> CommandResult<void> {
        device.set_units_reported(axis, units);
        return {};
    });
}

CommandResult<void> dravik_v3_set_scale_direction(state::AppState& state, std::size_t axis,
                                                  DravikV3ScaleDirectionMode direction) {
    return on_axis(state, axis, [&](DravikV3Device& device) -> CommandResult<void> {
        device.set_scale_direction(axis, direction);
        return {};
    });
}

CommandResult<void> dravik_v3_set_long_scale_mode(state::AppState& state, std::size_t axis,
                                                  DravikV3LongScaleUsage mode) {
    return on_axis(state, axis, [&](DravikV3Device& device) -> CommandResult<void> {
        device.set_long_scale_mode(axis, mode);
        return {};
    });
}

CommandResult<void> dravik_v3_set_linear_multiplier(state::AppState& state, std::size_t axis, double multiplier) {
    return on_axis(state, axis, [&](DravikV3Device& device) -> CommandResult<void> {
        if (auto ok = check_linear_multiplier(multiplier); !ok) {
            return ok;
        }
        device.set_linear_multiplier(axis, multiplier);
        return {};
    });
}

CommandResult<void> dravik_v3_set_display_resolution(state::AppState& state, std::size_t axis,
                                                     DravikV3DisplayResolution resolution) {
    return on_axis(state, axis, [&](DravikV3Device& device) -> CommandResult<void> {
        device.set_display_resolution(axis, resolution);
        return {};
    });
}

CommandResult<void> dravik_v3_set_encoder_sensitivity_mode(state::AppState& state, std::size_t axis,
                                                           DravikV3EncoderSensitivityMode mode) {
    return on_axis(state, axis, [&](DravikV3Device& device) -> CommandResult<void> {
        device.set_encoder_sensitivity_mode(axis, mode);
        return {};
    });
}

std::vector<CommandEntry> commands() {
    std::vector<CommandEntry> entries;
    entries.push_back(
        make_command({"dravik_v3_device_default", MODULE, FACTORY_DEFAULT_DOC}, &dravik_v3_device_default));
    entries.push_back(make_command({"dravik_v3_set_serial_echo", MODULE}, {Param("mode")}, &dravik_v3_set_serial_echo));
    entries.push_back(make_command({"dravik_v3_set_serial_output_mode", MODULE}, {Param("mode")},
                                   &dravik_v3_set_serial_output_mode));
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
    entries.push_back(make_command({"dravik_v3_set_display_resolution", MODULE},
                                   {Param("axis"), Param("resolution")}, &dravik_v3_set_display_resolution));
    entries.push_back(make_command({"dravik_v3_set_encoder_sensitivity_mode", MODULE}, {Param("axis"), Param("mode")},
                                   &dravik_v3_set_encoder_sensitivity_mode));
    return entries;
}

}  // namespace app_lib::commands::dravik_v3
