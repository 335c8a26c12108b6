/*
 * Connects to a Kesto V4 receiver and turns the lines it sends into messages. connect opens and
 * identifies the port, then reads settings by blocking exchanges in a fixed order: the device-wide
 * queries, then each axis's queries and its three keyboard delimiters, then the status query. poll
 * takes one line. interpret_line drops blanks, echoes and notices, then tries the line as a
 * position reading under the cached serial output mode, record marker and delimiter. Otherwise
 * claimed_reply matches it against the reply parsers. settings_ and last_axis_status_ change only
 * when a reply parses, and reading recognition depends on settings_ matching what the receiver
 * actually uses.
 */
#include "devices/kesto_v4/device.hpp"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "devices/kesto_v4/parsers.hpp"
#include "devices/kesto_v4/setters.hpp"
#include "devices/query.hpp"
#include "devices/shared/connect_steps.hpp"
#include "devices/shared/echo_rules.hpp"
#include "devices/shared/reading_lines.hpp"
#include "devices/shared/reply_chain.hpp"

namespace qorv_hardware::devices::kesto_v4 {

namespace {

// Lines that poll drops without a message: the receiver's echoes of what it was sent, and its
// notices.
constexpr shared::EchoForm ECHOES_AND_NOTICES[]{
    // the status query
    {"stat\n"},
    // echoes of queries
    {"r "}, {"e\n"}, {"o\n"}, {"d\n"}, {"m\n"}, {"t\n"}, {"u "}, {"s "}, {"g "}, {"ko "}, {"kd "}, {"lm "}, {"dr "},
    {"op "},
    // echoes of setting commands
    {"E "}, {"O "}, {"D "}, {"M "}, {"T "}, {"U "}, {"S "}, {"G "}, {"KO "}, {"KD "}, {"LM "}, {"DR "}, {"OP "},
    // notices ("Axis N has not reported" for any N from 0)
    {"Cannot complete command.  RF Axis has not yet reported."},
    {"Axis # is an SPC transmitter.  This command not allowed."},
    {"Axis # has not reported", '0', '8'},
};

// Reading rules: the fields of a reading line by the serial output mode and record marker.
struct ReadingFields {
    // Position text as sent, before the axis check and the unit scaling.
    std::string_view value;
    std::string_view axis;
    std::optional<std::string_view> units;  // absent: millimetres
};

// Splits the line on the cached serial delimiter, skipping the first field when the record marker
// is enabled. PositionTx needs exactly two remaining fields (value, axis), and PositionUnitsTx
// needs exactly three (value, units, axis). With ',' as the delimiter and no marker, "12.5,IN,3"
// gives value "12.5", units "IN" and axis "3". Any other mode or field count gives nullopt, so the
// line is then treated as a possible reply rather than a reading.
std::optional<ReadingFields> reading_fields(std::string_view line, const KestoV4Settings& settings) {
    std::vector<std::string_view> fields = split_by_serial_delimiter(line, settings.serial_delimiter_char);
    std::size_t first = 0;
    if (settings.serial_record_marker == KestoV4SerialRecordMarkerMode::Enabled) first = 1;
    const std::size_t count = fields.size() - first;
    if (settings.serial_output_mode == KestoV4SerialOutputMode::PositionTx && count == 2) {
        return ReadingFields{fields[first], fields[first + 1], std::nullopt};
    }
    if (settings.serial_output_mode == KestoV4SerialOutputMode::PositionUnitsTx && count == 3) {
        return ReadingFields{fields[first], fields[first + 2], fields[first + 1]};
    }
    return std::nullopt;
}

// What connect asks, in this order: the device-wide settings, then these of each axis (and its
// three keyboard delimiters).
constexpr auto DEVICE_QUERIES = std::tuple{
    shared::device_query("e\n", parse_serial_echo_reply, &KestoV4Settings::serial_echo),
    shared::device_query("o\n", parse_serial_output_mode_reply, &KestoV4Settings::serial_output_mode),
    shared::device_query("ko\n", parse_keyboard_output_mode_reply, &KestoV4Settings::keyboard_output_mode),
    shared::device_query("d\n", parse_serial_delimiter_reply, &KestoV4Settings::serial_delimiter_char),
    shared::device_query("m\n", parse_serial_record_marker_reply, &KestoV4Settings::serial_record_marker),
    shared::device_query("t\n", parse_serial_terminator_reply, &KestoV4Settings::serial_terminator_char),
};
// Per-axis queries, in the order query_axis_settings sends them for one axis. The keyboard
// delimiters are not here because each of their queries also needs a delimiter index.
constexpr auto AXIS_QUERIES = std::tuple{
    shared::axis_query("u", parse_units_reported_reply, &KestoV4AxisSettings::units_reported),
    shared::axis_query("s", parse_scale_direction_reply, &KestoV4AxisSettings::scale_direction),
    shared::axis_query("g", parse_long_scale_usage_reply, &KestoV4AxisSettings::long_scale_mode),
    shared::axis_query("op", parse_output_ports_reply, &KestoV4AxisSettings::output_ports),
    shared::axis_query("lm", parse_linear_multiplier_reply, &KestoV4AxisSettings::linear_multiplier),
    shared::axis_query("dr", parse_display_resolution_reply, &KestoV4AxisSettings::display_resolution),
};

// The axis field must name one of AXIS_COUNT axes; the two texts are the errors this rule reports.
constexpr shared::ReadingAxisRule READING_AXES{AXIS_COUNT, "Invalid axis index string", "Invalid axis index"};

// The reading is first built with a factor of 1.0, so its position is still in the receiver's
// unit, and only then scaled to metres. Absent units mean millimetres, so "12.5" becomes 12.5 ×
// METRES_PER_MILLIMETRE. "IN" scales by METRES_PER_INCH instead. Any unit text other than "IN" or
// "MM" fails the whole reading, even when the axis and value were valid.
std::expected<KestoV4Message, DeviceError> reading_message(const ReadingFields& fields) {
    // The axis and the value are checked before the unit.
    auto reading = shared::axis_reading({fields.value, fields.axis, 1.0}, READING_AXES);
    if (!reading) return std::unexpected(std::move(reading).error());
    double factor = shared::METRES_PER_MILLIMETRE;
    if (fields.units) {
        if (*fields.units == "IN") {
            factor = shared::METRES_PER_INCH;
        } else if (*fields.units != "MM") {
            return std::unexpected(DeviceError::parse("Invalid units in position message."));
        }
    }
    reading->position *= factor;
    return KestoV4Message{*reading};
}

}  // namespace

// Shares keyboard_delimiter_number with the setter, so a query and a command for the same index
// name the same receiver delimiter. For example, axis 0 with index 1 gives "kd 1 2".
std::string keyboard_delimiter_query(std::size_t axis, std::size_t delimiter_index) {
    // The same number the setter sends for the index.
    return "kd " + std::to_string(axis + 1) + ' ' + keyboard_delimiter_number(delimiter_index) + '\n';
}

// Private: only connect builds a device, after every setting has been read.
KestoV4Device::KestoV4Device(DeviceLink link, KestoV4Settings settings,
                             std::optional<KestoV4AxisStatus> last_axis_status)
    : link_(std::move(link)), settings_(settings), last_axis_status_(last_axis_status) {}

std::expected<std::string, DeviceError> KestoV4Device::query_firmware_version(SerialPort& port, LineBuffer& buffer) {
    return devices::query_firmware_version(port, buffer, LF, KESTO_FIRMWARE_BANNER);
}

// Sends the AXIS_QUERIES for this axis, then one query per keyboard delimiter, all through the
// same port and buffer. The first failure stops the sequence, and that error is what the function
// returns.
std::expected<KestoV4AxisSettings, DeviceError> KestoV4Device::query_axis_settings(SerialPort& port,
                                                                                  LineBuffer& buffer,
                                                                                  std::size_t axis) {
    // Values are stored by the query's position; the axis a reply names is not compared.
    KestoV4AxisSettings axis_settings;
    shared::QuerySteps steps(shared::lf_exchange(port, buffer));
    steps.read_axis_rows(AXIS_QUERIES, axis, axis_settings);
    // Checking steps.failed() here skips the remaining delimiter queries once any earlier query
    // has failed.
    for (std::size_t index = 0; index < KEYBOARD_DELIMITER_COUNT && !steps.failed(); ++index) {
        KeyboardDelimiterReply reply;
        steps.read(keyboard_delimiter_query(axis, index), parse_keyboard_delimiter_reply, reply);
        // A delimiter slot is written only from a reply that parsed, so a failed read leaves no
        // partial value behind.
        if (!steps.failed()) axis_settings.keyboard_delimiters[index] = reply.delimiter;
    }
    if (auto done = std::move(steps).result(); !done) return std::unexpected(std::move(done).error());
    return axis_settings;
}

std::expected<std::array<KestoV4AxisSettings, AXIS_COUNT>, DeviceError> KestoV4Device::query_all_axis_settings(
    SerialPort& port, LineBuffer& buffer) {
    // Axes are queried one after another over the same port and buffer, each through
    // query_axis_settings.
    return shared::query_each_axis<AXIS_COUNT>([&](std::size_t axis) { return query_axis_settings(port, buffer, axis); });
}

std::expected<KestoV4Connection, ConnectError> KestoV4Device::connect(std::string port_name,
                                                                      SerialBaudRate baud_rate) {
    return connect(std::move(port_name), baud_rate, system_port_opener());
}

// Order matters here: identify, device-wide settings, per-axis settings, then status. Any step
// that fails goes through failed, which builds the connect error from the identified port.
std::expected<KestoV4Connection, ConnectError> KestoV4Device::connect(std::string port_name,
                                                                      SerialBaudRate baud_rate,
                                                                      const PortOpener& opener) {
    auto identified = shared::open_and_identify(port_name, baud_rate, opener, LF, KESTO_FIRMWARE_BANNER);
    if (!identified) return std::unexpected(std::move(identified).error());
    SerialPort& port = *identified->port;
    LineBuffer& buffer = identified->buffer;
    const auto failed = [&](DeviceError error) { return identified->failed(std::move(error)); };

    KestoV4Settings settings;
    shared::QuerySteps steps(shared::lf_exchange(port, buffer));
    // DEVICE_QUERIES are sent in tuple order, and each parsed reply is stored in its settings
    // member.
    steps.read_rows(DEVICE_QUERIES, settings);
    if (auto done = std::move(steps).result(); !done) return failed(std::move(done).error());

    auto axes = query_all_axis_settings(port, buffer);
    if (!axes) return failed(std::move(axes).error());
    settings.per_axis_settings = *axes;

    // A receiver that does not answer the status query still connects, without a status.
    std::optional<KestoV4AxisStatus> status;
    // Only a timeout is tolerated. Any other error on the status exchange fails the whole connect.
    auto status_reply = send_and_await_reply(port, buffer, shared::STATUS_QUERY, LF, parse_axis_status_reply);
    if (status_reply) {
        status = *status_reply;
    } else if (!status_reply.error().is_timeout()) {
        return failed(std::move(status_reply).error());
    }

    // The same settings and status go to both the device and the returned connection, and
    // into_link is given the axis count.
    KestoV4Device device(std::move(*identified).into_link(AXIS_COUNT), settings, status);
    return KestoV4Connection{std::move(device), settings, status};
}

messages::DevicePort KestoV4Device::device_port() const {
    return messages::DevicePort{messages::DeviceModel::KestoV4, port_name(), baud_rate(), firmware_version()};
}

// Whether a status has been seen is passed to next_poll_line, and any line it takes goes through
// interpret_line.
std::expected<std::optional<KestoV4Message>, DeviceError> KestoV4Device::poll() {
    return shared::interpret_taken(shared::next_poll_line(link_, pacing_, last_axis_status_.has_value()),
                                   [this](std::string_view line) { return interpret_line(line); });
}

// Only the start is trimmed before the echo and notice check, because several echo forms end in a
// line feed and would not match once the end was trimmed.
std::expected<std::optional<KestoV4Message>, DeviceError> KestoV4Device::interpret_line(std::string_view line) {
    const std::string_view from_first = trim_start_blanks(line);
    if (from_first.empty()) return std::nullopt;
    if (shared::is_dropped_line(from_first, ECHOES_AND_NOTICES)) return std::nullopt;

    // The terminator is passed as its byte value. The reading callback returns nullopt when the
    // fields do not fit the current mode, which leaves the line to claimed_reply.
    return shared::reading_or_reply<KestoV4Message>(
        trim_end_blanks(from_first), static_cast<std::uint8_t>(settings_.serial_terminator_char),
        [this](std::string_view reading_line) -> std::optional<std::expected<KestoV4Message, DeviceError>> {
            const auto fields = reading_fields(reading_line, settings_);
            if (!fields) return std::nullopt;
            return reading_message(*fields);
        },
        [this](std::string_view trimmed) { return claimed_reply(trimmed); });
}

// The status parser is tried first, and then the reply chain is tried in the order its parsers are
// offered. A matching setting reply writes the parsed value into settings_ (or into the named
// axis's entry of per_axis_settings) and yields the matching Set message.
shared::ClaimedReply<KestoV4Message> KestoV4Device::claimed_reply(std::string_view line) {
    using Message = KestoV4Message;
    using AxisMsg = KestoV4AxisMessage;
    using Axis = KestoV4AxisSettings;

    // A status line that does not parse is dropped: no message, status unchanged.
    if (auto status = parse_axis_status_reply(line); !status.is_not_this_reply()) {
        // The line was recognised as a status reply but did not parse, so it is consumed without a
        // message and the last status is kept.
        if (status.has_error()) return shared::PollResult<Message>{std::nullopt};
        last_axis_status_ = status.value();
        return shared::PollResult<Message>{Message{Message::AxisStatusUpdated{status.value()}}};
    }

    // The parsers in the order they are offered the line.
    shared::ReplyChain<Message> chain(line);
    auto& axes = settings_.per_axis_settings;
    const auto offer = [&chain](auto parser, auto on_value) { chain.offer(parser, on_value); };

    chain.offer_setting<Message::SerialEchoModeSet>(parse_serial_echo_reply, settings_.serial_echo);
    chain.offer_setting<Message::SerialOutputModeSet>(parse_serial_output_mode_reply, settings_.serial_output_mode);
    chain.offer_setting<Message::KeyboardOutputModeSet>(parse_keyboard_output_mode_reply,
                                                        settings_.keyboard_output_mode);
    chain.offer_setting<Message::SerialDelimiterModeSet>(parse_serial_delimiter_reply, settings_.serial_delimiter_char);
    chain.offer_setting<Message::SerialRecordMarkerModeSet>(parse_serial_record_marker_reply,
                                                            settings_.serial_record_marker);
    chain.offer_setting<Message::SerialTerminatorModeSet>(parse_serial_terminator_reply,
                                                          settings_.serial_terminator_char);
    chain.offer_axis_setting<AxisMsg::UnitsReportedSet>(parse_units_reported_reply, axes, &Axis::units_reported);
    chain.offer_axis_setting<AxisMsg::ScaleDirectionModeSet>(parse_scale_direction_reply, axes, &Axis::scale_direction);
    chain.offer_axis_setting<AxisMsg::LongScaleUsageSet>(parse_long_scale_usage_reply, axes, &Axis::long_scale_mode);
    chain.offer_axis_setting<AxisMsg::OutputPortsSet>(parse_output_ports_reply, axes, &Axis::output_ports);
    chain.offer_axis_setting<AxisMsg::LinearMultiplierSet>(parse_linear_multiplier_reply, axes,
                                                           &Axis::linear_multiplier);
    chain.offer_axis_setting<AxisMsg::DisplayResolutionSet>(parse_display_resolution_reply, axes,
                                                            &Axis::display_resolution);
    // Handled with a plain offer because a reply changes one of the axis's three delimiter slots,
    // while the message carries all three. For example, a reply for delimiter index 2 of axis 1
    // updates slot 2 and reports the whole array for axis 1.
    offer(parse_keyboard_delimiter_reply, [&](KeyboardDelimiterReply reply) {
        auto& delimiters = settings_.per_axis_settings[reply.axis].keyboard_delimiters;
        delimiters[reply.delimiter_index] = reply.delimiter;
        return shared::axis_message<Message>(reply.axis, AxisMsg::KeyboardDelimitersSet{delimiters});
    });
    return std::move(chain).claimed();
}

}  // namespace qorv_hardware::devices::kesto_v4
