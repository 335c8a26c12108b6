/*
 * Supplies the Dravik V3 record's exchanges for the shared device object: connect's queries and
 * the per-line hooks a poll calls. read_settings chains the device-wide rows, then every axis's
 * rows, then the status query, and the first failing step ends connect with its error. The poll
 * hooks do four jobs. They cut a glued echo off a line, name the lines to drop, tell a reading by
 * its field shape, and offer a reply to the parsers with the cached settings and last status
 * passed in.
 */
#include "models/dravik_v3/device.hpp"

#include <utility>
#include <vector>

#include "link/query.hpp"
#include "models/dravik_v3/parsers.hpp"
#include "models/dravik_v3/settings_table.hpp"
#include "models/model/read_table.hpp"
#include "protocol/connect_steps.hpp"
#include "protocol/reading_lines.hpp"
#include "protocol/reply_chain.hpp"

namespace qorv_hardware::devices::dravik_v3 {

// Connect and the poll must send the same status line; if the two strings differ, the build fails
// here.
static_assert(STATUS_QUERY == shared::STATUS_QUERY, "connect asks the status as the poll does");

namespace {

// A reading line is told by the shape of its fields, whatever the output settings say; the
// shapes in the order they are tried.
constexpr shared::ReadingShape READING_SHAPES[] = {
    {.fields = 2},
    {.fields = 3, .marked = true},
    {.fields = 3, .at_least = true, .unit = "MM"},
    {.fields = 4, .at_least = true, .marked = true, .unit = "MM"},
    {.fields = 3, .at_least = true, .unit = "IN"},
    {.fields = 4, .at_least = true, .marked = true, .unit = "IN"},
};

// Axis indices in readings are checked against the multiplexer's axis count, and the two error
// texts are the ones given for a bad index.
constexpr shared::ReadingAxisRule READING_AXES{DRAVIK_V3_AXIS_COUNT, error_text::INVALID_AXIS_INDEX_STRING,
                                               error_text::INVALID_AXIS_INDEX};

}  // namespace

std::expected<std::string, DeviceError> DravikV3Device::query_firmware_version(SerialPort& port, LineBuffer& buffer) {
    // The firmware reply must start with the banner "Dravik 3 " and end in LF.
    return devices::query_firmware_version(port, buffer, LF, DRAVIK_V3_FIRMWARE_BANNER);
}

std::expected<DravikV3AxisSettings, DeviceError> DravikV3Device::query_axis_settings(SerialPort& port,
                                                                                     LineBuffer& buffer,
                                                                                     std::size_t axis) {
    DravikV3AxisSettings axis_settings;
    // The steps object records a failed exchange. result() gives that failure or success, and on
    // success transform returns a copy of the filled axis_settings.
    shared::QuerySteps steps(shared::lf_exchange(port, buffer));
    steps.read_axis_rows(rows::AXIS_SETTINGS, axis, axis_settings);
    return transform(std::move(steps).result(), [&axis_settings] { return axis_settings; });
}

std::expected<model::Connected<DravikV3Protocol>, DeviceError> DravikV3Protocol::read_settings(SerialPort& port,
                                                                                               LineBuffer& buffer) {
    DravikV3Settings settings;
    shared::QuerySteps steps(shared::lf_exchange(port, buffer));
    // The device-wide rows are read before any axis.
    steps.read_rows(rows::DEVICE_SETTINGS, settings);
    return and_then(std::move(steps).result(), [&] {
        // The axes are read only after the device rows succeeded. read_each_axis calls
        // query_axis_settings once per axis index, and every exchange shares the same port and
        // buffer.
        return and_then(model::read_each_axis<decltype(settings.per_axis_settings)>(
                            [&](std::size_t axis) { return DravikV3Device::query_axis_settings(port, buffer, axis); }),
                        [&](const auto& axes) {
                            // The axes are stored only once all of them have been read.
                            settings.per_axis_settings = axes;
                            // A multiplexer that does not answer the status query does not connect.
                            return transform(
                                send_and_await_reply(port, buffer, STATUS_QUERY, LF, parse_axis_status_reply),
                                [&](DravikV3AxisStatus status) {
                                    // The status just read becomes the connection's first
                                    // last-known status.
                                    return model::Connected<DravikV3Protocol>{settings, status};
                                });
                        });
    });
}

std::span<const shared::EchoForm> DravikV3Protocol::dropped_lines() { return DROPPED_LINES; }

// An echoed "LM ", "DR " or "ES " line that the multiplexer glued to the front of its reply.
std::string_view DravikV3Protocol::strip_glued_echo(std::string_view from_first_non_blank) {
    // A line shorter than ECHO_STRIP_MIN_LENGTH is returned whole, even if it starts with an echo
    // prefix.
    if (from_first_non_blank.size() < ECHO_STRIP_MIN_LENGTH) return from_first_non_blank;
    for (const std::string_view prefix : ECHO_STRIP_PREFIXES) {
        // The first matching prefix wins, and every prefix cuts the same ECHO_STRIP_LENGTH bytes.
        if (from_first_non_blank.starts_with(prefix)) return from_first_non_blank.substr(ECHO_STRIP_LENGTH);
    }
    return from_first_non_blank;
}

std::optional<std::expected<DravikV3Message, DeviceError>> DravikV3Protocol::reading(std::string_view line,
                                                                                     const Settings& settings) {
    // Fields are split at the delimiter the cached settings name. Which shape they fit, not the
    // output mode, decides whether the line is a reading.
    const auto fields = split_by_serial_delimiter(line, settings.serial_delimiter_char);
    return shared::reading_by_shape<DravikV3Message>(fields, READING_SHAPES, READING_AXES);
}

shared::ClaimedReply<DravikV3Message> DravikV3Protocol::claimed_reply(std::string_view line, Settings& settings,
                                                                      State& status) {
    // The parsers in the order they are offered the line. Every parser's error is the poll's
    // result, the status parser's included.
    shared::ReplyChain<Message> chain(line);
    chain.offer(parse_axis_status_reply, [&](DravikV3AxisStatus reported) {
        // A status reply replaces the last known status before it becomes the message.
        status = reported;
        return Message{Message::AxisStatusUpdate{reported}};
    });
    // Device rows are offered before axis rows, and a matching reply's value is cached in the
    // settings passed in.
    model::offer_device_rows<CACHE>(chain, rows::DEVICE_SETTINGS, settings);
    model::offer_axis_rows<CACHE>(chain, rows::AXIS_SETTINGS, settings.per_axis_settings);
    return std::move(chain).claimed();
}

}  // namespace qorv_hardware::devices::dravik_v3
