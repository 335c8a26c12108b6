/*
 * Implements SerialPort over a POSIX terminal descriptor. open checks that the path is a character
 * device and a tty, takes an exclusive flock, and sets raw 8N1 with no flow control. The
 * descriptor is non-blocking with VMIN and VTIME at 0, so all waiting goes through poll in
 * await_ready: reads wait for POLLIN, and stalled writes wait for POLLOUT up to
 * WRITE_STALL_TIMEOUT. Errors come back as SerialError values: time-out, disconnection, or errno
 * through os_error.
 */
#include "link/termios_port.hpp"
#include "link/expected_chain.hpp"

#include <cerrno>
#include <chrono>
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

using posix::os_error;
using posix::OwnedFd;

// A write that makes no progress for this long has stalled (nobody drains the line).
constexpr std::chrono::milliseconds WRITE_STALL_TIMEOUT{1000};

SerialError disconnected(std::string_view what) {
    return SerialError{SerialErrorKind::Disconnected, fmt::format("{}: the device hung up", what)};
}

// Waits at most `wait` for `events` on `fd`. Nothing within the time is a time-out saying
// `quiet`; readiness without `events` (POLLHUP, POLLERR or POLLNVAL alone) means the device is
// gone; a failed poll, like the hang-up, is described by `what`.
std::expected<void, SerialError> await_ready(int fd, short events, std::chrono::milliseconds wait,
                                             std::string_view quiet, std::string_view what) {
    // A failed poll keeps its own error; revents of 0 means the wait ran out; events present but
    // not the ones asked for, such as POLLHUP alone, mean disconnection.
    const auto revents = posix::poll_for(fd, events, wait, what);
    if (!revents) {
        return failure_of(std::move(revents));
    }
    if (*revents == 0) {
        return std::unexpected(timed_out(std::string(quiet)));
    }
    if ((*revents & events) == 0) {
        return std::unexpected(disconnected(what));
    }
    return {};
}

}  // namespace

std::expected<std::unique_ptr<TermiosPort>, SerialError> TermiosPort::open(const std::string& path,
                                                                           SerialBaudRate baud_rate) {
    // Refuse anything that is not a character device before opening it at all; opening a FIFO
    // or a regular file named by the page must not happen.
    struct stat before {};
    // stat is used rather than open, so a FIFO or regular file is never opened at all.
    if (::stat(path.c_str(), &before) != 0) {
        return std::unexpected(os_error(errno, "cannot open port"));
    }
    if (!S_ISCHR(before.st_mode)) {
        return std::unexpected(SerialError{SerialErrorKind::NotATerminal, "not a serial port"});
    }
    auto speed = posix::termios_speed(baud_rate);
    if (!speed) {
        return failure_of(std::move(speed));
    }

    // O_NONBLOCK keeps open from waiting on modem lines, and O_NOCTTY stops the port becoming the
    // controlling terminal.
    OwnedFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return std::unexpected(os_error(errno, "cannot open port"));
    }
    struct stat opened {};
    // Checked again on the open descriptor, since the path may name something else by now than
    // when stat ran.
    if (::fstat(fd.get(), &opened) != 0 || !S_ISCHR(opened.st_mode) || ::isatty(fd.get()) != 1) {
        return std::unexpected(SerialError{SerialErrorKind::NotATerminal, "not a serial port"});
    }
    // TIOCEXCL does not stop root; an advisory lock held by every holder of ours does.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before any other call can overwrite it.
        const int error_number = errno;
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
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= static_cast<tcflag_t>(CS8 | CLOCAL | CREAD);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN and VTIME at 0 a read returns at once with whatever has arrived; the poll in
    // read_within does the waiting.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::cfsetispeed(&settings, *speed) != 0 || ::cfsetospeed(&settings, *speed) != 0) {
        return std::unexpected(os_error(errno, "cannot set baud rate"));
    }
    if (::tcsetattr(fd.get(), TCSANOW, &settings) != 0) {
        return std::unexpected(os_error(errno, "cannot apply port settings"));
    }
    return std::unique_ptr<TermiosPort>(new TermiosPort(std::move(fd)));
}

// Closing the descriptor also releases the flock.
TermiosPort::~TermiosPort() = default;

std::expected<std::size_t, SerialError> TermiosPort::read_within(std::span<char> out, std::chrono::milliseconds wait) {
    // An empty buffer returns 0 without polling or reading.
    if (out.empty()) {
        return 0;
    }
    if (auto ready = await_ready(fd_.get(), POLLIN, wait, "no data within the read time-out", "read failed"); !ready) {
        return failure_of(std::move(ready));
    }
    for (;;) {
        const ssize_t got = ::read(fd_.get(), out.data(), out.size());
        if (got > 0) {
            return static_cast<std::size_t>(got);
        }
        if (got == 0) {
            return std::unexpected(disconnected("read reached end of file"));
        }
        if (errno == EINTR) {
            continue;
        }
        // Readiness without data, on a non-blocking descriptor, is treated as the same time-out as
        // a quiet poll.
        if (errno == EAGAIN) {
            return std::unexpected(timed_out("no data within the read time-out"));
        }
        return std::unexpected(os_error(errno, "read failed"));
    }
}

std::expected<void, SerialError> TermiosPort::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes, or EAGAIN, falls through to wait for POLLOUT. Each wait is a fresh
        // WRITE_STALL_TIMEOUT, so only 1000 ms without progress fails the write, not a slow write
        // overall.
        if (written < 0 && errno != EAGAIN) {
            return std::unexpected(os_error(errno, "write failed"));
        }
        if (auto ready = await_ready(fd_.get(), POLLOUT, WRITE_STALL_TIMEOUT, "write stalled", "write failed");
            !ready) {
            return ready;
        }
    }
    return {};
}

std::expected<void, SerialError> TermiosPort::flush() {
    // tcdrain blocks until output is sent; an interrupted drain is started again.
    while (::tcdrain(fd_.get()) != 0) {
        if (errno != EINTR) {
            return std::unexpected(os_error(errno, "flush failed"));
        }
    }
    return {};
}

std::expected<void, SerialError> TermiosPort::discard_input() {
    // TCIFLUSH drops only unread input; bytes queued for output are kept.
    if (::tcflush(fd_.get(), TCIFLUSH) != 0) {
        return std::unexpected(os_error(errno, "discarding input failed"));
    }
    return {};
}

PortOpener system_port_opener() {
    // Wraps TermiosPort::open so callers get the SerialPort interface; an open error passes
    // through unchanged.
    return [](const std::string& name, SerialBaudRate rate) -> std::expected<std::unique_ptr<SerialPort>, SerialError> {
        auto port = TermiosPort::open(name, rate);
        if (!port) {
            return failure_of(std::move(port));
        }
        return std::unique_ptr<SerialPort>(std::move(*port));
    };
}

}  // namespace qorv_hardware::devices
