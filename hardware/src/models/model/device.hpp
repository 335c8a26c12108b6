#pragma once

// The one device object of every model: a model is a protocol record (its constants and the few
// functions that read its lines), and this template is the connect, the poll, the found-port
// record and the close they share.
//
// connect() opens the port, identifies the device by its banner and lets the record read every
// setting by blocking query-and-reply exchanges; poll() is one step of the conversation
// afterwards (one read, then either at most one line written to an idle line, as the record's
// pacing says, or one received line turned into at most one message).
//
// Lines are ended and read with the settings the device has confirmed: a device changes a
// setting, then says so, and sends what follows under the new one. Under the confirmations cache
// policy these are the cached settings; under the setters policy the object keeps them apart
// (line_settings): connect's replies, then each confirmation the poll takes. A setter whose line
// has gone out unconfirmed for SETTER_CONFIRMATION_WAIT, with every line received since taken,
// is taken as confirmed, so that a lost confirmation does not leave lines read with the old
// setting. The object alone puts their reading end in force in the line buffer: after connect,
// and as soon as a line that changes it has been taken, so the bytes held behind it are ended
// again under the new end.
//
// The object has no threads or locks: its holder calls it one operation at a time. Closing
// (close() or destruction) first writes the lines still queued, in order, so a change queued just
// before a disconnect still reaches the device.
//
// What a record gives is the ProtocolRecord contract (model/protocol_record.hpp).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "link/baud_rate.hpp"
#include "link/device_link.hpp"
#include "link/errors.hpp"
#include "link/expected_chain.hpp"
#include "link/line_buffer.hpp"
#include "link/query.hpp"
#include "link/serial_port.hpp"
#include "models/model/messages.hpp"
#include "models/model/protocol_record.hpp"
#include "models/model/setting_rows.hpp"
#include "protocol/connect_steps.hpp"
#include "protocol/echo_rules.hpp"
#include "protocol/poll_step.hpp"

namespace qorv_hardware::devices::model {

// What the records of the Kesto V4 and the Dravik V3 state alike: lines end in CR or LF, replies
// in LF with the shared reply wait, the default pacing, printed read errors, confirmations update
// the cache, and no glued echo (a record may say otherwise).
struct LfRecord {
    static constexpr std::string_view LINE_ENDS = CR_OR_LF;
    static constexpr ReplyWait WAIT{LF, std::nullopt, {}};
    static constexpr shared::PacingRule PACING{};
    static constexpr shared::ReadErrors READ_ERRORS = shared::ReadErrors::Print;
    static constexpr CachePolicy CACHE = CachePolicy::Confirmations;

    [[nodiscard]] static std::string_view strip_glued_echo(std::string_view line) { return line; }
};

// How long a setter's line may go unconfirmed before the lines after it are read with its value
// (a receiver answers in tens of milliseconds).
inline constexpr std::chrono::seconds SETTER_CONFIRMATION_WAIT{2};

template <ProtocolRecord P>
class Device {
public:
    using Protocol = P;
    using Settings = typename P::Settings;
    using Message = typename P::Message;
    using State = typename P::State;

    // Opens `port_name` with `opener`, identifies the device and reads its settings. An open
    // failure is ConnectError::connection_failed, a failed firmware query is mapped by
    // ConnectError::from_firmware_query, any later failure is communication_failed.
    [[nodiscard]] static std::expected<Device, ConnectError> open(const std::string& port_name,
                                                                  SerialBaudRate baud_rate, const PortOpener& opener) {
        auto identified =
            shared::open_and_identify(port_name, baud_rate, opener, P::WAIT.terminator, P::BANNER, P::LINE_ENDS);
        if (!identified) return failure_of(std::move(identified));
        auto read = P::read_settings(*identified->port, identified->buffer);
        if (!read) return identified->failed(std::move(read).error());
        return Device(std::move(*identified).into_link(P::AXIS_COUNT), std::move(*read));
    }

    Device(Device&&) noexcept = default;
    Device& operator=(Device&&) noexcept = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device() = default;

    // One poll: absent when there is nothing to report. A failed poll leaves the device usable.
    [[nodiscard]] std::expected<std::optional<Message>, DeviceError> poll() {
        if constexpr (P::CACHE == CachePolicy::Setters) {
            // A confirmation may wait among the lines already received: only once they are all
            // taken does a setter's silence count.
            if (link_.is_open() && !line_waiting()) take_unconfirmed_setters(link_.port().now());
        }
        auto taken = shared::next_poll_line(link_, pacing_, P::status_query_allowed(state_), P::READ_ERRORS);
        if constexpr (P::CACHE == CachePolicy::Setters) {
            if (link_.is_open()) note_written_setters(link_.port().now());
        }
        auto result = shared::interpret_taken(std::move(taken),
                                              [this](const shared::PollLine& line) { return interpret_line(line); });
        if constexpr (P::CACHE == CachePolicy::Setters) {
            if (result && *result) note_confirmation(**result);
        }
        // A confirmation just taken ends what is held behind it under the new setting.
        put_line_settings_in_force();
        return result;
    }

    // Whether a complete line is already waiting for the next poll (its pass then needs no pause).
    [[nodiscard]] bool line_waiting() const { return link_.is_open() && shared::poll_line_waiting(link_); }

    // Copies of the cached settings are what the commands and the page read.
    [[nodiscard]] const Settings& settings() const { return settings_; }
    [[nodiscard]] std::uint64_t idle_poll_count() const { return pacing_.idle_poll_count(); }
    [[nodiscard]] const std::string& port_name() const { return link_.port_name(); }
    [[nodiscard]] SerialBaudRate baud_rate() const { return link_.baud_rate(); }
    [[nodiscard]] const std::string& firmware_version() const { return link_.firmware_version(); }
    // The connected device as a found port: its model, port name, baud rate, firmware version.
    [[nodiscard]] messages::DevicePort device_port() const {
        return messages::DevicePort{P::MODEL, port_name(), baud_rate(), firmware_version()};
    }
    [[nodiscard]] const CommandQueue& command_queue() const { return link_.command_queue(); }
    [[nodiscard]] const LineBuffer& line_buffer() const { return link_.line_buffer(); }

    // Writes the lines still queued, then closes the port. Also done by the destructor.
    void close() { link_.close(); }

    // The setter line of `Row`, a row of the record's settings table, ending as the record's
    // replies do: "<letters> <digit>" for a device-wide row.
    template <const auto& Row, class Value = RowValue<Row>>
    [[nodiscard]] static std::string setter_line(Value value) {
        static_assert(!is_axis_row<std::remove_cvref_t<decltype(Row)>>, "a per-axis row's line names its axis");
        return shared::setting_line(Row.setter, value, P::WAIT.terminator);
    }

    // "<letters> <axis + 1> <value>" for a per-axis row.
    template <const auto& Row, class Value = RowValue<Row>>
    [[nodiscard]] static std::string setter_line(std::size_t axis, Value value) {
        static_assert(is_axis_row<std::remove_cvref_t<decltype(Row)>>, "a device-wide row's line names no axis");
        return shared::setting_line(Row.setter, axis, value, P::WAIT.terminator);
    }

    // The setter of a device-wide row: its line onto the queue. Under the setters cache policy
    // the value is stored first.
    template <const auto& Row, class Value = RowValue<Row>>
    void set(Value value) {
        if constexpr (P::CACHE == CachePolicy::Setters) {
            settings_.*(Row.field) = value;
            queue_awaiting_confirmation<Row>(setter_line<Row, Value>(value));
        } else {
            queue(setter_line<Row, Value>(value));
        }
    }

    // The setter of a per-axis row. Under the setters cache policy an axis the record keeps no
    // settings for (an empty slot) gets neither the value nor a line.
    template <const auto& Row, class Value = RowValue<Row>>
    void set(std::size_t axis, Value value) {
        if constexpr (P::CACHE == CachePolicy::Setters) {
            auto* cached = P::cached_axis(settings_, axis);
            if (cached == nullptr) return;
            (*cached).*(Row.field) = value;
        }
        queue(setter_line<Row, Value>(axis, value));
    }

protected:
    Device(DeviceLink link, Connected<P> read)
        : link_(std::move(link)), settings_(std::move(read.settings)), state_(std::move(read.state)) {
        if constexpr (P::CACHE == CachePolicy::Setters) confirmed_ = settings_;
        // What connect left held is read with the settings connect read.
        put_line_settings_in_force();
    }

    // What every setter does: one command line onto the queue.
    void queue(std::string line) { link_.command_queue().push(std::move(line)); }

    // Under the setters policy: the line of a device-wide row's setter, whose value (already in
    // the cache) the lines are read with once the device confirms it, or once it has gone
    // unconfirmed for SETTER_CONFIRMATION_WAIT after its line went out.
    template <const auto& Row>
    void queue_awaiting_confirmation(std::string line) {
        static_assert(P::CACHE == CachePolicy::Setters,
                      "under the confirmations policy the cache is what lines are read with");
        using Confirms = typename std::remove_cvref_t<decltype(Row)>::Message;
        awaited_.push_back(AwaitedSetter{
            .line = link_.command_queue().pushed_total(),
            .written = std::nullopt,
            .value = settings_,
            .take = [](const Settings& from, Settings& to) { to.*(Row.field) = from.*(Row.field); },
            .confirmed_by = [](const Message& message) { return std::holds_alternative<Confirms>(message.value); },
        });
        queue(std::move(line));
    }

    DeviceLink link_;
    Settings settings_;
    State state_;
    shared::PollPacing pacing_{P::PACING};

private:
    // A setter's line on its way: its number among the lines pushed, when it went out, the cache
    // as the setter left it, how its value is taken into the line settings, and which message
    // confirms it.
    struct AwaitedSetter {
        std::uint64_t line;
        std::optional<SerialPort::Clock::time_point> written;
        Settings value;
        void (*take)(const Settings& from, Settings& to);
        bool (*confirmed_by)(const Message& message);
    };

    // The settings lines are ended and read with.
    [[nodiscard]] const Settings& line_settings() const {
        if constexpr (P::CACHE == CachePolicy::Setters) return confirmed_;
        return settings_;
    }
    [[nodiscard]] Settings& line_settings() {
        if constexpr (P::CACHE == CachePolicy::Setters) return confirmed_;
        return settings_;
    }

    // The line buffer ends lines under the reading end of the line settings (costs nothing while
    // it is the one in force).
    void put_line_settings_in_force() {
        if (link_.is_open()) link_.line_buffer().set_reading_end(P::reading_end(line_settings()));
    }

    // The setter lines the last poll wrote start their wait at `now`.
    void note_written_setters(SerialPort::Clock::time_point now) {
        const std::uint64_t taken = link_.command_queue().taken_total();
        for (AwaitedSetter& setter : awaited_) {
            if (setter.line >= taken) break;
            if (!setter.written) setter.written = now;
        }
    }

    // A confirmation answers the oldest setter of its setting that has gone out (its value is
    // already in the line settings: the reply parser stored it there).
    void note_confirmation(const Message& message) {
        for (auto it = awaited_.begin(); it != awaited_.end() && it->written; ++it) {
            if (it->confirmed_by(message)) {
                awaited_.erase(it);
                return;
            }
        }
    }

    // Setters unconfirmed for the whole wait are taken as confirmed.
    void take_unconfirmed_setters(SerialPort::Clock::time_point now) {
        bool taken = false;
        while (!awaited_.empty() && awaited_.front().written &&
               now - *awaited_.front().written >= SETTER_CONFIRMATION_WAIT) {
            awaited_.front().take(awaited_.front().value, confirmed_);
            awaited_.pop_front();
            taken = true;
        }
        if (taken) put_line_settings_in_force();
    }

    // Under the setters policy, the settings the device has confirmed (the cache is the line
    // settings under the other).
    [[no_unique_address]] std::conditional_t<P::CACHE == CachePolicy::Setters, Settings, std::monostate> confirmed_;
    std::deque<AwaitedSetter> awaited_;

    // A line is read with the settings it was sent under: those confirmed before it.
    [[nodiscard]] std::expected<std::optional<Message>, DeviceError> interpret_line(const shared::PollLine& line) {
        std::string_view from_first = trim_start_blanks(line.text);
        if (from_first.empty()) return std::nullopt;
        from_first = P::strip_glued_echo(from_first);
        if (trim_blanks(from_first).empty()) return std::nullopt;
        if (shared::is_dropped_line(from_first, P::dropped_lines())) return std::nullopt;
        return shared::reading_or_reply<Message>(
            trim_end_blanks(from_first), line.reading_end,
            [this](std::string_view reading_line) { return P::reading(reading_line, line_settings()); },
            [this](std::string_view trimmed) { return P::claimed_reply(trimmed, line_settings(), state_); });
    }
};

// What a successful connect gives of most models: the device and a copy of the settings it read.
// A model whose connect also gives a copy of other things it read has a connection type of its
// own with the same `of`.
template <class Self>
struct Connection {
    Self device;
    typename Self::Settings settings;

    [[nodiscard]] static Connection of(Self device) {
        auto settings = device.settings();
        return Connection{std::move(device), std::move(settings)};
    }
};

// The base of a model's device class `Self` over its record `P`: Device<P> and the one connect,
// which opens through Device<P>::open and gives ConnectionType::of(device). `Self` inherits the
// constructor (using DeviceClass::DeviceClass), which only this connect can call.
template <class Self, ProtocolRecord P, class ConnectionType = Connection<Self>>
class DeviceClass : public Device<P> {
public:
    // Opens `port_name` with the system's serial ports.
    [[nodiscard]] static std::expected<ConnectionType, ConnectError> connect(std::string port_name,
                                                                             SerialBaudRate baud_rate) {
        return connect(std::move(port_name), baud_rate, system_port_opener());
    }

    // The same with the port opened by `opener` (tests hand out in-memory ports or ptys).
    [[nodiscard]] static std::expected<ConnectionType, ConnectError> connect(std::string port_name,
                                                                             SerialBaudRate baud_rate,
                                                                             const PortOpener& opener) {
        return transform(Device<P>::open(port_name, baud_rate, opener),
                         [](Device<P> opened) { return ConnectionType::of(Self(std::move(opened))); });
    }

private:
    friend Self;
    explicit DeviceClass(Device<P> opened) : Device<P>(std::move(opened)) {}
};

}  // namespace qorv_hardware::devices::model
