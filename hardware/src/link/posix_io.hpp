#pragma once

// The few POSIX calls the termios port and the pseudo-terminal rig share, as values: an owned
// descriptor, errno as a SerialError, a poll with a time-out and the termios speed of a rate.

#include <chrono>
#include <expected>
#include <string_view>
#include <utility>

#include "link/baud_rate.hpp"
#include "link/errors.hpp"

namespace qorv_hardware::devices::posix {

// A file descriptor closed when its owner goes; -1 holds nothing.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) noexcept : fd_(fd) {}
    ~OwnedFd() { reset(); }
    OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }
    // Closes what is held and takes `fd` in its place.
    void reset(int fd = -1) noexcept;

private:
    int fd_ = -1;
};

// A failed call's errno as a kind, with the text "<what>: <the system's description>".
[[nodiscard]] SerialError os_error(int error_number, std::string_view what);

// Waits at most `timeout` for `events` on `fd`; a signal does not make the wait start over.
// Returns the events that came (0 when the time ran out), or poll's error described by `what`.
[[nodiscard]] std::expected<short, SerialError> poll_for(int fd, short events, std::chrono::milliseconds timeout,
                                                         std::string_view what);

// termios's speed_t; <termios.h> stays out of headers, as it defines B1200 and friends as macros.
using Speed = unsigned int;

// The termios speed of a baud rate, or an error for a rate termios cannot take.
[[nodiscard]] std::expected<Speed, SerialError> termios_speed(SerialBaudRate rate);

}  // namespace qorv_hardware::devices::posix
