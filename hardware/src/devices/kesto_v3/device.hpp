#pragma once

// The connected Kesto V3 wireless receiver (8 transmitter slots).
//
// connect() opens the port, identifies the receiver, reads every device-wide setting, the list
// of learned transmitters with each one's settings and the learning mode, all by blocking
// query-and-reply exchanges. poll() is one step of the conversation afterwards: one read, then
// either at most one queued line written to an idle line or one received line turned into at
// most one message. The setters store the new value in the cached settings at once and queue
// its command line for poll to write; replies never change the cache.
//
// The receiver ends its lines with CR only; queries and setting lines end in CR, the reading
// requests queued at connect ("r 1" .. "r 8") in LF.
//
// The object has no threads or locks: its holder calls it one operation at a time. Closing
// (close() or destruction) first writes the lines still queued, in order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "devices/baud_rate.hpp"
#include "devices/device_link.hpp"
#include "devices/errors.hpp"
#include "devices/kesto_v3/types.hpp"
#include "devices/line_buffer.hpp"
#include "devices/query.hpp"
#include "devices/serial_port.hpp"
#include "messages.hpp"

namespace qorv_hardware::devices::kesto_v3 {

inline constexpr std::size_t KESTO_V3_TRANSMITTER_COUNT = TRANSMITTER_SLOT_COUNT;
inline constexpr std::uint8_t KESTO_V3_RF_CHANNEL_COUNT = 16;

// Lines a connect-time query may see without its reply before it gives up.
inline constexpr std::size_t KESTO_V3_CONNECT_LINE_BUDGET = 5;
// The same for the transmitter list, which is answered by eight lines.
inline constexpr std::size_t KESTO_V3_TRANSMITTER_LIST_BUDGET = 32;
// Read passes in a row without a complete line that a connect-time query waits through before it
// gives up are as many as the shared query routine makes (reply_read_rounds()): the device lock is
// held meanwhile, so a silent receiver, or one that never ends its line, must not stall the connect.
inline constexpr std::string_view KESTO_V3_QUERY_TIMEOUT_TEXT = "Timeout waiting for response";

// Idle polls that pass between two queued lines: one goes out on every sixth idle poll.
inline constexpr std::size_t KESTO_V3_COMMAND_INTERVAL = 5;

// Starts of a line that mark it as an echo of something sent to the receiver.
inline constexpr std::array<std::string_view, 22> KESTO_V3_ECHO_PREFIXES{
    "r ",   "o\r", "d\r", "e\r", "m\r", "t\r", "f\r", "a\r", "l\r", "u ", "s ",
    "g ",   "O ",  "D ",  "E ",  "M ",  "T ",  "F ",  "A ",  "U ",  "S ", "G ",
};
// A notice the receiver gives for an empty slot; the poll drops it.
inline constexpr std::string_view KESTO_V3_NO_TRANSMITTER_TEXT = "No transmitter associated with ID.";

using KestoV3TransmitterTypes = std::array<KestoV3Transmitter, KESTO_V3_TRANSMITTER_COUNT>;

// The kinds of transmitter learned in each slot and the settings of each learned one.
struct KestoV3TransmitterList {
    KestoV3TransmitterTypes types{};
    KestoV3Transmitters settings{};
};

namespace detail {

// Makes a read pass and gives the first CR-ended line in `buffer`, making further passes while
// there is none. A read failure other than the time-out is DeviceError::Io;
// reply_read_rounds() passes in a row without a complete line give the query time-out.
// The view is the line through its CR and lives until the buffer changes.
[[nodiscard]] std::expected<std::string_view, DeviceError> next_cr_line(SerialPort& port, LineBuffer& buffer);

[[nodiscard]] DeviceError query_timeout();

}  // namespace detail

struct KestoV3Connection;

class KestoV3Device {
public:
    // Opens `port_name` with the system's serial ports.
    [[nodiscard]] static std::expected<KestoV3Connection, ConnectError> connect(std::string port_name,
                                                                                SerialBaudRate baud_rate);
    // The same with the port opened by `opener` (tests hand out in-memory ports or ptys).
    [[nodiscard]] static std::expected<KestoV3Connection, ConnectError> connect(std::string port_name,
                                                                                SerialBaudRate baud_rate,
                                                                                const PortOpener& opener);

    // Writes `query` (ending in CR) and awaits the line `parser` claims. Only the first complete
    // line is looked at per pass; each line the parser does not claim is removed and costs one
    // unit of `budget`. A parser error ends the wait and leaves its line in the buffer. A spent
    // budget, or reply_read_rounds() passes in a row without a complete line, fails with
    // KESTO_V3_QUERY_TIMEOUT_TEXT.
    template <class Parser>
    [[nodiscard]] static auto await_cr_reply(SerialPort& port, LineBuffer& buffer, std::string_view query,
                                             Parser&& parser, std::size_t budget)
        -> std::expected<typename std::invoke_result_t<Parser&, std::string_view>::value_type, DeviceError>;

    // Sends "l" and collects the eight transmitter-type lines, then reads the units, scale
    // direction and long-scale usage of every learned slot.
    [[nodiscard]] static std::expected<KestoV3TransmitterList, DeviceError> query_transmitters(SerialPort& port,
                                                                                             LineBuffer& buffer);

    KestoV3Device(KestoV3Device&&) noexcept = default;
    KestoV3Device& operator=(KestoV3Device&&) noexcept = default;
    KestoV3Device(const KestoV3Device&) = delete;
    KestoV3Device& operator=(const KestoV3Device&) = delete;
    ~KestoV3Device() = default;

    // One step: absent when a line was written, nothing was to be done, no complete line was
    // there or the line was dropped. A failed step leaves the device usable.
    [[nodiscard]] std::expected<std::optional<KestoV3Message>, DeviceError> poll();

    [[nodiscard]] const KestoV3Settings& settings() const { return settings_; }
    [[nodiscard]] const std::string& port_name() const { return link_.port_name(); }
    [[nodiscard]] SerialBaudRate baud_rate() const { return link_.baud_rate(); }
    [[nodiscard]] const std::string& firmware_version() const { return link_.firmware_version(); }
    // The connected receiver as a found port: kestoV3, port name, baud rate, firmware version.
    [[nodiscard]] messages::DevicePort device_port() const;

    [[nodiscard]] const KestoV3TransmitterTypes& transmitter_types() const { return transmitter_types_; }
    [[nodiscard]] KestoV3TransmitterAssociationMode association_mode() const { return association_mode_; }
    [[nodiscard]] std::size_t command_countdown() const { return command_countdown_; }
    [[nodiscard]] const CommandQueue& command_queue() const { return link_.command_queue(); }
    [[nodiscard]] const LineBuffer& line_buffer() const { return link_.line_buffer(); }

    // Writes the lines still queued, then closes the port. Also done by the destructor.
    void close() { link_.close(); }

    // Setters: store the value in the cached settings and queue its command line. The settings
    // commands check beforehand that a slot is below 8, a channel below 16 and a delimiter below
    // 128. A transmitter setter for a slot without a learned transmitter does nothing.
    void set_output_mode(KestoV3OutputMode mode);
    void set_delimiter_char(std::uint8_t delimiter);
    void set_echo_mode(KestoV3EchoMode mode);
    void set_record_marker_mode(KestoV3RecordMarkerMode mode);
    void set_terminator_char(KestoV3TerminatorChar terminator);
    void set_rf_channel_selection(std::uint8_t channel);
    void set_transmitter_units_reported(std::size_t slot, KestoV3UnitsReported units);
    void set_transmitter_scale_direction(std::size_t slot, KestoV3ScaleDirectionMode direction);
    void set_transmitter_long_scale_usage(std::size_t slot, KestoV3LongScaleUsageMode mode);

private:
    KestoV3Device(DeviceLink link, KestoV3TransmitterTypes transmitter_types, KestoV3Settings settings,
                  KestoV3TransmitterAssociationMode association_mode);

    [[nodiscard]] std::expected<void, DeviceError> write_on_idle_line();
    // The learned transmitter's record of `slot`, or null for an empty (or unknown) slot.
    [[nodiscard]] KestoV3TransmitterSettings* learned_transmitter(std::size_t slot);

    DeviceLink link_;
    KestoV3TransmitterTypes transmitter_types_{};
    std::size_t command_countdown_ = KESTO_V3_COMMAND_INTERVAL;
    KestoV3Settings settings_;
    KestoV3TransmitterAssociationMode association_mode_{};
};

// What a successful connect gives: the device and a copy of the settings it read.
struct KestoV3Connection {
    KestoV3Device device;
    KestoV3Settings settings;
};

template <class Parser>
auto KestoV3Device::await_cr_reply(SerialPort& port, LineBuffer& buffer, std::string_view query, Parser&& parser,
                                   std::size_t budget)
    -> std::expected<typename std::invoke_result_t<Parser&, std::string_view>::value_type, DeviceError> {
    if (auto sent = devices::detail::write_and_flush(port, query); !sent) {
        return std::unexpected(std::move(sent).error());
    }
    for (;;) {
        if (budget == 0) {
            return std::unexpected(detail::query_timeout());
        }
        auto line = detail::next_cr_line(port, buffer);
        if (!line) {
            return std::unexpected(std::move(line).error());
        }
        auto taken = devices::detail::take_reply_line(buffer, *line, parser);
        if (!taken) {
            return std::unexpected(std::move(taken).error());
        }
        if (*taken) {
            return std::move(**taken);
        }
        --budget;
    }
}

}  // namespace qorv_hardware::devices::kesto_v3
