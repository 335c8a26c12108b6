#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "link/posix_io.hpp"
#include "link/serial_port.hpp"

namespace qorv_hardware::devices {

// A POSIX serial port. Only tty character devices are opened (the name comes from the page and
// is a path here), and the port is locked with flock so a second holder is refused even for root.
class TermiosPort final : public SerialPort {
public:
    [[nodiscard]] static std::expected<std::unique_ptr<TermiosPort>, SerialError> open(const std::string& path,
                                                                                       SerialBaudRate baud_rate);

    ~TermiosPort() override;
    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    [[nodiscard]] Clock::time_point now() const override { return Clock::now(); }
    [[nodiscard]] std::expected<std::size_t, SerialError> read_within(std::span<char> out,
                                                                      std::chrono::milliseconds wait) override;
    [[nodiscard]] std::expected<void, SerialError> write_all(std::string_view bytes) override;
    [[nodiscard]] std::expected<void, SerialError> flush() override;
    [[nodiscard]] std::expected<void, SerialError> discard_input() override;

private:
    explicit TermiosPort(posix::OwnedFd fd) : fd_(std::move(fd)) {}

    posix::OwnedFd fd_;
};

}  // namespace qorv_hardware::devices
