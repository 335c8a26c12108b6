/*
 * Builds the Kesto V4 command lines for each setting and gives KestoV4Device its setters, each of
 * which pushes one built line onto the link's command queue. The free functions only make text:
 * device-wide commands take a mode, and per-axis commands also take the axis. Several delegate to
 * shared builders, passing the enum's member_index; the others pass the enum to setting_line with
 * a shared setting descriptor. Nothing is written to the port here, and settings_ is not touched;
 * the cached value changes only when claimed_reply parses the receiver's reply.
 */
#include "devices/kesto_v4/setters.hpp"

#include <string_view>

#include "devices/kesto_v4/device.hpp"

namespace qorv_hardware::devices::kesto_v4 {

namespace {

using shared::index_digit;
using shared::member_index;

using shared::axis_line;
using shared::setting_line;

}  // namespace

std::string device_default_command() { return shared::device_default_command(); }

// The echo, delimiter and record-marker builders take the mode's member index rather than the enum
// itself.
std::string serial_echo_command(KestoV4SerialEchoMode mode) {
    return shared::serial_echo_command(member_index(mode));
}

std::string serial_output_mode_command(KestoV4SerialOutputMode mode) {
    return setting_line(shared::OUTPUT_MODE_SETTING, mode);
}

std::string keyboard_output_mode_command(KestoV4KeyboardOutputMode mode) {
    return setting_line(shared::KEYBOARD_OUTPUT_MODE_SETTING, mode);
}

std::string serial_delimiter_command(KestoV4SerialDelimiterMode mode) {
    return shared::serial_delimiter_command(member_index(mode));
}

std::string serial_record_marker_command(KestoV4SerialRecordMarkerMode mode) {
    return shared::serial_record_marker_command(member_index(mode));
}

std::string serial_terminator_command(KestoV4SerialTerminatorMode mode) {
    return setting_line(shared::TERMINATOR_SETTING, mode);
}

// Per-axis commands pass the caller's axis through to setting_line together with the value.
std::string units_reported_command(std::size_t axis, KestoV4UnitsReported units) {
    return setting_line(shared::UNITS_REPORTED_SETTING, axis, units);
}

std::string scale_direction_command(std::size_t axis, KestoV4ScaleDirectionMode direction) {
    return setting_line(shared::SCALE_DIRECTION_SETTING, axis, direction);
}

std::string long_scale_mode_command(std::size_t axis, KestoV4LongScaleUsage mode) {
    return setting_line(shared::LONG_SCALE_SETTING, axis, mode);
}

std::string output_ports_command(std::size_t axis, KestoV4OutputPorts ports) {
    return setting_line(shared::OUTPUT_PORTS_SETTING, axis, ports);
}

// Built with axis_line directly, because the value is the text produced by
// shared::linear_multiplier_text rather than an enum member.
std::string linear_multiplier_command(std::size_t axis, double multiplier) {
    return axis_line("LM", axis, shared::linear_multiplier_text(multiplier));
}

std::string display_resolution_command(std::size_t axis, KestoV4DisplayResolution resolution) {
    return setting_line(shared::DISPLAY_RESOLUTION_SETTING, axis, resolution);
}

// Maps index 1 to '2' and index 2 to '3'. Every other value, including 0 and anything beyond 2,
// gives '1', so an out-of-range index silently selects the receiver's first delimiter.
char keyboard_delimiter_number(std::uint64_t delimiter_index) {
    switch (delimiter_index) {
        case 1:
            return '2';
        case 2:
            return '3';
        default:
            return '1';
    }
}

std::string keyboard_delimiter_command(std::size_t axis, std::uint64_t delimiter_index,
                                       KestoV4KeyboardDelimiter delimiter) {
    // The text after the axis is the delimiter number, a space, and the delimiter's index digit.
    // For example, index 2 with a delimiter whose digit is '4' gives "3 4".
    const std::string rest{keyboard_delimiter_number(delimiter_index), ' ', index_digit(delimiter)};
    return axis_line("KD", axis, rest);
}

// The device-default, echo, delimiter and record-marker setters use shared helpers that push onto
// the queue themselves. The other setters push the line built above.
void KestoV4Device::device_default() { shared::device_default(link_.command_queue()); }

void KestoV4Device::set_serial_echo(KestoV4SerialEchoMode mode) {
    shared::set_serial_echo(link_.command_queue(), member_index(mode));
}

void KestoV4Device::set_serial_output_mode(KestoV4SerialOutputMode mode) {
    link_.command_queue().push(serial_output_mode_command(mode));
}

void KestoV4Device::set_keyboard_output_mode(KestoV4KeyboardOutputMode mode) {
    link_.command_queue().push(keyboard_output_mode_command(mode));
}

void KestoV4Device::set_serial_delimiter_char(KestoV4SerialDelimiterMode mode) {
    shared::set_serial_delimiter_char(link_.command_queue(), member_index(mode));
}

void KestoV4Device::set_serial_record_marker(KestoV4SerialRecordMarkerMode mode) {
    shared::set_serial_record_marker(link_.command_queue(), member_index(mode));
}

void KestoV4Device::set_serial_terminator_char(KestoV4SerialTerminatorMode mode) {
    link_.command_queue().push(serial_terminator_command(mode));
}

void KestoV4Device::set_units_reported(std::size_t axis, KestoV4UnitsReported units) {
    link_.command_queue().push(units_reported_command(axis, units));
}

void KestoV4Device::set_scale_direction(std::size_t axis, KestoV4ScaleDirectionMode direction) {
    link_.command_queue().push(scale_direction_command(axis, direction));
}

void KestoV4Device::set_long_scale_mode(std::size_t axis, KestoV4LongScaleUsage mode) {
    link_.command_queue().push(long_scale_mode_command(axis, mode));
}

void KestoV4Device::set_output_ports(std::size_t axis, KestoV4OutputPorts ports) {
    link_.command_queue().push(output_ports_command(axis, ports));
}

void KestoV4Device::set_linear_multiplier(std::size_t axis, double multiplier) {
    link_.command_queue().push(linear_multiplier_command(axis, multiplier));
}

void KestoV4Device::set_display_resolution(std::size_t axis, KestoV4DisplayResolution resolution) {
    link_.command_queue().push(display_resolution_command(axis, resolution));
}

void KestoV4Device::set_keyboard_delimiter(std::size_t axis, std::uint64_t delimiter_index,
                                           KestoV4KeyboardDelimiter delimiter) {
    // Goes through keyboard_delimiter_number like keyboard_delimiter_query, so the reply to this
    // command lands in the same slot that connect reads.
    link_.command_queue().push(keyboard_delimiter_command(axis, delimiter_index, delimiter));
}

}  // namespace qorv_hardware::devices::kesto_v4
