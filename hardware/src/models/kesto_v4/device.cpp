/*
 * Implements the Kesto V4 receiver's connect reads and how it handles lines while polling.
 * read_settings asks the device-wide rows, then each axis's rows and three keyboard delimiters,
 * then the axis status, and stops at the first failure. While polling, reading splits a reading
 * line by the cached delimiter, output mode and record marker, and scales the value to metres.
 * claimed_reply offers the line to the status parser first, then to the device rows, the axis rows
 * and the keyboard delimiter parser, and updates the cached settings from whichever one claims it.
 */
#include "models/kesto_v4/device.hpp"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "link/query.hpp"
#include "models/kesto_v4/parsers.hpp"
#include "models/kesto_v4/setters.hpp"
#include "models/kesto_v4/settings_table.hpp"
#include "models/model/read_table.hpp"
#include "protocol/connect_steps.hpp"
#include "protocol/reading_lines.hpp"
#include "protocol/reply_chain.hpp"

namespace qorv_hardware::devices::kesto_v4 {

static_assert(STATUS_QUERY == shared::STATUS_QUERY, "connect asks the status as the poll does");

namespace {

// Reading rules: the fields of a reading line by the serial output mode and record marker.
struct ReadingFields {
    std::string_view value;
    std::string_view axis;
    std::optional<std::string_view> units;  // absent: millimetres
};

// Only the PositionTx and PositionUnitsTx output modes yield a reading; any other mode or field
// count returns nullopt. For example, with the marker enabled, PositionUnitsTx and the fields "M",
// "12.5", "MM", "3", the value is "12.5", the units "MM" and the axis "3".
std::optional<ReadingFields> reading_fields(std::string_view line, const KestoV4Settings& settings) {
    std::vector<std::string_view> fields = split_by_serial_delimiter(line, settings.serial_delimiter_char);
    std::size_t first = 0;
    if (settings.serial_record_marker == KestoV4SerialRecordMarkerMode::Enabled) first = 1;
    // The field count after an enabled record marker, whose field is skipped.
    const std::size_t count = fields.size() - first;
    if (settings.serial_output_mode == KestoV4SerialOutputMode::PositionTx && count == 2) {
        return ReadingFields{fields[first], fields[first + 1], std::nullopt};
    }
    if (settings.serial_output_mode == KestoV4SerialOutputMode::PositionUnitsTx && count == 3) {
        // In this mode the units field sits between the value and the axis.
        return ReadingFields{fields[first], fields[first + 2], fields[first + 1]};
    }
    return std::nullopt;
}

constexpr shared::ReadingAxisRule READING_AXES{AXIS_COUNT, "Invalid axis index string", "Invalid axis index"};

std::expected<KestoV4Message, DeviceError> reading_message(const ReadingFields& fields) {
    // The axis and the value are checked before the unit.
    auto reading = shared::axis_reading({fields.value, fields.axis, 1.0}, READING_AXES);
    if (!reading) return failure_of(std::move(reading));
    // With no units field, as in PositionTx, the value is taken as millimetres.
    double factor = shared::MILLIMETRE_IN_METRES;
    if (fields.units) {
        if (*fields.units == "IN") {
            factor = shared::INCH_IN_METRES;
        } else if (*fields.units != "MM") {
            return std::unexpected(DeviceError::parse("Invalid units in position message."));
        }
    }
    // "IN" and "MM" are the only units accepted; the value is multiplied by that unit's factor in
    // metres.
    reading->position *= factor;
    return KestoV4Message{*reading};
}

}  // namespace

std::string keyboard_delimiter_query(std::size_t axis, std::size_t delimiter_index) {
    // The same number the setter sends for the index.
    return "kd " + std::to_string(axis + 1) + ' ' + keyboard_delimiter_number(delimiter_index) + '\n';
}

std::expected<std::string, DeviceError> KestoV4Device::query_firmware_version(SerialPort& port, LineBuffer& buffer) {
    return devices::query_firmware_version(port, buffer, LF, KESTO_FIRMWARE_BANNER);
}

std::expected<KestoV4AxisSettings, DeviceError> KestoV4Device::query_axis_settings(SerialPort& port, LineBuffer& buffer,
                                                                                   std::size_t axis) {
    KestoV4AxisSettings axis_settings;
    shared::QuerySteps steps(shared::lf_exchange(port, buffer));
    // Once a step has failed, QuerySteps records that failure, and the delimiter loop below stops
    // on it.
    steps.read_axis_rows(rows::AXIS_SETTINGS, axis, axis_settings);
    // The three keyboard delimiters come after the rows.
    for (std::size_t index = 0; index < KEYBOARD_DELIMITER_COUNT && !steps.failed(); ++index) {
        KeyboardDelimiterReply reply;
        steps.read(keyboard_delimiter_query(axis, index), parse_keyboard_delimiter_reply, reply);
        // A delimiter is stored only from a reply that parsed, so a failure leaves the default in
        // place.
        if (!steps.failed()) axis_settings.keyboard_delimiters[index] = reply.delimiter;
    }
    // The result is either the first step's error or the filled axis settings.
    return transform(std::move(steps).result(), [&axis_settings] { return axis_settings; });
}

std::expected<std::array<KestoV4AxisSettings, KESTO_V4_AXIS_COUNT>, DeviceError> KestoV4Device::query_all_axis_settings(
    SerialPort& port, LineBuffer& buffer) {
    return model::read_each_axis<std::array<KestoV4AxisSettings, KESTO_V4_AXIS_COUNT>>(
        [&](std::size_t axis) { return query_axis_settings(port, buffer, axis); });
}

std::expected<model::Connected<KestoV4Protocol>, DeviceError> KestoV4Protocol::read_settings(SerialPort& port,
                                                                                             LineBuffer& buffer) {
    KestoV4Settings settings;
    shared::QuerySteps steps(shared::lf_exchange(port, buffer));
    steps.read_rows(rows::DEVICE_SETTINGS, settings);
    // The axes are asked only after every device-wide row has been read.
    return and_then(std::move(steps).result(), [&]() -> std::expected<model::Connected<KestoV4Protocol>, DeviceError> {
        auto axes = KestoV4Device::query_all_axis_settings(port, buffer);
        if (!axes) return failure_of(std::move(axes));
        settings.per_axis_settings = *axes;
        // A receiver that does not answer the status query still connects, without a status.
        auto status = send_and_await_reply(port, buffer, STATUS_QUERY, LF, parse_axis_status_reply);
        // Only a timeout is tolerated. An empty State then keeps status_query_allowed false, so
        // the poll never sends the status query to this receiver.
        if (!status && !status.error().is_timeout()) return failure_of(std::move(status));
        return model::Connected<KestoV4Protocol>{settings, status ? State{*status} : State{}};
    });
}

std::span<const shared::EchoForm> KestoV4Protocol::dropped_lines() { return DROPPED_LINES; }

std::optional<std::expected<KestoV4Message, DeviceError>> KestoV4Protocol::reading(std::string_view line,
                                                                                   const Settings& settings) {
    const auto fields = reading_fields(line, settings);
    if (!fields) return std::nullopt;
    return reading_message(*fields);
}

shared::ClaimedReply<KestoV4Message> KestoV4Protocol::claimed_reply(std::string_view line, Settings& settings,
                                                                    State& last_status) {
    // A status line that does not parse is dropped: no message, status unchanged.
    if (auto status = parse_axis_status_reply(line); !status.is_not_this_reply()) {
        // A line the status parser claims but cannot parse yields no message and leaves
        // last_status unchanged.
        if (status.has_error()) return shared::PollResult<Message>{std::nullopt};
        last_status = status.value();
        return shared::PollResult<Message>{Message{Message::AxisStatusUpdated{status.value()}}};
    }

    // The parsers in the order they are offered the line.
    shared::ReplyChain<Message> chain(line);
    // The device rows come before the axis rows, and the keyboard delimiter parser comes last. The
    // first parser that claims the line decides the message.
    model::offer_device_rows<CACHE>(chain, rows::DEVICE_SETTINGS, settings);
    model::offer_axis_rows<CACHE>(chain, rows::AXIS_SETTINGS, settings.per_axis_settings);
    chain.offer(parse_keyboard_delimiter_reply, [&](KeyboardDelimiterReply reply) {
        auto& delimiters = settings.per_axis_settings[reply.axis].keyboard_delimiters;
        // A reply confirms one delimiter, yet the message carries the axis's full array of three,
        // with this one updated.
        delimiters[reply.delimiter_index] = reply.delimiter;
        return shared::axis_message<Message>(reply.axis, KestoV4AxisMessage::KeyboardDelimitersSet{delimiters});
    });
    return std::move(chain).claimed();
}

}  // namespace qorv_hardware::devices::kesto_v4
