/*
 * Owns a device's open serial port together with its line buffer and command queue. Closing,
 * whether from the destructor, move assignment or close(), first sends the queued command lines
 * and only then releases the port.
 */
#include "link/device_link.hpp"

#include <utility>

namespace qorv_hardware::devices {

DeviceLink::DeviceLink(std::unique_ptr<SerialPort> port, std::string port_name, SerialBaudRate baud_rate,
                       std::string firmware_version, LineBuffer line_buffer, CommandQueue command_queue)
    : port_(std::move(port)),
      port_name_(std::move(port_name)),
      baud_rate_(baud_rate),
      firmware_version_(std::move(firmware_version)),
      line_buffer_(std::move(line_buffer)),
      command_queue_(std::move(command_queue)) {}

DeviceLink::~DeviceLink() { close(); }

DeviceLink& DeviceLink::operator=(DeviceLink&& other) noexcept {
    if (this != &other) {
        // The current port is closed, with its own queue written out, before it is replaced by the
        // other link's port.
        close();
        port_ = std::move(other.port_);
        port_name_ = std::move(other.port_name_);
        baud_rate_ = other.baud_rate_;
        firmware_version_ = std::move(other.firmware_version_);
        line_buffer_ = std::move(other.line_buffer_);
        command_queue_ = std::move(other.command_queue_);
    }
    return *this;
}

void DeviceLink::close() {
    if (!port_) {
        return;
    }
    bool written = true;
    // Lines are written front first. After the first failed write the rest are dropped by clear(),
    // and the flush is skipped.
    while (auto line = command_queue_.pop()) {
        if (!port_->write_all(*line)) {
            written = false;
            break;
        }
    }
    if (written) {
        (void)port_->flush();
    }
    command_queue_.clear();
    port_.reset();
}

}  // namespace qorv_hardware::devices
