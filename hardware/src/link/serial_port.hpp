#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/baud_rate.hpp"
#include "link/errors.hpp"

namespace qorv_hardware::devices {

// The read time-out every port is opened with: a read waits this long for its first byte.
inline constexpr std::chrono::milliseconds SERIAL_TIMEOUT{10};

// One open serial port, owned by exactly one holder; destroying it closes the port.
// Ports are opened raw, 8 data bits, no parity, 1 stop bit, no flow control.
class SerialPort {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~SerialPort() = default;

    // The clock every timing rule of a read pass reads. A real port keeps the machine's steady
    // clock; a test port drives its own, so the same bytes give the same lines at any load.
    [[nodiscard]] virtual Clock::time_point now() const = 0;

    // Copies into `out` what has arrived, waiting at most `wait` for the first byte: the thread
    // sleeps on the port until a byte comes or the wait is over. Returns the number of bytes (at
    // least 1), or an error of kind `TimedOut` when nothing came in time. A hang-up, end of file
    // or POLLERR is `Disconnected`, never a time-out.
    [[nodiscard]] virtual std::expected<std::size_t, SerialError> read_within(std::span<char> out,
                                                                              std::chrono::milliseconds wait) = 0;

    // The read every pass makes: waits at most SERIAL_TIMEOUT for the first byte.
    [[nodiscard]] std::expected<std::size_t, SerialError> read(std::span<char> out) {
        return read_within(out, SERIAL_TIMEOUT);
    }

    // Writes every byte, in as many writes as needed.
    [[nodiscard]] virtual std::expected<void, SerialError> write_all(std::string_view bytes) = 0;

    // Returns once what was written has been passed on towards the device (drain, not discard).
    [[nodiscard]] virtual std::expected<void, SerialError> flush() = 0;

    // Throws away input that has arrived and not been read yet.
    [[nodiscard]] virtual std::expected<void, SerialError> discard_input() = 0;

protected:
    SerialPort() = default;
    SerialPort(const SerialPort&) = default;
    SerialPort& operator=(const SerialPort&) = default;
};

// Opens a port by name at a baud rate. Connects and detection take one so tests can hand out
// in-memory ports or ptys.
using PortOpener =
    std::function<std::expected<std::unique_ptr<SerialPort>, SerialError>(const std::string& name, SerialBaudRate)>;

// The production opener: the termios port.
[[nodiscard]] PortOpener system_port_opener();

enum class PortKind : std::uint8_t {
    Usb,
    Other,  // built-in, PCI, Bluetooth, unknown
};

// One serial port as the lister sees it. The USB ids are meaningful only for `PortKind::Usb`.
struct PortInfo {
    std::string name;
    PortKind kind{PortKind::Other};
    std::uint16_t usb_vendor_id{};
    std::uint16_t usb_product_id{};

    friend bool operator==(const PortInfo&, const PortInfo&) = default;
};

class PortLister {
public:
    virtual ~PortLister() = default;
    [[nodiscard]] virtual std::expected<std::vector<PortInfo>, SerialError> list_ports() = 0;

protected:
    PortLister() = default;
    PortLister(const PortLister&) = default;
    PortLister& operator=(const PortLister&) = default;
};

}  // namespace qorv_hardware::devices
