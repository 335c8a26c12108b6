#pragma once

// The connected Dravik V3 multiplexer (3 axes).
//
// connect() opens the port, identifies the multiplexer and reads every setting and the axis
// status by blocking query-and-reply exchanges; poll() is one step of the conversation
// afterwards (one line read and turned into at most one message, or on an idle line at most one
// line written); the setters only queue command lines for poll to write. The cached settings
// change only when the multiplexer confirms a change. The object has no threads or locks: its
// holder calls it one operation at a time. Where the protocol differs from the Kesto V4
// receiver's is listed in protocol.hpp.
//
// Closing (close() or destruction) first writes the command lines still queued, in order, so a
// change queued just before a disconnect still reaches the multiplexer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "devices/baud_rate.hpp"
#include "devices/device_link.hpp"
#include "devices/dravik_v3/protocol.hpp"
#include "devices/dravik_v3/types.hpp"
#include "devices/errors.hpp"
#include "devices/line_buffer.hpp"
#include "devices/serial_port.hpp"
#include "devices/shared/poll_step.hpp"
#include "messages.hpp"

namespace qorv_hardware::devices::dravik_v3 {

struct DravikV3Connection;

class DravikV3Device {
public:
    // Opens `port_name` with the system's serial ports.
    [[nodiscard]] static std::expected<DravikV3Connection, ConnectError> connect(std::string port_name,
                                                                                 SerialBaudRate baud_rate);
    // The same with the port opened by `opener` (tests hand out in-memory ports or ptys).
    [[nodiscard]] static std::expected<DravikV3Connection, ConnectError> connect(std::string port_name,
                                                                                 SerialBaudRate baud_rate,
                                                                                 const PortOpener& opener);

    [[nodiscard]] static std::expected<std::string, DeviceError> query_firmware_version(SerialPort& port,
                                                                                      LineBuffer& buffer);
    // `axis` 0..2.
    [[nodiscard]] static std::expected<DravikV3AxisSettings, DeviceError> query_axis_settings(SerialPort& port,
                                                                                            LineBuffer& buffer,
                                                                                            std::size_t axis);

    DravikV3Device(DravikV3Device&&) noexcept = default;
    DravikV3Device& operator=(DravikV3Device&&) noexcept = default;
    DravikV3Device(const DravikV3Device&) = delete;
    DravikV3Device& operator=(const DravikV3Device&) = delete;
    ~DravikV3Device() = default;

    // One poll: absent when there is nothing to report. A failed poll leaves the device usable.
    [[nodiscard]] std::expected<std::optional<DravikV3Message>, DeviceError> poll();

    [[nodiscard]] DravikV3Settings settings() const { return settings_; }
    [[nodiscard]] const std::string& port_name() const { return link_.port_name(); }
    [[nodiscard]] SerialBaudRate baud_rate() const { return link_.baud_rate(); }
    [[nodiscard]] const std::string& firmware_version() const { return link_.firmware_version(); }
    // The connected multiplexer as a found port: dravikV3, port name, baud rate, firmware version.
    [[nodiscard]] messages::DevicePort device_port() const;

    [[nodiscard]] DravikV3AxisStatus last_axis_status() const { return last_axis_status_; }
    [[nodiscard]] std::uint64_t idle_poll_count() const { return pacing_.idle_poll_count(); }
    [[nodiscard]] const CommandQueue& command_queue() const { return link_.command_queue(); }
    [[nodiscard]] const LineBuffer& line_buffer() const { return link_.line_buffer(); }

    // Writes the lines still queued, then closes the port. Also done by the destructor.
    void close() { link_.close(); }

    // Setters: each appends exactly one command line to the queue and does nothing else.
    // The settings commands check the axis (0..2) and the multiplier's range beforehand.
    void device_default();
    void set_serial_echo(DravikV3SerialEchoMode mode);
    void set_serial_output_mode(DravikV3SerialOutputMode mode);
    void set_serial_delimiter_char(DravikV3SerialDelimiterMode mode);
    void set_serial_record_marker(DravikV3SerialRecordMarkerMode mode);
    void set_serial_terminator_char(DravikV3SerialTerminatorMode mode);
    void set_units_reported(std::size_t axis, DravikV3UnitsReported units);
    void set_scale_direction(std::size_t axis, DravikV3ScaleDirectionMode direction);
    void set_long_scale_mode(std::size_t axis, DravikV3LongScaleUsage mode);
    void set_linear_multiplier(std::size_t axis, double multiplier);
    void set_display_resolution(std::size_t axis, DravikV3DisplayResolution resolution);
    void set_encoder_sensitivity_mode(std::size_t axis, DravikV3EncoderSensitivityMode mode);

private:
    DravikV3Device(DeviceLink link, DravikV3Settings settings, DravikV3AxisStatus last_axis_status);

    // Steps of poll after a complete line was taken from the buffer.
    [[nodiscard]] std::expected<std::optional<DravikV3Message>, DeviceError> interpret_line(std::string_view line);
    [[nodiscard]] shared::ClaimedReply<DravikV3Message> claimed_reply(std::string_view line);

    DeviceLink link_;
    DravikV3Settings settings_;
    shared::PollPacing pacing_;
    DravikV3AxisStatus last_axis_status_;
};

// What a successful connect gives: the device and a copy of the settings it read.
struct DravikV3Connection {
    DravikV3Device device;
    DravikV3Settings settings;
};

}  // namespace qorv_hardware::devices::dravik_v3
