/*
 * POSIX helpers for the serial link. They close an owned descriptor when it is replaced, map errno
 * to a SerialError kind with a readable message, poll one descriptor within a timeout that
 * survives signals, and map a baud rate to its termios constant.
 */
#include "link/posix_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <fmt/format.h>

namespace qorv_hardware::devices::posix {

// Lets the termios constants below be returned as Speed with no conversion.
static_assert(std::is_same_v<Speed, speed_t>);

// A negative fd_ means nothing is held, so nothing is closed.
void OwnedFd::reset(int fd) noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

SerialError os_error(int error_number, std::string_view what) {
    SerialErrorKind kind = SerialErrorKind::Other;
    // Any errno not listed here stays Other; the message is always "what: strerror text".
    switch (error_number) {
        case ENOENT:
        case ENODEV:
        case ENXIO: kind = SerialErrorKind::NotFound; break;
        case EACCES:
        case EPERM: kind = SerialErrorKind::PermissionDenied; break;
        case EBUSY:
        case EWOULDBLOCK: kind = SerialErrorKind::Busy; break;
        case EIO:
        case EPIPE: kind = SerialErrorKind::Disconnected; break;
        case EINVAL: kind = SerialErrorKind::InvalidInput; break;
        default: break;
    }
    return SerialError{kind, fmt::format("{}: {}", what, std::strerror(error_number))};
}

std::expected<short, SerialError> poll_for(int fd, short events, std::chrono::milliseconds timeout,
                                           std::string_view what) {
    pollfd entry{fd, events, 0};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A negative timeout is clamped to 0, so poll returns at once instead of waiting without
    // limit.
    int timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0));
    for (;;) {
        const int ready = ::poll(&entry, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) {
            // After a signal, the time left is recomputed from the deadline and rounded up, so 0.4
            // ms left still waits 1 ms.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
            continue;
        }
        if (ready < 0) {
            return std::unexpected(os_error(errno, what));
        }
        // Gives 0 on timeout, otherwise revents, which may report error or hangup bits even when
        // they were not requested.
        return ready == 0 ? short{0} : entry.revents;
    }
}

// termios.h defines B1200 and friends as macros, so map by the number of baud, not by member.
std::expected<Speed, SerialError> termios_speed(SerialBaudRate rate) {
    switch (baud_rate_value(rate)) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return std::unexpected(SerialError{SerialErrorKind::InvalidInput, "unsupported baud rate"});
    }
}

}  // namespace qorv_hardware::devices::posix
