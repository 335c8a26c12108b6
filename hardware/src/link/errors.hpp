#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "json/text_formatter.hpp"
#include "link/baud_rate.hpp"

namespace qorv_hardware::devices {

// What went wrong at the serial port. Callers branch on `TimedOut` only; the other kinds keep
// the operating system's cause apart for logs and tests.
enum class SerialErrorKind : std::uint8_t {
    TimedOut,          // nothing arrived (or could be written) within the port's time-out
    NotFound,          // no such port
    PermissionDenied,  // the operating system refused access
    Busy,              // another holder has the port
    NotATerminal,      // the path is not a tty character device
    Disconnected,      // hang-up, end of file or POLLERR: the device went away
    InvalidInput,      // a setting the port cannot take
    Other,
};

// An error of the serial port or of the port listing, with a description text.
struct SerialError {
    SerialErrorKind kind{SerialErrorKind::Other};
    std::string message;

    [[nodiscard]] bool is_timeout() const { return kind == SerialErrorKind::TimedOut; }

    friend bool operator==(const SerialError&, const SerialError&) = default;
};

[[nodiscard]] SerialError timed_out(std::string message);

// The failure of one exchange with a device.
struct DeviceError {
    // A reply with the right prefix but an invalid value; `message` is a fixed text chosen by the
    // code that failed, e.g. "Invalid Output Mode".
    struct Parse {
        std::string message;
        friend bool operator==(const Parse&, const Parse&) = default;
    };
    // Device bytes that had to become text and are not UTF-8.
    struct FromUtf8 {
        std::string bytes;          // the rejected bytes, as received
        std::size_t valid_up_to{};  // position of the first invalid byte
        friend bool operator==(const FromUtf8&, const FromUtf8&) = default;
    };
    // A failed write, flush or read, or the query routine's own time-out.
    struct Io {
        SerialError error;
        friend bool operator==(const Io&, const Io&) = default;
    };

    std::variant<Parse, FromUtf8, Io> cause;

    [[nodiscard]] static DeviceError parse(std::string message);
    [[nodiscard]] static DeviceError from_utf8(std::string bytes, std::size_t valid_up_to);
    [[nodiscard]] static DeviceError io(SerialError error);

    // True only for an `Io` error of the time-out kind.
    [[nodiscard]] bool is_timeout() const;

    friend bool operator==(const DeviceError&, const DeviceError&) = default;
};

// The failure of connecting to a device. Every member carries the port name and baud rate the
// connect was given.
struct ConnectError {
    struct ConnectionFailed {
        std::string port_name;
        SerialError error;
        SerialBaudRate baud_rate{};
        friend bool operator==(const ConnectionFailed&, const ConnectionFailed&) = default;
    };
    struct CommunicationFailed {
        std::string port_name;
        DeviceError error;
        SerialBaudRate baud_rate{};
        friend bool operator==(const CommunicationFailed&, const CommunicationFailed&) = default;
    };
    struct NotRecognized {
        std::string port_name;
        SerialBaudRate baud_rate{};
        friend bool operator==(const NotRecognized&, const NotRecognized&) = default;
    };

    std::variant<ConnectionFailed, CommunicationFailed, NotRecognized> cause;

    [[nodiscard]] static ConnectError connection_failed(std::string port_name, SerialError error,
                                                        SerialBaudRate baud_rate);
    [[nodiscard]] static ConnectError communication_failed(std::string port_name, DeviceError error,
                                                           SerialBaudRate baud_rate);
    [[nodiscard]] static ConnectError not_recognized(std::string port_name, SerialBaudRate baud_rate);

    // The connect rule shared by every model for a failed firmware query: a time-out means the
    // device did not identify itself; anything else is a failed exchange.
    [[nodiscard]] static ConnectError from_firmware_query(std::string port_name, DeviceError error,
                                                          SerialBaudRate baud_rate);

    friend bool operator==(const ConnectError&, const ConnectError&) = default;
};

// Display texts. The carried causes never show in them.
[[nodiscard]] std::string to_string(const DeviceError& error);
[[nodiscard]] std::string to_string(const ConnectError& error);

}  // namespace qorv_hardware::devices

// fmt prints the display texts.
template <>
struct fmt::formatter<qorv_hardware::devices::DeviceError>
    : qorv_hardware::json::TextFormatter<qorv_hardware::devices::DeviceError, qorv_hardware::devices::to_string> {};

template <>
struct fmt::formatter<qorv_hardware::devices::ConnectError>
    : qorv_hardware::json::TextFormatter<qorv_hardware::devices::ConnectError, qorv_hardware::devices::to_string> {};
