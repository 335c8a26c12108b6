/*
 * Builds the multiplexer's output-mode and terminator command lines from their settings rows, and
 * the factory-default line from the shared builder; the device's setters below only put these
 * lines on the queue for writing.
 */
#include "models/dravik_v3/setters.hpp"

#include "models/dravik_v3/device.hpp"

namespace qorv_hardware::devices::dravik_v3 {

std::string device_default_command() { return shared::device_default_command(); }

// The mode goes out as its member index, so PositionTx (index 2) gives "O 2" plus LF.
std::string serial_output_mode_command(DravikV3SerialOutputMode mode) {
    return DravikV3Device::setter_line<rows::SERIAL_OUTPUT_MODE>(mode);
}
std::string serial_terminator_command(DravikV3SerialTerminatorMode mode) {
    return DravikV3Device::setter_line<rows::SERIAL_TERMINATOR>(mode);
}

// Like the row setters, these queue their line and do nothing else.
void DravikV3Device::device_default() { queue(device_default_command()); }
void DravikV3Device::set_serial_output_mode(DravikV3SerialOutputMode mode) { queue(serial_output_mode_command(mode)); }
void DravikV3Device::set_serial_terminator_char(DravikV3SerialTerminatorMode mode) {
    queue(serial_terminator_command(mode));
}

}  // namespace qorv_hardware::devices::dravik_v3
