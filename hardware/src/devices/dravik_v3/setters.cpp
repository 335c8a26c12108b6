#include "devices/dravik_v3/setters.hpp"

#include <string_view>

#include "devices/dravik_v3/device.hpp"

namespace qorv_hardware::devices::dravik_v3 {

namespace {

using shared::enabled_digit;
using shared::index_digit;
using shared::member_index;

using shared::axis_line;
using shared::device_line;

}  // namespace

std::string device_default_command() { return shared::device_default_command(); }

std::string serial_echo_command(DravikV3SerialEchoMode mode) {
    return shared::serial_echo_command(member_index(mode));
}

std::string serial_output_mode_command(DravikV3SerialOutputMode mode) { return device_line("O", index_digit(mode)); }

std::string serial_delimiter_command(DravikV3SerialDelimiterMode mode) {
    return shared::serial_delimiter_command(member_index(mode));
}

std::string serial_record_marker_command(DravikV3SerialRecordMarkerMode mode) {
    return shared::serial_record_marker_command(member_index(mode));
}

std::string serial_terminator_command(DravikV3SerialTerminatorMode mode) {
    return device_line("T", index_digit(mode));
}

std::string units_reported_command(std::size_t axis, DravikV3UnitsReported units) {
    return axis_line("U", axis, index_digit(units));
}

std::string scale_direction_command(std::size_t axis, DravikV3ScaleDirectionMode direction) {
    return axis_line("S", axis, index_digit(direction));
}

std::string long_scale_mode_command(std::size_t axis, DravikV3LongScaleUsage mode) {
    return axis_line("G", axis, enabled_digit(member_index(mode)));
}

std::string linear_multiplier_command(std::size_t axis, double multiplier) {
    return axis_line("LM", axis, shared::linear_multiplier_text(multiplier));
}

std::string display_resolution_command(std::size_t axis, DravikV3DisplayResolution resolution) {
    return axis_line("DR", axis, index_digit(resolution));
}

std::string encoder_sensitivity_command(std::size_t axis, DravikV3EncoderSensitivityMode mode) {
    return axis_line("ES", axis, index_digit(mode));
}

// The four setters the Kesto V4 shares act on the queue only, through the same code.
void DravikV3Device::device_default() { shared::device_default(link_.command_queue()); }

void DravikV3Device::set_serial_echo(DravikV3SerialEchoMode mode) {
    shared::set_serial_echo(link_.command_queue(), member_index(mode));
}

void DravikV3Device::set_serial_delimiter_char(DravikV3SerialDelimiterMode mode) {
    shared::set_serial_delimiter_char(link_.command_queue(), member_index(mode));
}

void DravikV3Device::set_serial_record_marker(DravikV3SerialRecordMarkerMode mode) {
    shared::set_serial_record_marker(link_.command_queue(), member_index(mode));
}

void DravikV3Device::set_serial_output_mode(DravikV3SerialOutputMode mode) {
    link_.command_queue().push(serial_output_mode_command(mode));
}

void DravikV3Device::set_serial_terminator_char(DravikV3SerialTerminatorMode mode) {
    link_.command_queue().push(serial_terminator_command(mode));
}

void DravikV3Device::set_units_reported(std::size_t axis, DravikV3UnitsReported units) {
    link_.command_queue().push(units_reported_command(axis, units));
}

void DravikV3Device::set_scale_direction(std::size_t axis, DravikV3ScaleDirectionMode direction) {
    link_.command_queue().push(scale_direction_command(axis, direction));
}

void DravikV3Device::set_long_scale_mode(std::size_t axis, DravikV3LongScaleUsage mode) {
    link_.command_queue().push(long_scale_mode_command(axis, mode));
}

void DravikV3Device::set_linear_multiplier(std::size_t axis, double multiplier) {
    link_.command_queue().push(linear_multiplier_command(axis, multiplier));
}

void DravikV3Device::set_display_resolution(std::size_t axis, DravikV3DisplayResolution resolution) {
    link_.command_queue().push(display_resolution_command(axis, resolution));
}

void DravikV3Device::set_encoder_sensitivity_mode(std::size_t axis, DravikV3EncoderSensitivityMode mode) {
    link_.command_queue().push(encoder_sensitivity_command(axis, mode));
}

}  // namespace qorv_hardware::devices::dravik_v3
