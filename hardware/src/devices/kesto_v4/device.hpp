#pragma once

// The connected Kesto V4 wireless receiver (8 axes).
//
// connect() opens the port, identifies the receiver and reads every setting by blocking
// query-and-reply exchanges; poll() is one step of the conversation afterwards (one line read
// and turned into at most one message, or on an idle line at most one line written); the
// setters only queue command lines for poll to write. The cached settings change only when the
// receiver confirms a change. The object has no threads or locks: its holder calls it one
// operation at a time.
//
// Closing (close() or destruction) first writes the command lines still queued, in order, so a
// change queued just before a disconnect still reaches the receiver.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "devices/baud_rate.hpp"
#include "devices/device_link.hpp"
#include "devices/errors.hpp"
#include "devices/kesto_v4/types.hpp"
#include "devices/line_buffer.hpp"
#include "devices/serial_port.hpp"
#include "devices/shared/poll_step.hpp"
#include "messages.hpp"

namespace qorv_hardware::devices::kesto_v4 {

inline constexpr std::size_t KESTO_V4_AXIS_COUNT = AXIS_COUNT;

// "kd n i" + LF: n = axis + 1, i = 1, 2 or 3 for delimiter index 0, 1 or 2 (any other index: 1).
[[nodiscard]] std::string keyboard_delimiter_query(std::size_t axis, std::size_t delimiter_index);

struct KestoV4Connection;

class KestoV4Device {
public:
    // Opens `port_name` with the system's serial ports.
    [[nodiscard]] static std::expected<KestoV4Connection, ConnectError> connect(std::string port_name,
                                                                                SerialBaudRate baud_rate);
    // The same with the port opened by `opener` (tests hand out in-memory ports or ptys).
    [[nodiscard]] static std::expected<KestoV4Connection, ConnectError> connect(std::string port_name,
                                                                                SerialBaudRate baud_rate,
                                                                                const PortOpener& opener);

    [[nodiscard]] static std::expected<std::string, DeviceError> query_firmware_version(SerialPort& port,
                                                                                      LineBuffer& buffer);
    [[nodiscard]] static std::expected<std::array<KestoV4AxisSettings, AXIS_COUNT>, DeviceError>
    query_all_axis_settings(SerialPort& port, LineBuffer& buffer);
    // `axis` 0..7.
    [[nodiscard]] static std::expected<KestoV4AxisSettings, DeviceError> query_axis_settings(SerialPort& port,
                                                                                           LineBuffer& buffer,
                                                                                           std::size_t axis);

    KestoV4Device(KestoV4Device&&) noexcept = default;
    KestoV4Device& operator=(KestoV4Device&&) noexcept = default;
    KestoV4Device(const KestoV4Device&) = delete;
    KestoV4Device& operator=(const KestoV4Device&) = delete;
    ~KestoV4Device() = default;

    // One poll: absent when there is nothing to report. A failed poll leaves the device usable.
    [[nodiscard]] std::expected<std::optional<KestoV4Message>, DeviceError> poll();

    [[nodiscard]] KestoV4Settings settings() const { return settings_; }
    [[nodiscard]] const std::string& port_name() const { return link_.port_name(); }
    [[nodiscard]] SerialBaudRate baud_rate() const { return link_.baud_rate(); }
    [[nodiscard]] const std::string& firmware_version() const { return link_.firmware_version(); }
    // The connected receiver as a found port: kestoV4, port name, baud rate, firmware version.
    [[nodiscard]] messages::DevicePort device_port() const;

    [[nodiscard]] const std::optional<KestoV4AxisStatus>& last_axis_status() const { return last_axis_status_; }
    [[nodiscard]] std::uint64_t idle_poll_count() const { return pacing_.idle_poll_count(); }
    [[nodiscard]] const CommandQueue& command_queue() const { return link_.command_queue(); }
    [[nodiscard]] const LineBuffer& line_buffer() const { return link_.line_buffer(); }

    // Writes the lines still queued, then closes the port. Also done by the destructor.
    void close() { link_.close(); }

    // Setters: each appends exactly one command line to the queue and does nothing else.
    // The settings commands check the axis (0..7) and the multiplier's range beforehand.
    void device_default();
    void set_serial_echo(KestoV4SerialEchoMode mode);
    void set_serial_output_mode(KestoV4SerialOutputMode mode);
    void set_keyboard_output_mode(KestoV4KeyboardOutputMode mode);
    void set_serial_delimiter_char(KestoV4SerialDelimiterMode mode);
    void set_serial_record_marker(KestoV4SerialRecordMarkerMode mode);
    void set_serial_terminator_char(KestoV4SerialTerminatorMode mode);
    void set_units_reported(std::size_t axis, KestoV4UnitsReported units);
    void set_scale_direction(std::size_t axis, KestoV4ScaleDirectionMode direction);
    void set_long_scale_mode(std::size_t axis, KestoV4LongScaleUsage mode);
    void set_output_ports(std::size_t axis, KestoV4OutputPorts ports);
    void set_linear_multiplier(std::size_t axis, double multiplier);
    void set_display_resolution(std::size_t axis, KestoV4DisplayResolution resolution);
    // Delimiter index 1 and 2 choose the receiver's delimiters 2 and 3; any other index its first.
    void set_keyboard_delimiter(std::size_t axis, std::uint64_t delimiter_index, KestoV4KeyboardDelimiter delimiter);

private:
    KestoV4Device(DeviceLink link, KestoV4Settings settings, std::optional<KestoV4AxisStatus> last_axis_status);

    // Steps of poll after a complete line was taken from the buffer.
    [[nodiscard]] std::expected<std::optional<KestoV4Message>, DeviceError> interpret_line(std::string_view line);
    [[nodiscard]] shared::ClaimedReply<KestoV4Message> claimed_reply(std::string_view line);

    DeviceLink link_;
    KestoV4Settings settings_;
    shared::PollPacing pacing_;
    std::optional<KestoV4AxisStatus> last_axis_status_;
};

// What a successful connect gives: the device and copies of what it read.
struct KestoV4Connection {
    KestoV4Device device;
    KestoV4Settings settings;
    std::optional<KestoV4AxisStatus> axis_status;
};

}  // namespace qorv_hardware::devices::kesto_v4
