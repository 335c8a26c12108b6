/*
 * Opens a POSIX serial device as a raw 8-bit, non-blocking, exclusively locked port, and
 * implements reads, writes, draining and input discard on its descriptor. Waiting is done with
 * poll() rather than termios timers. errno values are folded into SerialErrorKind so callers can
 * tell a missing, busy or unplugged port apart. system_port_opener exposes TermiosPort::open as
 * the generic PortOpener.
 */
#include "devices/termios_port.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <fmt/format.h>

namespace qorv_hardware::devices {

namespace {

// A write that makes no progress for this long has stalled (nobody drains the line).
constexpr int WRITE_STALL_TIMEOUT_MS = 1000;

SerialError os_error(int error_number, std::string_view what) {
    SerialErrorKind kind = SerialErrorKind::Other;
    // EIO and EPIPE count as Disconnected; any errno not listed stays Other, with its strerror
    // text kept in the message.
    switch (error_number) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            kind = SerialErrorKind::NotFound;
            break;
        case EACCES:
        case EPERM:
            kind = SerialErrorKind::PermissionDenied;
            break;
        case EBUSY:
        case EWOULDBLOCK:
            kind = SerialErrorKind::Busy;
            break;
        case EIO:
        case EPIPE:
            kind = SerialErrorKind::Disconnected;
            break;
        case EINVAL:
            kind = SerialErrorKind::InvalidInput;
            break;
        default:
            break;
    }
    return SerialError{kind, fmt::format("{}: {}", what, std::strerror(error_number))};
}

SerialError disconnected(std::string_view what) {
    return SerialError{SerialErrorKind::Disconnected, fmt::format("{}: the device hung up", what)};
}

// termios.h defines B1200 and friends as macros, so map by the number of baud, not by member.
std::expected<speed_t, SerialError> speed_of(SerialBaudRate rate) {
    // Only these seven rates are accepted; any other gives InvalidInput before the device is
    // opened.
    switch (baud_rate_value(rate)) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return std::unexpected(SerialError{SerialErrorKind::InvalidInput, "unsupported baud rate"});
    }
}

// Closes the descriptor unless released, so every failed step of open leaves nothing behind.
class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    // Hands the descriptor out and leaves -1, so the destructor does nothing.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// One poll() up to the time-out; a signal does not make the wait start over.
int poll_one(int fd, short events, int timeout_ms, short& revents) {
    pollfd entry{fd, events, 0};
    // The deadline is fixed once, so repeated EINTR cannot extend the total wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const int ready = ::poll(&entry, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) {
            // Rounded up so that a fraction of a millisecond left still waits, and clamped at 0
            // once the deadline has passed.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
            continue;
        }
        revents = entry.revents;
        return ready;
    }
}

}  // namespace

std::expected<std::unique_ptr<TermiosPort>, SerialError> TermiosPort::open(const std::string& path,
                                                                           SerialBaudRate baud_rate) {
    // Refuse anything that is not a character device before opening it at all; opening a FIFO
    // or a regular file named by the page must not happen.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        return std::unexpected(os_error(errno, "cannot open port"));
    }
    if (!S_ISCHR(before.st_mode)) {
        return std::unexpected(SerialError{SerialErrorKind::NotATerminal, "not a serial port"});
    }
    auto speed = speed_of(baud_rate);
    if (!speed) {
        return std::unexpected(std::move(speed).error());
    }

    // O_NONBLOCK keeps open from waiting on modem lines and makes reads return at once; O_NOCTTY
    // keeps the port from becoming the controlling terminal.
    FdGuard fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return std::unexpected(os_error(errno, "cannot open port"));
    }
    struct stat opened {};
    // Checked again on the open descriptor, because the path may name something else by the time
    // open runs; isatty confirms a terminal driver.
    if (::fstat(fd.get(), &opened) != 0 || !S_ISCHR(opened.st_mode) || ::isatty(fd.get()) != 1) {
        return std::unexpected(SerialError{SerialErrorKind::NotATerminal, "not a serial port"});
    }
    // TIOCEXCL does not stop root; an advisory lock held by every holder of ours does.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error_number = errno;
        // Another holder of the lock gives Busy; any other flock failure keeps its errno kind.
        if (error_number == EWOULDBLOCK) {
            return std::unexpected(SerialError{SerialErrorKind::Busy, "port is in use"});
        }
        return std::unexpected(os_error(error_number, "cannot lock port"));
    }

    termios settings{};
    if (::tcgetattr(fd.get(), &settings) != 0) {
        return std::unexpected(os_error(errno, "cannot read port settings"));
    }
    ::cfmakeraw(&settings);
    // After raw mode, these set 8 data bits, no parity, one stop bit and no RTS/CTS; CLOCAL
    // ignores modem control lines and CREAD enables the receiver.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= static_cast<tcflag_t>(CS8 | CLOCAL | CREAD);
    // Software flow control is off too, so XON and XOFF bytes pass through as data.
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN and VTIME at 0, read returns whatever is there at once; read_within waits with
    // poll instead.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::cfsetispeed(&settings, *speed) != 0 || ::cfsetospeed(&settings, *speed) != 0) {
        return std::unexpected(os_error(errno, "cannot set baud rate"));
    }
    if (::tcsetattr(fd.get(), TCSANOW, &settings) != 0) {
        return std::unexpected(os_error(errno, "cannot apply port settings"));
    }
    // Ownership of the descriptor moves into the port, whose destructor closes it.
    return std::unique_ptr<TermiosPort>(new TermiosPort(fd.release()));
}

TermiosPort::~TermiosPort() {
    if (fd_ >= 0) {
        ::close(fd_);  // also releases the flock
    }
}

std::expected<std::size_t, SerialError> TermiosPort::read_within(std::span<char> out, std::chrono::milliseconds wait) {
    if (out.empty()) {
        // An empty buffer returns 0 without waiting.
        return 0;
    }
    short revents = 0;
    // A negative wait is clamped to 0, which checks once without blocking.
    const int ready = poll_one(fd_, POLLIN, static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)), revents);
    if (ready < 0) {
        return std::unexpected(os_error(errno, "read failed"));
    }
    if (ready == 0) {
        return std::unexpected(timed_out("no data within the read time-out"));
    }
    if ((revents & POLLIN) == 0) {
        // POLLHUP, POLLERR or POLLNVAL without data: the device is gone.
        return std::unexpected(disconnected("read failed"));
    }
    for (;;) {
        const ssize_t got = ::read(fd_, out.data(), out.size());
        if (got > 0) {
            return static_cast<std::size_t>(got);
        }
        // A zero-byte read after poll reported data means end of file, and it is treated as a
        // hang-up.
        if (got == 0) {
            return std::unexpected(disconnected("read reached end of file"));
        }
        if (errno == EINTR) {
            continue;
        }
        // Readiness that vanished before the read is reported like a time-out.
        if (errno == EAGAIN) {
            return std::unexpected(timed_out("no data within the read time-out"));
        }
        return std::unexpected(os_error(errno, "read failed"));
    }
}

std::expected<void, SerialError> TermiosPort::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        // Partial writes are normal on a non-blocking descriptor; the rest is retried from where
        // it stopped.
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN) {
            return std::unexpected(os_error(errno, "write failed"));
        }
        // Reached on EAGAIN or a zero-byte write, to wait until the line can take more. The
        // one-second limit applies to each wait, so a slow line that keeps moving never counts as
        // stalled.
        short revents = 0;
        const int ready = poll_one(fd_, POLLOUT, WRITE_STALL_TIMEOUT_MS, revents);
        if (ready < 0) {
            return std::unexpected(os_error(errno, "write failed"));
        }
        if (ready == 0) {
            return std::unexpected(timed_out("write stalled"));
        }
        if ((revents & POLLOUT) == 0) {
            // Waking without POLLOUT means a hang-up or an error on the descriptor.
            return std::unexpected(disconnected("write failed"));
        }
    }
    return {};
}

std::expected<void, SerialError> TermiosPort::flush() {
    // tcdrain blocks until all queued output has been sent; EINTR makes it retry.
    while (::tcdrain(fd_) != 0) {
        if (errno != EINTR) {
            return std::unexpected(os_error(errno, "flush failed"));
        }
    }
    return {};
}

std::expected<void, SerialError> TermiosPort::discard_input() {
    // TCIFLUSH drops received bytes not yet read and leaves output untouched.
    if (::tcflush(fd_, TCIFLUSH) != 0) {
        return std::unexpected(os_error(errno, "discarding input failed"));
    }
    return {};
}

PortOpener system_port_opener() {
    return [](const std::string& name, SerialBaudRate rate) -> std::expected<std::unique_ptr<SerialPort>, SerialError> {
        auto port = TermiosPort::open(name, rate);
        if (!port) {
            return std::unexpected(std::move(port).error());
        }
        // Converts to the SerialPort pointer type the opener returns.
        return std::unique_ptr<SerialPort>(std::move(*port));
    };
}

}  // namespace qorv_hardware::devices
