/*
 * Builds the serial, device and connect error values and their display texts. Each factory wraps
 * its arguments into one alternative of the error's variant. to_string visits that variant with an
 * Overloaded set holding one lambda per alternative, so an alternative without a lambda does not
 * compile. Connect texts show the port name and the numeric baud rate, and the carried inner error
 * never appears in them.
 */
#include "link/errors.hpp"

#include <utility>

#include "link/overloaded.hpp"

namespace qorv_hardware::devices {

namespace {

using shared::Overloaded;

}  // namespace

SerialError timed_out(std::string message) { return SerialError{SerialErrorKind::TimedOut, std::move(message)}; }

DeviceError DeviceError::parse(std::string message) { return DeviceError{Parse{std::move(message)}}; }

DeviceError DeviceError::from_utf8(std::string bytes, std::size_t valid_up_to) {
    return DeviceError{FromUtf8{std::move(bytes), valid_up_to}};
}

DeviceError DeviceError::io(SerialError error) { return DeviceError{Io{std::move(error)}}; }

bool DeviceError::is_timeout() const {
    // get_if yields null unless the cause holds Io, so Parse and FromUtf8 failures never count as
    // time-outs.
    const auto* io_error = std::get_if<Io>(&cause);
    return io_error != nullptr && io_error->error.is_timeout();
}

ConnectError ConnectError::connection_failed(std::string port_name, SerialError error, SerialBaudRate baud_rate) {
    return ConnectError{ConnectionFailed{std::move(port_name), std::move(error), baud_rate}};
}

ConnectError ConnectError::communication_failed(std::string port_name, DeviceError error, SerialBaudRate baud_rate) {
    return ConnectError{CommunicationFailed{std::move(port_name), std::move(error), baud_rate}};
}

ConnectError ConnectError::not_recognized(std::string port_name, SerialBaudRate baud_rate) {
    return ConnectError{NotRecognized{std::move(port_name), baud_rate}};
}

ConnectError ConnectError::from_firmware_query(std::string port_name, DeviceError error, SerialBaudRate baud_rate) {
    // A device that stays silent on the firmware query at this baud rate is reported as not
    // recognized. Other Io kinds, such as Disconnected, and Parse or FromUtf8 errors become
    // CommunicationFailed.
    if (error.is_timeout()) {
        return not_recognized(std::move(port_name), baud_rate);
    }
    return communication_failed(std::move(port_name), std::move(error), baud_rate);
}

std::string to_string(const DeviceError& error) {
    return std::visit(
        Overloaded{
            [](const DeviceError::Parse& parse) {
                return fmt::format("error parsing message from the device: {}", parse.message);
            },
            [](const DeviceError::FromUtf8&) { return std::string("error formatting message from the device"); },
            [](const DeviceError::Io&) { return std::string("error communicating with the device"); },
        },
        error.cause);
}

std::string to_string(const ConnectError& error) {
    return std::visit(Overloaded{
                          [](const ConnectError::ConnectionFailed& failed) {
                              // baud_rate_value turns the member into its number, so B115200
                              // prints as "<port>:115200".
                              return fmt::format("Connection to serial device at {}:{} failed", failed.port_name,
                                                 baud_rate_value(failed.baud_rate));
                          },
                          [](const ConnectError::CommunicationFailed& failed) {
                              return fmt::format("Communication with the device at {}:{} failed", failed.port_name,
                                                 baud_rate_value(failed.baud_rate));
                          },
                          [](const ConnectError::NotRecognized& failed) {
                              return fmt::format("Serial device at {}:{} is not a Tarvexon device.", failed.port_name,
                                                 baud_rate_value(failed.baud_rate));
                          },
                      },
                      error.cause);
}

}  // namespace qorv_hardware::devices
