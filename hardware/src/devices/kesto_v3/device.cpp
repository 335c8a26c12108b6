/*
 * Connects to the Kesto V3 receiver and turns the lines it sends into messages. connect opens and
 * identifies the port and reads the six device-wide settings in DEVICE_QUERIES order.
 * query_transmitters then sends "l", collects one kind per slot and reads the three per-slot
 * settings of every slot whose kind is not None. The association mode is asked with "a" last, and
 * only then is the device built. poll takes one line, drops blank or listed lines, and hands the
 * rest to interpret_line, which tries the line as a reading against READING_SHAPES before offering
 * it to the reply chain. The delimiter and terminator it uses come from the cached settings, so a
 * setter that changes them affects how later lines are split.
 */
#include "devices/kesto_v3/device.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "devices/kesto_v3/parsers.hpp"
#include "devices/shared/connect_steps.hpp"
#include "devices/shared/poll_step.hpp"
#include "devices/shared/reading_lines.hpp"
#include "devices/shared/reply_chain.hpp"

namespace qorv_hardware::devices::kesto_v3 {

namespace {

// The reading shapes, tried in a fixed order; the first that fits decides.
constexpr shared::ReadingShape READING_SHAPES[] = {
    {.fields = 2},
    {.fields = 3, .at_least = true, .unit = "MM"},
    {.fields = 3, .marked = true},
    {.fields = 3, .unit = "IN"},
    {.fields = 4, .at_least = true, .marked = true, .unit = "MM"},
    {.fields = 4, .at_least = true, .unit = "IN"},
    {.fields = 4, .at_least = true, .marked = true, .unit = "IN"},
};

// What connect asks first, in this order.
constexpr auto DEVICE_QUERIES = std::tuple{
    shared::device_query("o\r", parse_output_mode_reply, &KestoV3Settings::output_mode),
    shared::device_query("d\r", parse_delimiter_reply, &KestoV3Settings::delimiter_char),
    shared::device_query("e\r", parse_echo_mode_reply, &KestoV3Settings::echo_mode),
    shared::device_query("m\r", parse_record_marker_reply, &KestoV3Settings::record_marker_mode),
    shared::device_query("t\r", parse_terminator_reply, &KestoV3Settings::terminator_char),
    shared::device_query("f\r", parse_rf_channel_reply, &KestoV3Settings::rf_channel_selection),
};

// What connect asks of each learned slot, in this order.
constexpr auto SLOT_QUERIES = std::tuple{
    shared::axis_query("u", parse_units_reported_reply, &KestoV3TransmitterSettings::units_reported),
    shared::axis_query("s", parse_scale_direction_reply, &KestoV3TransmitterSettings::scale_direction),
    shared::axis_query("g", parse_long_scale_usage_reply, &KestoV3TransmitterSettings::long_scale_usage),
};

// Bounds the axis a reading names by KESTO_V3_TRANSMITTER_COUNT; the two texts are the error
// messages handed to the shared reading code for a bad axis index.
constexpr shared::ReadingAxisRule READING_SLOTS{KESTO_V3_TRANSMITTER_COUNT, "Invalid Axis Index string",
                                                "Invalid Axis Index"};

// The replies in the order the poll offers a line to them; the first that claims it decides.
shared::ClaimedReply<KestoV3Message> claimed_reply(std::string_view line) {
    using M = KestoV3Message;
    using TM = KestoV3TransmitterMessage;
    // The chain is offered each parser in turn and keeps the first claim, so moving a line here
    // changes which message an ambiguous reply becomes.
    shared::ReplyChain<M, M::TransmitterMessage> chain(line);
    chain.offer_as<M::OutputModeSet>(parse_output_mode_reply);
    chain.offer_as<M::DelimiterSet>(parse_delimiter_reply);
    chain.offer_as<M::EchoSet>(parse_echo_mode_reply);
    chain.offer_as<M::RecordMarkerSet>(parse_record_marker_reply);
    chain.offer_as<M::TerminatorCharSet>(parse_terminator_reply);
    chain.offer_as<M::TransmitterAssociationSet>(parse_association_mode_reply);
    chain.offer_as<M::RfChannelSet>(parse_rf_channel_reply);
    // The axis offers build a TransmitterMessage that carries the slot named in the reply together
    // with the per-slot setting.
    chain.offer_axis_as<TM::UnitsReportedSet>(parse_units_reported_reply);
    chain.offer_axis_as<TM::ScaleDirectionSet>(parse_scale_direction_reply);
    chain.offer_axis_as<TM::LongScaleUsageSet>(parse_long_scale_usage_reply);
    // A transmitter-type reply has no TransmitterMessage alternative, so it is mapped by hand to
    // TransmitterLearned with the reply's axis and kind.
    chain.offer(parse_transmitter_type_reply, [](auto r) { return M{M::TransmitterLearned{r.axis, r.value}}; });
    return std::move(chain).claimed();
}

// What a received line (trimmed) means: a reading is tested first, split at `delimiter` (the
// output mode is not consulted; a ";" or "*" terminator of the reading is left out), then the
// reply parsers in a fixed order, a reading that is refused included; a line nobody claims is
// `unrecognized`, or the refused reading's error.
std::expected<std::optional<KestoV3Message>, DeviceError> interpret_line(std::string_view line, char delimiter,
                                                                         KestoV3TerminatorChar terminator) {
    // The terminator enum is passed as its raw byte, which the shared code uses to strip a
    // trailing ";" or "*" from a reading.
    return shared::reading_or_reply<KestoV3Message>(
        line, static_cast<std::uint8_t>(terminator),
        [delimiter](std::string_view reading_line) {
            // The split uses the delimiter cached at the time of the call, not one stored in the
            // line.
            return shared::reading_by_shape<KestoV3Message>(split_by_delimiter_char(reading_line, delimiter),
                                                            READING_SHAPES, READING_SLOTS);
        },
        claimed_reply);
}

}  // namespace

std::expected<KestoV3TransmitterList, DeviceError> KestoV3Device::query_transmitters(SerialPort& port,
                                                                                   LineBuffer& buffer) {
    // A slot is reported once it has a kind; the list is complete when all eight have one.
    std::array<std::optional<KestoV3Transmitter>, KESTO_V3_TRANSMITTER_COUNT> reported{};
    // Each reply overwrites the kind at its axis, so a slot reported twice keeps the later kind;
    // the wait ends on the first reply after which every slot holds a kind.
    const auto all_reported = [&reported](SlotReply<KestoV3Transmitter> reply) {
        reported[reply.axis] = reply.value;
        return std::ranges::all_of(reported, [](const auto& kind) { return kind.has_value(); });
    };
    // The wait runs only when writing "l\r" succeeded; a write failure is returned as it stands.
    auto listed = and_then(devices::detail::write_and_flush(port, "l\r"), [&] {
        return await_replies(port, buffer, KESTO_V3_LIST_WAIT, parse_transmitter_type_reply, all_reported);
    });
    if (!listed) return failure_of<KestoV3TransmitterList>(std::move(listed));

    KestoV3TransmitterList list;
    for (std::size_t slot = 0; slot < KESTO_V3_TRANSMITTER_COUNT; ++slot) {
        list.types[slot] = *reported[slot];
    }
    // A single QuerySteps spans all slots, and once any exchange fails the loop condition stops
    // asking further slots.
    shared::QuerySteps steps(shared::exchange(port, buffer, KESTO_V3_REPLY_WAIT));
    for (std::size_t slot = 0; slot < KESTO_V3_TRANSMITTER_COUNT && !steps.failed(); ++slot) {
        // An empty slot is never queried, and its entry in list.settings stays empty.
        if (list.types[slot] == KestoV3Transmitter::None) continue;
        // The slot a reply names is not compared with the one asked for: the answer is stored
        // for the slot queried.
        KestoV3TransmitterSettings transmitter;
        steps.read_axis_rows(SLOT_QUERIES, slot, transmitter, CR);
        // A slot's settings are stored only when all three of its queries succeeded.
        if (!steps.failed()) list.settings[slot] = transmitter;
    }
    // The list is returned only if every step succeeded; otherwise the first recorded error is
    // returned.
    return transform(std::move(steps).result(), [&list] { return list; });
}

std::expected<KestoV3Connection, ConnectError> KestoV3Device::connect(std::string port_name,
                                                                      SerialBaudRate baud_rate) {
    return connect(std::move(port_name), baud_rate, system_port_opener());
}

std::expected<KestoV3Connection, ConnectError> KestoV3Device::connect(std::string port_name, SerialBaudRate baud_rate,
                                                                      const PortOpener& opener) {
    // Lines are CR-ended, and the banner must match KESTO_FIRMWARE_BANNER before any setting is
    // asked.
    auto identified = shared::open_and_identify(port_name, baud_rate, opener, CR, KESTO_FIRMWARE_BANNER, CR_ONLY);
    if (!identified) return failure_of<KestoV3Connection>(std::move(identified));
    SerialPort& port = *identified->port;
    LineBuffer& buffer = identified->buffer;
    // Every later failure goes through identified->failed, so it is reported in the way the
    // open-and-identify result defines.
    const auto failed = [&](DeviceError error) { return identified->failed(std::move(error)); };

    KestoV3Settings settings;
    shared::QuerySteps steps(shared::exchange(port, buffer, KESTO_V3_REPLY_WAIT));
    steps.read_rows(DEVICE_QUERIES, settings);
    if (auto done = std::move(steps).result(); !done) return failed(std::move(done).error());

    auto transmitters = query_transmitters(port, buffer);
    if (!transmitters) return failed(std::move(transmitters).error());
    // Only the per-slot settings go into the cached settings; the kinds are kept apart in
    // transmitter_types_.
    settings.transmitters = transmitters->settings;

    // The association mode is queried after the list, on the same port and buffer.
    auto association = send_and_await_reply(port, buffer, "a\r", KESTO_V3_REPLY_WAIT, parse_association_mode_reply);
    if (!association) return failed(std::move(association).error());

    // The link is built with one entry per slot from the opened port and buffer.
    KestoV3Device device(std::move(*identified).into_link(KESTO_V3_TRANSMITTER_COUNT), transmitters->types, settings,
                         *association);
    return KestoV3Connection{std::move(device), settings};
}

KestoV3Device::KestoV3Device(DeviceLink link, KestoV3TransmitterTypes transmitter_types, KestoV3Settings settings,
                             KestoV3TransmitterAssociationMode association_mode)
    : link_(std::move(link)),
      transmitter_types_(transmitter_types),
      settings_(settings),
      association_mode_(association_mode) {}

messages::DevicePort KestoV3Device::device_port() const {
    return messages::DevicePort{messages::DeviceModel::KestoV3, port_name(), baud_rate(), firmware_version()};
}

std::expected<std::optional<KestoV3Message>, DeviceError> KestoV3Device::poll() {
    auto taken = shared::next_poll_line(link_, pacing_, false, shared::ReadErrors::Quiet);
    return shared::interpret_taken(
        std::move(taken), [this](std::string_view line) -> std::expected<std::optional<KestoV3Message>, DeviceError> {
            // Leading blanks are removed before the empty and dropped-line checks, so a line of
            // only blanks yields no message.
            const std::string_view from_first = trim_start_blanks(line);
            if (from_first.empty() || shared::is_dropped_line(from_first, KESTO_V3_DROPPED_LINES)) return std::nullopt;
            // Trailing blanks are trimmed only after the drop check, which therefore sees them.
            return interpret_line(trim_end_blanks(from_first), static_cast<char>(settings_.delimiter_char.value),
                                  settings_.terminator_char);
        });
}

KestoV3TransmitterSettings* KestoV3Device::learned_transmitter(std::size_t slot) {
    // A slot outside the array, or one with no learned transmitter, gives null. The setters use
    // this to do nothing for such slots.
    if (slot >= settings_.transmitters.size() || !settings_.transmitters[slot]) return nullptr;
    // The pointer refers into settings_, so writes through it change the cached settings directly.
    return &*settings_.transmitters[slot];
}

}  // namespace qorv_hardware::devices::kesto_v3
