#include "models/dravik_v3/setters.hpp"

#include <string_view>

#include "models/dravik_v3/device.hpp"
#include "models/dravik_v3/settings_table.hpp"

namespace qorv_hardware::devices::dravik_v3 {

using shared::setting_line;

std::string device_default_command() { return shared::device_default_command(); }

std::string serial_echo_command(DravikV3SerialEchoMode mode) { return setting_line(rows::SERIAL_ECHO.setter, mode); }

std::string serial_output_mode_command(DravikV3SerialOutputMode mode) {
    return setting_line(rows::SERIAL_OUTPUT_MODE.setter, mode);
}

std::string serial_delimiter_command(DravikV3SerialDelimiterMode mode) {
    return setting_line(rows::SERIAL_DELIMITER.setter, mode);
}

std::string serial_record_marker_command(DravikV3SerialRecordMarkerMode mode) {
    return setting_line(rows::SERIAL_RECORD_MARKER.setter, mode);
}

std::string serial_terminator_command(DravikV3SerialTerminatorMode mode) {
    return setting_line(rows::SERIAL_TERMINATOR.setter, mode);
}

std::string units_reported_command(std::size_t axis, DravikV3UnitsReported units) {
    return setting_line(rows::UNITS_REPORTED.setter, axis, units);
}

std::string scale_direction_command(std::size_t axis, DravikV3ScaleDirectionMode direction) {
    return setting_line(rows::SCALE_DIRECTION.setter, axis, direction);
}

std::string long_scale_mode_command(std::size_t axis, DravikV3LongScaleUsage mode) {
    return setting_line(rows::LONG_SCALE.setter, axis, mode);
}

std::string linear_multiplier_command(std::size_t axis, double multiplier) {
    return setting_line(rows::LINEAR_MULTIPLIER.setter, axis, multiplier);
}

std::string display_resolution_command(std::size_t axis, DravikV3DisplayResolution resolution) {
    return setting_line(rows::DISPLAY_RESOLUTION.setter, axis, resolution);
}

std::string encoder_sensitivity_command(std::size_t axis, DravikV3EncoderSensitivityMode mode) {
    return setting_line(rows::ENCODER_SENSITIVITY.setter, axis, mode);
}

// Each setter queues its row's line and does nothing else.
void DravikV3Device::device_default() { queue(device_default_command()); }
void DravikV3Device::set_serial_echo(DravikV3SerialEchoMode mode) { queue(serial_echo_command(mode)); }
void DravikV3Device::set_serial_output_mode(DravikV3SerialOutputMode mode) { queue(serial_output_mode_command(mode)); }
void DravikV3Device::set_serial_delimiter_char(DravikV3SerialDelimiterMode mode) {
    queue(serial_delimiter_command(mode));
}
void DravikV3Device::set_serial_record_marker(DravikV3SerialRecordMarkerMode mode) {
    queue(serial_record_marker_command(mode));
}
void DravikV3Device::set_serial_terminator_char(DravikV3SerialTerminatorMode mode) {
    queue(serial_terminator_command(mode));
}
void DravikV3Device::set_units_reported(std::size_t axis, DravikV3UnitsReported units) {
    queue(units_reported_command(axis, units));
}
void DravikV3Device::set_scale_direction(std::size_t axis, DravikV3ScaleDirectionMode direction) {
    queue(scale_direction_command(axis, direction));
}
void DravikV3Device::set_long_scale_mode(std::size_t axis, DravikV3LongScaleUsage mode) {
    queue(long_scale_mode_command(axis, mode));
}
void DravikV3Device::set_linear_multiplier(std::size_t axis, double multiplier) {
    queue(linear_multiplier_command(axis, multiplier));
}
void DravikV3Device::set_display_resolution(std::size_t axis, DravikV3DisplayResolution resolution) {
    queue(display_resolution_command(axis, resolution));
}
void DravikV3Device::set_encoder_sensitivity_mode(std::size_t axis, DravikV3EncoderSensitivityMode mode) {
    queue(encoder_sensitivity_command(axis, mode));
}

}  // namespace qorv_hardware::devices::dravik_v3
