#pragma once

#include <memory>
#include <string>

#include "link/baud_rate.hpp"
#include "link/command_queue.hpp"
#include "link/line_buffer.hpp"
#include "link/serial_port.hpp"

namespace qorv_hardware::devices {

// What every device object owns of its link: the open port, its name, baud rate and firmware
// version, the line buffer and the queue of pending command lines.
//
// A device object keeps one DeviceLink as a member. Its connect opens the port (through a
// PortOpener), runs the exchanges on `*port` and a local LineBuffer, and on success moves both
// into the DeviceLink together with the queue it filled; on failure the port is simply dropped.
// Poll and setters then work through port(), line_buffer() and command_queue().
//
// Closing (the destructor, or close()) first writes the lines still queued, in order, and
// drains them, so a command queued just before a disconnect (the factory-default line) still
// reaches the device. A failed write ends this quietly; the port is closed either way.
class DeviceLink {
public:
    DeviceLink(std::unique_ptr<SerialPort> port, std::string port_name, SerialBaudRate baud_rate,
               std::string firmware_version, LineBuffer line_buffer = {}, CommandQueue command_queue = {});
    ~DeviceLink();

    DeviceLink(DeviceLink&& other) noexcept = default;
    DeviceLink& operator=(DeviceLink&& other) noexcept;
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Writes what is queued, then closes the port. Idempotent.
    void close();
    [[nodiscard]] bool is_open() const { return port_ != nullptr; }

    // Only while open.
    [[nodiscard]] SerialPort& port() { return *port_; }
    [[nodiscard]] LineBuffer& line_buffer() { return line_buffer_; }
    [[nodiscard]] const LineBuffer& line_buffer() const { return line_buffer_; }
    [[nodiscard]] CommandQueue& command_queue() { return command_queue_; }
    [[nodiscard]] const CommandQueue& command_queue() const { return command_queue_; }

    [[nodiscard]] const std::string& port_name() const { return port_name_; }
    [[nodiscard]] SerialBaudRate baud_rate() const { return baud_rate_; }
    [[nodiscard]] const std::string& firmware_version() const { return firmware_version_; }

private:
    std::unique_ptr<SerialPort> port_;
    std::string port_name_;
    SerialBaudRate baud_rate_;
    std::string firmware_version_;
    LineBuffer line_buffer_;
    CommandQueue command_queue_;
};

}  // namespace qorv_hardware::devices
