/*
 * Builds the Dravik V3 command lines and queues them from the device's setters. Each *_command
 * function turns a member, or an axis plus a value, into one line of text. It does so through a
 * shared builder that takes the member's index, through setting_line with a shared setting
 * descriptor, or, for the linear multiplier, through axis_line with the "LM" stem. The
 * DravikV3Device setters only push such a line onto link_'s command queue. poll writes the queued
 * lines later, and settings_ changes only when a reply confirms the change.
 */
#include "devices/dravik_v3/setters.hpp"

#include <string_view>

#include "devices/dravik_v3/device.hpp"

namespace qorv_hardware::devices::dravik_v3 {

namespace {

using shared::index_digit;
using shared::member_index;

using shared::axis_line;
using shared::setting_line;

}  // namespace

// Takes no argument; the shared builder supplies the whole line.
std::string device_default_command() { return shared::device_default_command(); }

std::string serial_echo_command(DravikV3SerialEchoMode mode) {
    // Passes the member's index rather than the member, so the shared builder needs no Dravik V3
    // type; reordering DravikV3SerialEchoMode changes the index sent.
    return shared::serial_echo_command(member_index(mode));
}

std::string serial_output_mode_command(DravikV3SerialOutputMode mode) {
    // setting_line takes the member itself together with the shared OUTPUT_MODE_SETTING
    // descriptor.
    return setting_line(shared::OUTPUT_MODE_SETTING, mode);
}

std::string serial_delimiter_command(DravikV3SerialDelimiterMode mode) {
    return shared::serial_delimiter_command(member_index(mode));
}

std::string serial_record_marker_command(DravikV3SerialRecordMarkerMode mode) {
    return shared::serial_record_marker_command(member_index(mode));
}

std::string serial_terminator_command(DravikV3SerialTerminatorMode mode) {
    return setting_line(shared::TERMINATOR_SETTING, mode);
}

std::string units_reported_command(std::size_t axis, DravikV3UnitsReported units) {
    // Axis lines take the axis before the value and the shared descriptor naming the setting.
    return setting_line(shared::UNITS_REPORTED_SETTING, axis, units);
}

std::string scale_direction_command(std::size_t axis, DravikV3ScaleDirectionMode direction) {
    return setting_line(shared::SCALE_DIRECTION_SETTING, axis, direction);
}

std::string long_scale_mode_command(std::size_t axis, DravikV3LongScaleUsage mode) {
    return setting_line(shared::LONG_SCALE_SETTING, axis, mode);
}

std::string linear_multiplier_command(std::size_t axis, double multiplier) {
    // The multiplier goes out as text made by linear_multiplier_text, under the "LM" stem instead
    // of a setting descriptor.
    return axis_line("LM", axis, shared::linear_multiplier_text(multiplier));
}

std::string display_resolution_command(std::size_t axis, DravikV3DisplayResolution resolution) {
    return setting_line(shared::DISPLAY_RESOLUTION_SETTING, axis, resolution);
}

std::string encoder_sensitivity_command(std::size_t axis, DravikV3EncoderSensitivityMode mode) {
    return setting_line(shared::ENCODER_SENSITIVITY_SETTING, axis, mode);
}

// The four setters the Kesto V4 shares act on the queue only, through the same code.
void DravikV3Device::device_default() { shared::device_default(link_.command_queue()); }

void DravikV3Device::set_serial_echo(DravikV3SerialEchoMode mode) {
    // Pushes onto the same queue the other setters use, so lines from both kinds keep their call
    // order.
    shared::set_serial_echo(link_.command_queue(), member_index(mode));
}

void DravikV3Device::set_serial_delimiter_char(DravikV3SerialDelimiterMode mode) {
    shared::set_serial_delimiter_char(link_.command_queue(), member_index(mode));
}

void DravikV3Device::set_serial_record_marker(DravikV3SerialRecordMarkerMode mode) {
    shared::set_serial_record_marker(link_.command_queue(), member_index(mode));
}

void DravikV3Device::set_serial_output_mode(DravikV3SerialOutputMode mode) {
    // Setters without a shared form build the line here and push it; the order of pushes is the
    // order the lines are written.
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
    // The multiplier is formatted at push time; the queued line is fixed text from then on.
    link_.command_queue().push(linear_multiplier_command(axis, multiplier));
}

void DravikV3Device::set_display_resolution(std::size_t axis, DravikV3DisplayResolution resolution) {
    link_.command_queue().push(display_resolution_command(axis, resolution));
}

void DravikV3Device::set_encoder_sensitivity_mode(std::size_t axis, DravikV3EncoderSensitivityMode mode) {
    link_.command_queue().push(encoder_sensitivity_command(axis, mode));
}

}  // namespace qorv_hardware::devices::dravik_v3
