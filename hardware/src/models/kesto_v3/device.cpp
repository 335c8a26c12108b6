#include "models/kesto_v3/device.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "models/kesto_v3/parsers.hpp"
#include "models/kesto_v3/settings_table.hpp"
#include "protocol/connect_steps.hpp"
#include "protocol/poll_step.hpp"
#include "protocol/reading_lines.hpp"
#include "protocol/reply_chain.hpp"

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

constexpr shared::ReadingAxisRule READING_SLOTS{KESTO_V3_TRANSMITTER_COUNT, "Invalid Axis Index string",
                                                "Invalid Axis Index"};

// Connect's exchanges after the firmware query: each through await_cr_reply with the query budget.
auto connect_exchange(SerialPort& port, LineBuffer& buffer) {
    return [&port, &buffer](std::string_view query, auto&& parser) {
        return KestoV3Device::await_cr_reply(port, buffer, query, std::forward<decltype(parser)>(parser),
                                             KESTO_V3_CONNECT_LINE_BUDGET);
    };
}

}  // namespace

shared::ClaimedReply<KestoV3Message> KestoV3Protocol::claimed_reply(std::string_view line, Settings& confirmed,
                                                                    State&) {
    // The replies in the order the poll offers a line to them; the first that claims it decides.
    // A device-wide setting's reply is the receiver's word that it now has that value: it goes to
    // the settings its lines are read with (not the cache, which the setters keep).
    using M = KestoV3Message;
    using model::CachePolicy;
    shared::ReplyChain<M, M::TransmitterMessage> chain(line);
    model::offer_device_rows<CachePolicy::Confirmations>(chain, rows::REPLIES_BEFORE_LEARNING_MODE, confirmed);
    chain.offer_as<M::TransmitterAssociationSet>(parse_association_mode_reply);
    model::offer_device_row<CachePolicy::Confirmations>(chain, rows::RF_CHANNEL, confirmed);
    model::offer_axis_rows<CACHE>(chain, rows::SLOT_SETTINGS, confirmed.transmitters);
    chain.offer(parse_transmitter_type_reply, [](auto r) { return M{M::TransmitterLearned{r.axis, r.value}}; });
    return std::move(chain).claimed();
}

ReadingEnd KestoV3Protocol::reading_end(const Settings& settings) {
    const ReadingEnd end = shared::terminator_reading_end(settings.terminator_char, READING_END_BYTES);
    if (end.byte == '\0' || static_cast<char>(settings.delimiter_char.value) != end.byte) return end;
    std::size_t items = 1;
    for (const auto& [mode, count] : KESTO_V3_READING_ITEMS) {
        if (mode == settings.output_mode) items = count;
    }
    if (settings.record_marker_mode == KestoV3RecordMarkerMode::Enabled) ++items;
    return {end.byte, items};
}

std::optional<std::expected<KestoV3Message, DeviceError>> KestoV3Protocol::reading(std::string_view line,
                                                                                   const Settings& settings) {
    // A ";" or "*" terminator of the reading is left out before this.
    return shared::reading_by_shape<KestoV3Message>(
        split_by_delimiter_char(line, static_cast<char>(settings.delimiter_char.value)), READING_SHAPES, READING_SLOTS);
}

std::span<const shared::EchoForm> KestoV3Protocol::dropped_lines() { return DROPPED_LINES; }

std::expected<model::Connected<KestoV3Protocol>, DeviceError> KestoV3Protocol::read_settings(SerialPort& port,
                                                                                             LineBuffer& buffer) {
    KestoV3Settings settings;
    shared::QuerySteps steps(connect_exchange(port, buffer));
    steps.read_rows(rows::DEVICE_SETTINGS, settings);
    return and_then(std::move(steps).result(), [&] {
        return and_then(query_transmitters(port, buffer), [&](const KestoV3TransmitterList& transmitters) {
            settings.transmitters = transmitters.settings;
            return transform(
                KestoV3Device::await_cr_reply(port, buffer, ASSOCIATION_QUERY, parse_association_mode_reply,
                                              KESTO_V3_CONNECT_LINE_BUDGET),
                [&](KestoV3TransmitterAssociationMode association) {
                    return model::Connected<KestoV3Protocol>{settings, State{transmitters.types, association}};
                });
        });
    });
}

std::expected<KestoV3TransmitterList, DeviceError> KestoV3Protocol::query_transmitters(SerialPort& port,
                                                                                       LineBuffer& buffer) {
    // A slot is reported once it has a kind; the list is complete when all eight have one.
    std::array<std::optional<KestoV3Transmitter>, KESTO_V3_TRANSMITTER_COUNT> reported{};
    const auto all_reported = [&reported](SlotReply<KestoV3Transmitter> reply) {
        reported[reply.axis] = reply.value;
        return std::ranges::all_of(reported, [](const auto& kind) { return kind.has_value(); });
    };
    auto listed = and_then(devices::detail::write_and_flush(port, TRANSMITTER_LIST_QUERY), [&] {
        return await_replies(port, buffer, KESTO_V3_LIST_WAIT, parse_transmitter_type_reply, all_reported);
    });
    if (!listed) return failure_of(std::move(listed));

    KestoV3TransmitterList list;
    for (std::size_t slot = 0; slot < KESTO_V3_TRANSMITTER_COUNT; ++slot) {
        list.types[slot] = *reported[slot];
    }
    shared::QuerySteps steps(connect_exchange(port, buffer));
    for (std::size_t slot = 0; slot < KESTO_V3_TRANSMITTER_COUNT && !steps.failed(); ++slot) {
        if (list.types[slot] == KestoV3Transmitter::None) continue;
        // The slot a reply names is not compared with the one asked for: the answer is stored
        // for the slot queried.
        KestoV3TransmitterSettings transmitter;
        steps.read_axis_rows(rows::SLOT_SETTINGS, slot, transmitter, CR);
        if (!steps.failed()) list.settings[slot] = transmitter;
    }
    return transform(std::move(steps).result(), [&list] { return list; });
}

KestoV3TransmitterSettings* KestoV3Protocol::cached_axis(Settings& settings, std::size_t slot) {
    if (slot >= settings.transmitters.size() || !settings.transmitters[slot]) return nullptr;
    return &*settings.transmitters[slot];
}

}  // namespace qorv_hardware::devices::kesto_v3
