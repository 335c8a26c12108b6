/*
 * Builds the Kesto V4 command lines that have a function of their own and queues them on the
 * device. The four device-wide setters build their lines from their settings rows through
 * KestoV4Device::setter_line, the factory-default line comes from the shared builder, and the
 * keyboard delimiter line is put together here from the axis, the receiver's delimiter number and
 * the delimiter's digit.
 */
#include "models/kesto_v4/setters.hpp"

#include <string_view>

#include "models/kesto_v4/device.hpp"
#include "models/kesto_v4/settings_table.hpp"

namespace qorv_hardware::devices::kesto_v4 {

using shared::axis_line;
using shared::index_digit;

std::string device_default_command() { return shared::device_default_command(); }

std::string serial_output_mode_command(KestoV4SerialOutputMode mode) {
    return KestoV4Device::setter_line<rows::SERIAL_OUTPUT_MODE>(mode);
}
std::string keyboard_output_mode_command(KestoV4KeyboardOutputMode mode) {
    return KestoV4Device::setter_line<rows::KEYBOARD_OUTPUT_MODE>(mode);
}
std::string serial_delimiter_command(KestoV4SerialDelimiterMode mode) {
    return KestoV4Device::setter_line<rows::SERIAL_DELIMITER>(mode);
}
std::string serial_terminator_command(KestoV4SerialTerminatorMode mode) {
    return KestoV4Device::setter_line<rows::SERIAL_TERMINATOR>(mode);
}

char keyboard_delimiter_number(std::uint64_t delimiter_index) {
    // This is the reverse of the parser's index_digit - '1' mapping: index 1 gives '2' and index 2
    // gives '3'.
    switch (delimiter_index) {
        case 1: return '2';
        case 2: return '3';
        default: return '1';
    }
}

std::string keyboard_delimiter_command(std::size_t axis, std::uint64_t delimiter_index,
                                       KestoV4KeyboardDelimiter delimiter) {
    // rest is "i d", so index 1 with Enter (member 8) gives "2 8"; axis_line then puts "KD" and
    // the axis number in front, which turns axis 0 into "KD 1 2 8" plus LF.
    const std::string rest{keyboard_delimiter_number(delimiter_index), ' ', index_digit(delimiter)};
    return axis_line(rows::KEYBOARD_DELIMITER.letters, axis, rest);
}

// Like the row setters, these queue their line and do nothing else.
void KestoV4Device::set_serial_output_mode(KestoV4SerialOutputMode mode) { queue(serial_output_mode_command(mode)); }
void KestoV4Device::set_keyboard_output_mode(KestoV4KeyboardOutputMode mode) {
    queue(keyboard_output_mode_command(mode));
}
void KestoV4Device::set_serial_delimiter_char(KestoV4SerialDelimiterMode mode) {
    queue(serial_delimiter_command(mode));
}
void KestoV4Device::set_serial_terminator_char(KestoV4SerialTerminatorMode mode) {
    queue(serial_terminator_command(mode));
}
void KestoV4Device::device_default() { queue(device_default_command()); }
// Sets one delimiter of the three; the device's reply states all three of the axis.
void KestoV4Device::set_keyboard_delimiter(std::size_t axis, std::uint64_t delimiter_index,
                                           KestoV4KeyboardDelimiter delimiter) {
    queue(keyboard_delimiter_command(axis, delimiter_index, delimiter));
}

}  // namespace qorv_hardware::devices::kesto_v4
