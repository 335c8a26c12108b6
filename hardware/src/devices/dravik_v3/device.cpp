/*
 * Implements the Dravik V3 multiplexer's connect sequence and the per-line interpretation behind
 * poll. connect opens and identifies the port. It then runs the DEVICE_QUERIES table, each axis's
 * AXIS_QUERIES table and the status query over one port and line buffer, and any failed step ends
 * connect through identified->failed. Only after all of these succeed is the port turned into a
 * DeviceLink and moved into the device. poll takes at most one line through next_poll_line and
 * pacing_ and gives it to interpret_line, which drops blank, glued-echo and echo lines, then hands
 * the rest to shared::reading_or_reply with a reading parser and claimed_reply. Confirmed replies
 * write into settings_ and last_axis_status_ in place, and later lines are split and terminated by
 * those cached values.
 */
#include "devices/dravik_v3/device.hpp"

#include <utility>
#include <vector>

#include "devices/dravik_v3/parsers.hpp"
#include "devices/query.hpp"
#include "devices/shared/connect_steps.hpp"
#include "devices/shared/reading_lines.hpp"
#include "devices/shared/reply_chain.hpp"

namespace qorv_hardware::devices::dravik_v3 {

namespace {

// An echoed "LM ", "DR " or "ES " line that the multiplexer glued to the front of its reply.
std::string_view strip_glued_echo(std::string_view from_first_non_blank) {
    // A line shorter than ECHO_STRIP_MIN_LENGTH is returned whole, so a short line that happens to
    // start with a prefix is never cut.
    if (from_first_non_blank.size() < ECHO_STRIP_MIN_LENGTH) return from_first_non_blank;
    for (const std::string_view prefix : ECHO_STRIP_PREFIXES) {
        // Cuts ECHO_STRIP_LENGTH characters rather than the matched prefix's own length, and the
        // first prefix that matches wins.
        if (from_first_non_blank.starts_with(prefix)) return from_first_non_blank.substr(ECHO_STRIP_LENGTH);
    }
    // No prefix matched: the text comes back unchanged, with the leading blanks the caller already
    // removed still gone.
    return from_first_non_blank;
}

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

// What connect asks, in this order: the device-wide settings, then these of each axis.
constexpr auto DEVICE_QUERIES = std::tuple{
    shared::device_query("e\n", parse_serial_echo_reply, &DravikV3Settings::serial_echo),
    shared::device_query("o\n", parse_serial_output_mode_reply, &DravikV3Settings::serial_output_mode),
    shared::device_query("d\n", parse_serial_delimiter_reply, &DravikV3Settings::serial_delimiter_char),
    shared::device_query("m\n", parse_serial_record_marker_reply, &DravikV3Settings::serial_record_marker),
    shared::device_query("t\n", parse_serial_terminator_reply, &DravikV3Settings::serial_terminator_char),
};
// The order of this tuple is the order of the exchanges for one axis; each entry pairs a command
// stem with its parser and the DravikV3AxisSettings member the reply fills.
constexpr auto AXIS_QUERIES = std::tuple{
    shared::axis_query("u", parse_units_reported_reply, &DravikV3AxisSettings::units_reported),
    shared::axis_query("s", parse_scale_direction_reply, &DravikV3AxisSettings::scale_direction),
    shared::axis_query("g", parse_long_scale_usage_reply, &DravikV3AxisSettings::long_scale_mode),
    shared::axis_query("lm", parse_linear_multiplier_reply, &DravikV3AxisSettings::linear_multiplier),
    shared::axis_query("dr", parse_display_resolution_reply, &DravikV3AxisSettings::display_resolution),
    shared::axis_query("es", parse_encoder_sensitivity_reply, &DravikV3AxisSettings::encoder_sensitivity_mode),
};

// The axis-count bound and the two invalid-axis-index error texts that shared::reading_by_shape
// applies to a reading's axis field.
constexpr shared::ReadingAxisRule READING_AXES{DRAVIK_V3_AXIS_COUNT, error_text::INVALID_AXIS_INDEX_STRING,
                                               error_text::INVALID_AXIS_INDEX};

}  // namespace

// Private, so only connect builds a device, and it does so after every query succeeded; settings_
// and last_axis_status_ therefore start from what the multiplexer reported.
DravikV3Device::DravikV3Device(DeviceLink link, DravikV3Settings settings, DravikV3AxisStatus last_axis_status)
    : link_(std::move(link)), settings_(settings), last_axis_status_(last_axis_status) {}

// Uses LF line endings and expects the DRAVIK_V3_FIRMWARE_BANNER; the shared helper does the
// exchange.
std::expected<std::string, DeviceError> DravikV3Device::query_firmware_version(SerialPort& port, LineBuffer& buffer) {
    return devices::query_firmware_version(port, buffer, LF, DRAVIK_V3_FIRMWARE_BANNER);
}

std::expected<DravikV3AxisSettings, DeviceError> DravikV3Device::query_axis_settings(SerialPort& port,
                                                                                    LineBuffer& buffer,
                                                                                    std::size_t axis) {
    // Values are stored by the query's position; the axis a reply names is not compared.
    DravikV3AxisSettings axis_settings;
    // lf_exchange binds each step to this port and buffer with LF endings, and the steps' outcome
    // is checked once at the end.
    shared::QuerySteps steps(shared::lf_exchange(port, buffer));
    steps.read_axis_rows(AXIS_QUERIES, axis, axis_settings);
    // result() consumes the steps, hence the move; on error the partly filled axis_settings is
    // discarded.
    if (auto done = std::move(steps).result(); !done) return std::unexpected(std::move(done).error());
    return axis_settings;
}

std::expected<DravikV3Connection, ConnectError> DravikV3Device::connect(std::string port_name,
                                                                        SerialBaudRate baud_rate) {
    // Delegates with the system opener, so the whole sequence lives in the three-argument form
    // that tests also use.
    return connect(std::move(port_name), baud_rate, system_port_opener());
}

std::expected<DravikV3Connection, ConnectError> DravikV3Device::connect(std::string port_name,
                                                                        SerialBaudRate baud_rate,
                                                                        const PortOpener& opener) {
    // Opens the port at baud_rate and checks the firmware banner; if that fails, no setting is
    // queried.
    auto identified =
        shared::open_and_identify(port_name, baud_rate, opener, LF, DRAVIK_V3_FIRMWARE_BANNER);
    if (!identified) return std::unexpected(std::move(identified).error());
    // port and buffer refer into identified, which stays alive through every exchange below and is
    // consumed only by into_link.
    SerialPort& port = *identified->port;
    LineBuffer& buffer = identified->buffer;
    // Each later DeviceError goes through identified->failed, which gives the ConnectError this
    // function returns.
    const auto failed = [&](DeviceError error) { return identified->failed(std::move(error)); };

    DravikV3Settings settings;
    shared::QuerySteps steps(shared::lf_exchange(port, buffer));
    // Fills the device-wide fields in DEVICE_QUERIES order; per_axis_settings is filled separately
    // next.
    steps.read_rows(DEVICE_QUERIES, settings);
    if (auto done = std::move(steps).result(); !done) return failed(std::move(done).error());

    // Runs query_axis_settings for each of the DRAVIK_V3_AXIS_COUNT axes over the same port and
    // buffer; on success the returned array replaces per_axis_settings as a whole.
    auto axes = shared::query_each_axis<DRAVIK_V3_AXIS_COUNT>(
        [&](std::size_t axis) { return query_axis_settings(port, buffer, axis); });
    if (!axes) return failed(std::move(axes).error());
    settings.per_axis_settings = *axes;

    // Unlike the receiver, a multiplexer that does not answer the status query does not connect.
    auto status = send_and_await_reply(port, buffer, shared::STATUS_QUERY, LF, parse_axis_status_reply);
    // A failed status exchange ends connect here, even though every setting was already read.
    if (!status) return failed(std::move(status).error());

    // into_link consumes identified, so port and buffer must not be touched after this line; the
    // device receives the settings and status just read.
    DravikV3Device device(std::move(*identified).into_link(DRAVIK_V3_AXIS_COUNT), settings, *status);
    // The connection holds its own copy of settings beside the one the device caches, so the two
    // can differ once replies change the device's.
    return DravikV3Connection{std::move(device), settings};
}

messages::DevicePort DravikV3Device::device_port() const {
    // Built from the link's current values on each call.
    return messages::DevicePort{messages::DeviceModel::DravikV3, port_name(), baud_rate(), firmware_version()};
}

std::expected<std::optional<DravikV3Message>, DeviceError> DravikV3Device::poll() {
    // pacing_ counts idle polls and, together with STATUS_QUERY_ALWAYS, steers what next_poll_line
    // does when no line is complete; interpret_taken passes only a taken line to interpret_line.
    return shared::interpret_taken(shared::next_poll_line(link_, pacing_, STATUS_QUERY_ALWAYS),
                                   [this](std::string_view line) { return interpret_line(line); });
}

std::expected<std::optional<DravikV3Message>, DeviceError> DravikV3Device::interpret_line(std::string_view line) {
    // Leading blanks go first so that the echo prefixes can match at the start of the text.
    std::string_view from_first = trim_start_blanks(line);
    if (from_first.empty()) return std::nullopt;
    from_first = strip_glued_echo(from_first);
    // A line that was only a glued echo leaves blanks or nothing and yields no message.
    if (trim_blanks(from_first).empty()) return std::nullopt;
    // Lines matching ECHOES yield no message and never reach the reading or reply parsers.
    if (shared::is_dropped_line(from_first, ECHOES)) return std::nullopt;

    // Trailing blanks are cut, and the terminator is the cached setting passed as a byte, so a
    // terminator change confirmed earlier applies to every later line.
    return shared::reading_or_reply<DravikV3Message>(
        trim_end_blanks(from_first), static_cast<std::uint8_t>(settings_.serial_terminator_char),
        [this](std::string_view reading_line) {
            // Splits by the delimiter cached at this moment, so a confirmed delimiter change takes
            // effect from the next line.
            const auto fields = split_by_serial_delimiter(reading_line, settings_.serial_delimiter_char);
            // The fields must fit one of READING_SHAPES, and the axis they name is checked against
            // READING_AXES.
            return shared::reading_by_shape<DravikV3Message>(fields, READING_SHAPES, READING_AXES);
        },
        [this](std::string_view trimmed) { return claimed_reply(trimmed); });
}

// Offers the trimmed line to each reply parser through a ReplyChain; a parser that accepts it
// stores the value in the cached settings and produces the matching message.
shared::ClaimedReply<DravikV3Message> DravikV3Device::claimed_reply(std::string_view line) {
    using Message = DravikV3Message;
    using AxisMsg = DravikV3AxisMessage;
    using Axis = DravikV3AxisSettings;

    // The parsers in the order they are offered the line. Every parser's error is the poll's
    // result, the status parser's included.
    shared::ReplyChain<Message> chain(line);
    // A reference into settings_, so axis replies update the cached per-axis array in place.
    auto& axes = settings_.per_axis_settings;
    // Shorthand used only for the status parser, whose handler also has to update
    // last_axis_status_.
    const auto offer = [&chain](auto parser, auto on_value) { chain.offer(parser, on_value); };

    offer(parse_axis_status_reply, [&](DravikV3AxisStatus status) {
        // Cached before the message is built, so last_axis_status() already agrees with the
        // reported update.
        last_axis_status_ = status;
        return Message{Message::AxisStatusUpdate{status}};
    });
    // Each offer_setting is given the parser, the settings_ field to store a confirmed value in,
    // and the message type to report it as.
    chain.offer_setting<Message::SerialEchoModeSet>(parse_serial_echo_reply, settings_.serial_echo);
    chain.offer_setting<Message::SerialOutputModeSet>(parse_serial_output_mode_reply, settings_.serial_output_mode);
    chain.offer_setting<Message::SerialDelimiterModeSet>(parse_serial_delimiter_reply, settings_.serial_delimiter_char);
    chain.offer_setting<Message::SerialRecordMarkerModeSet>(parse_serial_record_marker_reply,
                                                            settings_.serial_record_marker);
    chain.offer_setting<Message::SerialTerminatorModeSet>(parse_serial_terminator_reply,
                                                          settings_.serial_terminator_char);
    // Axis offers get the whole axes array and a member pointer, so the chain chooses the axis
    // element and writes that one member.
    chain.offer_axis_setting<AxisMsg::UnitsReportedSet>(parse_units_reported_reply, axes, &Axis::units_reported);
    chain.offer_axis_setting<AxisMsg::ScaleDirectionModeSet>(parse_scale_direction_reply, axes, &Axis::scale_direction);
    chain.offer_axis_setting<AxisMsg::LongScaleUsageSet>(parse_long_scale_usage_reply, axes, &Axis::long_scale_mode);
    chain.offer_axis_setting<AxisMsg::LinearMultiplierSet>(parse_linear_multiplier_reply, axes,
                                                           &Axis::linear_multiplier);
    chain.offer_axis_setting<AxisMsg::DisplayResolutionSet>(parse_display_resolution_reply, axes,
                                                            &Axis::display_resolution);
    chain.offer_axis_setting<AxisMsg::EncoderSensitivityModeSet>(parse_encoder_sensitivity_reply, axes,
                                                                 &Axis::encoder_sensitivity_mode);
    // claimed() consumes the chain and returns its outcome for this line.
    return std::move(chain).claimed();
}

}  // namespace qorv_hardware::devices::dravik_v3
