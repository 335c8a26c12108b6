#include "models/kesto_v4/setters.hpp"

#include <string_view>

#include "models/kesto_v4/device.hpp"
#include "models/kesto_v4/settings_table.hpp"

namespace qorv_hardware::devices::kesto_v4 {

using shared::axis_line;
using shared::index_digit;
using shared::setting_line;

std::string device_default_command() { return shared::device_default_command(); }

std::string serial_echo_command(KestoV4SerialEchoMode mode) { return setting_line(rows::SERIAL_ECHO.setter, mode); }

std::string serial_output_mode_command(KestoV4SerialOutputMode mode) {
    return setting_line(rows::SERIAL_OUTPUT_MODE.setter, mode);
}

std::string keyboard_output_mode_command(KestoV4KeyboardOutputMode mode) {
    return setting_line(rows::KEYBOARD_OUTPUT_MODE.setter, mode);
}

std::string serial_delimiter_command(KestoV4SerialDelimiterMode mode) {
    return setting_line(rows::SERIAL_DELIMITER.setter, mode);
}

std::string serial_record_marker_command(KestoV4SerialRecordMarkerMode mode) {
    return setting_line(rows::SERIAL_RECORD_MARKER.setter, mode);
}

std::string serial_terminator_command(KestoV4SerialTerminatorMode mode) {
    return setting_line(rows::SERIAL_TERMINATOR.setter, mode);
}

std::string units_reported_command(std::size_t axis, KestoV4UnitsReported units) {
    return setting_line(rows::UNITS_REPORTED.setter, axis, units);
}

std::string scale_direction_command(std::size_t axis, KestoV4ScaleDirectionMode direction) {
    return setting_line(rows::SCALE_DIRECTION.setter, axis, direction);
}

std::string long_scale_mode_command(std::size_t axis, KestoV4LongScaleUsage mode) {
    return setting_line(rows::LONG_SCALE.setter, axis, mode);
}

std::string output_ports_command(std::size_t axis, KestoV4OutputPorts ports) {
    return setting_line(rows::OUTPUT_PORTS.setter, axis, ports);
}

std::string linear_multiplier_command(std::size_t axis, double multiplier) {
    return setting_line(rows::LINEAR_MULTIPLIER.setter, axis, multiplier);
}

std::string display_resolution_command(std::size_t axis, KestoV4DisplayResolution resolution) {
    return setting_line(rows::DISPLAY_RESOLUTION.setter, axis, resolution);
}

char keyboard_delimiter_number(std::uint64_t delimiter_index) {
    switch (delimiter_index) {
        case 1: return '2';
        case 2: return '3';
        default: return '1';
    }
}

std::string keyboard_delimiter_command(std::size_t axis, std::uint64_t delimiter_index,
                                       KestoV4KeyboardDelimiter delimiter) {
    const std::string rest{keyboard_delimiter_number(delimiter_index), ' ', index_digit(delimiter)};
    return axis_line(rows::KEYBOARD_DELIMITER.letters, axis, rest);
}

// Each setter queues its row's line and does nothing else.
void KestoV4Device::device_default() { queue(device_default_command()); }
void KestoV4Device::set_serial_echo(KestoV4SerialEchoMode mode) { queue(serial_echo_command(mode)); }
void KestoV4Device::set_serial_output_mode(KestoV4SerialOutputMode mode) { queue(serial_output_mode_command(mode)); }
void KestoV4Device::set_keyboard_output_mode(KestoV4KeyboardOutputMode mode) {
    queue(keyboard_output_mode_command(mode));
}
void KestoV4Device::set_serial_delimiter_char(KestoV4SerialDelimiterMode mode) {
    queue(serial_delimiter_command(mode));
}
void KestoV4Device::set_serial_record_marker(KestoV4SerialRecordMarkerMode mode) {
    queue(serial_record_marker_command(mode));
}
void KestoV4Device::set_serial_terminator_char(KestoV4SerialTerminatorMode mode) {
    queue(serial_terminator_command(mode));
}
void KestoV4Device::set_units_reported(std::size_t axis, KestoV4UnitsReported units) {
    queue(units_reported_command(axis, units));
}
void KestoV4Device::set_scale_direction(std::size_t axis, KestoV4ScaleDirectionMode direction) {
    queue(scale_direction_command(axis, direction));
}
void KestoV4Device::set_long_scale_mode(std::size_t axis, KestoV4LongScaleUsage mode) {
    queue(long_scale_mode_command(axis, mode));
}
void KestoV4Device::set_output_ports(std::size_t axis, KestoV4OutputPorts ports) {
    queue(output_ports_command(axis, ports));
}
void KestoV4Device::set_linear_multiplier(std::size_t axis, double multiplier) {
    queue(linear_multiplier_command(axis, multiplier));
}
void KestoV4Device::set_display_resolution(std::size_t axis, KestoV4DisplayResolution resolution) {
    queue(display_resolution_command(axis, resolution));
}
void KestoV4Device::set_keyboard_delimiter(std::size_t axis, std::uint64_t delimiter_index,
                                           KestoV4KeyboardDelimiter delimiter) {
    queue(keyboard_delimiter_command(axis, delimiter_index, delimiter));
}

}  // namespace qorv_hardware::devices::kesto_v4
