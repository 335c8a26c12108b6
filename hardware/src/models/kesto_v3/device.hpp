#pragma once

// The connected Kesto V3 wireless receiver (8 transmitter slots): the shared device object
// (devices/model/device.hpp) over the receiver's protocol record. connect() reads every
// device-wide setting, the list of learned transmitters with each one's settings and the learning
// mode. The setters store the new value in the cached settings at once and queue its command line
// for poll to write; replies never change the cache. Its lines are read with the settings the
// receiver has confirmed (model/device.hpp).
//
// The receiver ends its lines with CR only; queries and setting lines end in CR, the reading
// requests queued at connect ("r 1" .. "r 8") in LF.
//

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "link/baud_rate.hpp"
#include "link/device_link.hpp"
#include "link/errors.hpp"
#include "link/line_buffer.hpp"
#include "link/query.hpp"
#include "link/serial_port.hpp"
#include "models/kesto_v3/settings_table.hpp"
#include "models/kesto_v3/types.hpp"
#include "models/model/device.hpp"
#include "models/model/messages.hpp"
#include "protocol/echo_rules.hpp"
#include "protocol/poll_step.hpp"
#include "protocol/reply_chain.hpp"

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
// The receiver's idle schedule: a queued line on every sixth idle poll, the count starting again
// after each turn; no status query.
inline constexpr shared::PacingRule KESTO_V3_PACING{
    .queued_every = KESTO_V3_COMMAND_INTERVAL + 1, .status_every = 0, .restart_after_turn = true};

// How its exchanges wait: CR-ended replies, a budget of lines, its own time-out text.
inline constexpr ReplyWait KESTO_V3_REPLY_WAIT{CR, KESTO_V3_CONNECT_LINE_BUDGET, KESTO_V3_QUERY_TIMEOUT_TEXT};
inline constexpr ReplyWait KESTO_V3_LIST_WAIT{CR, KESTO_V3_TRANSMITTER_LIST_BUDGET, KESTO_V3_QUERY_TIMEOUT_TEXT};

using KestoV3TransmitterTypes = std::array<KestoV3Transmitter, KESTO_V3_TRANSMITTER_COUNT>;

// The kinds of transmitter learned in each slot and the settings of each learned one.
struct KestoV3TransmitterList {
    KestoV3TransmitterTypes types{};
    KestoV3Transmitters settings{};
};

// What the poll keeps besides the settings: the kind learned in each slot and the learning mode.
struct KestoV3State {
    KestoV3TransmitterTypes transmitter_types{};
    KestoV3TransmitterAssociationMode association_mode{};
};

// The items of a reading line in each output mode (the record marker adds one): where the
// delimiter is the reading terminator's byte, the reading ends at that many of them.
inline constexpr std::pair<KestoV3OutputMode, std::size_t> KESTO_V3_READING_ITEMS[] = {
    {KestoV3OutputMode::Position, 1},
    {KestoV3OutputMode::PositionUnits, 2},
    {KestoV3OutputMode::PositionTx, 2},
    {KestoV3OutputMode::PositionUnitsTx, 3},
    {KestoV3OutputMode::PositionUnitsTxSignal, 4},
};

// The receiver as a record of the shared device object.
struct KestoV3Protocol {
    using Settings = KestoV3Settings;
    using Message = KestoV3Message;
    using State = KestoV3State;

    static constexpr messages::DeviceModel MODEL = messages::DeviceModel::KestoV3;
    static constexpr std::string_view BANNER = KESTO_FIRMWARE_BANNER;
    static constexpr std::string_view LINE_ENDS = CR_ONLY;
    static constexpr ReplyWait WAIT = KESTO_V3_REPLY_WAIT;
    static constexpr std::size_t AXIS_COUNT = KESTO_V3_TRANSMITTER_COUNT;
    static constexpr shared::PacingRule PACING = KESTO_V3_PACING;
    static constexpr shared::ReadErrors READ_ERRORS = shared::ReadErrors::Quiet;
    static constexpr model::CachePolicy CACHE = model::CachePolicy::Setters;
    // Terminator settings whose readings end in a byte of their own, not a line end.
    static constexpr shared::ReadingEndByte<KestoV3TerminatorChar> READING_END_BYTES[] = {
        {KestoV3TerminatorChar::Semicolon, ';'}, {KestoV3TerminatorChar::Asterisk, '*'}};

    // The device-wide settings, the transmitter list with each learned one's settings, then the
    // learning mode.
    [[nodiscard]] static std::expected<model::Connected<KestoV3Protocol>, DeviceError> read_settings(
        SerialPort& port, LineBuffer& buffer);
    // Sends "l" and collects the eight transmitter-type lines, then reads the units, scale
    // direction and long-scale usage of every learned slot.
    [[nodiscard]] static std::expected<KestoV3TransmitterList, DeviceError> query_transmitters(SerialPort& port,
                                                                                               LineBuffer& buffer);
    [[nodiscard]] static bool status_query_allowed(const State&) { return false; }
    [[nodiscard]] static std::span<const shared::EchoForm> dropped_lines();
    [[nodiscard]] static std::string_view strip_glued_echo(std::string_view line) { return line; }
    // The reading end byte; with the delimiter set to that same byte, the reading ends at the
    // last of its items (KESTO_V3_READING_ITEMS).
    [[nodiscard]] static ReadingEnd reading_end(const Settings& settings);
    // A reading is tested first, split at the delimiter in force (the output mode is not
    // consulted).
    [[nodiscard]] static std::optional<std::expected<Message, DeviceError>> reading(std::string_view line,
                                                                                    const Settings& settings);
    // Replies never change the cache (the setters store what they queue); a device-wide setting's
    // reply stores its value in `confirmed`, the settings the receiver's lines are read with.
    [[nodiscard]] static shared::ClaimedReply<Message> claimed_reply(std::string_view line, Settings& confirmed,
                                                                     State& state);
    // The learned transmitter's record of `slot`, or null for an empty (or unknown) slot.
    [[nodiscard]] static KestoV3TransmitterSettings* cached_axis(Settings& settings, std::size_t slot);
};
static_assert(model::ModelRecord<KestoV3Protocol>);

class KestoV3Device : public model::DeviceClass<KestoV3Device, KestoV3Protocol> {
public:
    using DeviceClass::DeviceClass;

    // The writer of its settings as a JSON value (DeviceSettings writes them through it).
    static constexpr auto write_settings_value = &write_kesto_v3_settings_value;

    [[nodiscard]] static std::expected<KestoV3TransmitterList, DeviceError> query_transmitters(SerialPort& port,
                                                                                               LineBuffer& buffer) {
        return KestoV3Protocol::query_transmitters(port, buffer);
    }

    // One connect-time exchange: the query line, then CR-ended lines until `parser` claims one;
    // after `budget` lines it does not claim, the "Timeout waiting for response" error.
    template <class Parser>
    [[nodiscard]] static auto await_cr_reply(SerialPort& port, LineBuffer& buffer, std::string_view query,
                                             Parser&& parser, std::size_t budget) {
        return send_and_await_reply(port, buffer, query, ReplyWait{CR, budget, KESTO_V3_QUERY_TIMEOUT_TEXT},
                                    std::forward<Parser>(parser));
    }

    [[nodiscard]] const KestoV3TransmitterTypes& transmitter_types() const { return state_.transmitter_types; }
    [[nodiscard]] KestoV3TransmitterAssociationMode association_mode() const { return state_.association_mode; }
    [[nodiscard]] std::size_t command_countdown() const { return pacing_.polls_before_turn(); }

    // Setters: each stores the new value in the cached settings and queues its line. A settings
    // row's setter is one line over its row's set<row> (model::Device); the output mode and the
    // terminator go out through their line builders (setters.hpp), the delimiter and the channel
    // in a form of their own. The settings commands check beforehand that a slot is below 8, a
    // channel below 16 and a delimiter below 128. A transmitter setter for a slot without a
    // learned transmitter does nothing.
    void set_output_mode(KestoV3OutputMode mode);
    void set_delimiter_char(std::uint8_t delimiter);
    void set_echo_mode(KestoV3EchoMode mode) { set<rows::ECHO>(mode); }
    void set_record_marker_mode(KestoV3RecordMarkerMode mode) { set<rows::RECORD_MARKER>(mode); }
    void set_terminator_char(KestoV3TerminatorChar terminator);
    void set_rf_channel_selection(std::uint8_t channel);
    void set_transmitter_units_reported(std::size_t slot, KestoV3UnitsReported units) {
        set<rows::UNITS_REPORTED>(slot, units);
    }
    void set_transmitter_scale_direction(std::size_t slot, KestoV3ScaleDirectionMode direction) {
        set<rows::SCALE_DIRECTION>(slot, direction);
    }
    void set_transmitter_long_scale_usage(std::size_t slot, KestoV3LongScaleUsageMode usage) {
        set<rows::LONG_SCALE>(slot, usage);
    }
};

using KestoV3Connection = model::Connection<KestoV3Device>;

}  // namespace qorv_hardware::devices::kesto_v3
