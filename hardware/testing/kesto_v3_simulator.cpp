/*
 * Simulates the Kesto V3 RF receiver as a LineSimulator driven by a table of rows. Each row
 * matches a command's first word and turns a received line into reply lines while reading or
 * changing a KestoV3State, which holds settings, learned transmitter kinds, readings, firmware
 * text and association mode. Text helpers print settings the way the receiver does, and
 * reading_line_of builds a reading from output mode, delimiter, record marker and units.
 * KestoV3Receiver changes and queries that state through change_state and with_state, and
 * KestoV3Simulator sends the line a newly learned transmitter gives.
 */
#include "testing/kesto_v3_simulator.hpp"

#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "testing/line_rows.hpp"
#include "testing/reading_line.hpp"
#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing {

namespace {

using namespace devices::kesto_v3;
using Table = LineTable<KestoV3State>;
using Words = Table::Words;

// The answer of every per-slot row whose slot has no learned transmitter.
constexpr std::string_view NO_TRANSMITTER = "No transmitter associated with ID.";

// Slots are counted from 0 here and printed from 1, so slot 0 prints "1".
std::string slot_text(std::size_t slot) { return std::to_string(slot + 1); }

constexpr auto on_off = [](auto mode) { return std::string(sim_enabled(mode) ? "on" : "off"); };

// Tab and space are printed by name, and any other byte as itself, so ',' prints ",".
std::string delimiter_text(std::uint8_t delimiter) {
    if (delimiter == '\t') return "<tab>";
    if (delimiter == ' ') return "<space>";
    return std::string(1, static_cast<char>(delimiter));
}

constexpr auto terminator_text = [](KestoV3TerminatorChar terminator) {
    // Indexed by the enum's underlying value, so the enum's order must follow this array and its
    // values must stay below 6.
    static constexpr std::array<std::string_view, 6> texts{"<CR/LF>", "<CR>", "<LF/CR>", "<CR/CR>", ";", "*"};
    return std::string(texts[static_cast<std::uint8_t>(terminator)]);
};

constexpr auto units_text = [](KestoV3UnitsReported units) {
    // Indexed the same way as the terminators, with values below 3.
    static constexpr std::array<std::string_view, 3> texts{"MM.", "Inches.", "DRO defined units."};
    return std::string(texts[static_cast<std::uint8_t>(units)]);
};

std::string kind_text(KestoV3Transmitter kind) {
    static constexpr std::array<std::string_view, 3> texts{"unprogrammed", "Encoder Type: 1", "SPC Type"};
    return std::string(texts[static_cast<std::uint8_t>(kind)]);
}

// A channel number 0..15 in decimal, optionally behind a blank ("F  0" carries one).
std::optional<std::uint8_t> channel_of(std::string_view text) {
    text = sim_trim(text);
    if (text.empty() || text.size() > 2) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 15) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::string reading_line_of(const KestoV3State& state, std::size_t slot, double value) {
    const KestoV3Settings& s = state.settings;
    // Inches only when the slot is in range and has a learned transmitter reporting Inches.
    // Otherwise the reading is in millimetres.
    const bool inches = slot < s.transmitters.size() && s.transmitters[slot] &&
                        s.transmitters[slot]->units_reported == KestoV3UnitsReported::Inches;
    // Output mode 0 prints the value only, 1 adds units, 2 adds the slot, 3 adds both, and 4 adds
    // signal strength as well.
    const auto mode = static_cast<std::uint8_t>(s.output_mode);
    const bool with_units = mode == 1 || mode >= 3;
    const bool with_slot = mode >= 2;
    const char delimiter = static_cast<char>(s.delimiter_char.value);

    std::vector<std::string> fields;
    // The marker is a field of its own, so the delimiter follows it. With the marker on, mode 3,
    // ',' and slot 0 in mm, 1.5 prints "*,1.500,MM,1".
    if (s.record_marker_mode == KestoV3RecordMarkerMode::Enabled) fields.emplace_back("*");
    fields.push_back(inches ? fmt::format("{:.4f}", value) : fmt::format("{:.3f}", value));
    if (with_units) fields.emplace_back(inches ? "IN" : "MM");
    if (with_slot) fields.push_back(slot_text(slot));
    if (mode == 4) fields.emplace_back("99");  // signal strength
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += delimiter;
        line += fields[i];
    }
    return line;
}

std::string reading_bytes_of(const KestoV3State& state, std::size_t slot, double value) {
    return reading_line_of(state, slot, value) +
           std::string(reading_terminator_bytes(static_cast<std::uint8_t>(state.settings.terminator_char)));
}

std::string learned_line_of(const KestoV3State& state, std::size_t slot) {
    return "Axis " + slot_text(slot) + " " + kind_text(state.kinds[slot]);
}

// The learned transmitter's settings of the slot the second word names; a slot without one
// answers that it has none. Its queries also take (and ignore) a third word.
struct PerSlot {
    // How many words the per-slot query rows take. Registering both 2 and 3 lets a third word
    // through.
    std::size_t query_words = 2;
    template <class Answer>
    LineReplies reach(KestoV3State& state, const Words& words, Answer&& answer) const {
        // A slot word that names no slot gets no reply at all, not NO_TRANSMITTER.
        const auto slot = sim_index_of(words[1], TRANSMITTER_SLOT_COUNT);
        if (!slot) return {};
        auto& transmitter = state.settings.transmitters[*slot];
        if (!transmitter) return LineReplies{std::string(NO_TRANSMITTER)};
        // The 1-based slot text fills {n} in the reply forms.
        return answer(*transmitter, slot_text(*slot));
    }
};

constexpr auto delimiter_of = [](KestoV3DelimiterChar delimiter) { return delimiter_text(delimiter.value); };
constexpr auto channel_text = [](KestoV3RfChannelSelection channel) { return std::to_string(channel.value); };
constexpr auto learning_text = [](KestoV3TransmitterAssociationMode mode) {
    return std::string(sim_enabled(mode) ? "enabled." : "disabled.");
};
constexpr auto enabled_text = [](KestoV3LongScaleUsageMode mode) {
    return std::string(sim_enabled(mode) ? "Enabled" : "Disabled");
};

Table kesto_v3_table() {
    using forms::Digits;
    using forms::number;
    using forms::query;
    using forms::set;
    using forms::TwoState;
    using Transmitter = KestoV3TransmitterSettings;
    constexpr forms::Device device;
    Table table;
    table.rows = {
        // "D" takes the one byte behind "D " as it is, blanks included.
        {"D", 0,
         [](KestoV3State& s, const Words&, std::string_view line) {
             if (line.size() < 3 || line[1] != ' ') return LineReplies{};
             s.settings.delimiter_char = KestoV3DelimiterChar{static_cast<std::uint8_t>(line[2])};
             // "D  " sets a blank delimiter and answers "Delimiter now set to <space>". A line
             // shorter than three bytes or with no blank after "D" changes nothing and gets no
             // reply.
             return LineReplies{"Delimiter now set to " + delimiter_text(s.settings.delimiter_char.value)};
         }},
        {"F", 0,
         [](KestoV3State& s, const Words&, std::string_view line) {
             if (line.size() < 3 || line[1] != ' ') return LineReplies{};
             // "F  0" sets channel 0 and answers "New RF channel being set to 0.". "F 16" gets no
             // reply and keeps the channel.
             const auto channel = channel_of(line.substr(2));
             if (!channel) return LineReplies{};
             s.settings.rf_channel_selection = KestoV3RfChannelSelection{*channel};
             return LineReplies{"New RF channel being set to " + std::to_string(*channel) + "."};
         }},
        query("v", forms::Whole{}, &KestoV3State::firmware_version, "Tarvexon RF Receiver {v}", forms::as_is),
        query("o", device, &KestoV3Settings::output_mode, "Output Mode = {v}", number),
        query("d", device, &KestoV3Settings::delimiter_char, "Delimiter = {v}", delimiter_of),
        query("e", device, &KestoV3Settings::echo_mode, "Echo Mode = {v}", on_off),
        query("m", device, &KestoV3Settings::record_marker_mode, "Marker Mode = {v}", on_off),
        query("t", device, &KestoV3Settings::terminator_char, "Terminator = {v}", terminator_text),
        query("f", device, &KestoV3Settings::rf_channel_selection, "RF channel selection is {v}.", channel_text),
        query("a", forms::Whole{}, &KestoV3State::association_mode, "Associate Transmitters (Learning) is {v}",
              learning_text),
        {"l", 1,
         [](KestoV3State& s, const Words&, std::string_view) {
             std::vector<std::string> lines;
             for (std::size_t slot = 0; slot < s.kinds.size(); ++slot) lines.push_back(learned_line_of(s, slot));
             return LineReplies{std::move(lines)};
         }},
        set("O", device, &KestoV3Settings::output_mode, Digits{5}, "Output Mode now set to {v}.", number),
        set("E", device, &KestoV3Settings::echo_mode, TwoState{}, "Echo Mode now set to {v}.", on_off),
        set("M", device, &KestoV3Settings::record_marker_mode, TwoState{}, "Marker Mode now set to {v}.", on_off),
        set("T", device, &KestoV3Settings::terminator_char, Digits{6}, "Terminator now set to {v}", terminator_text),
    };
    // PerSlot is copied into each lambda, so each row keeps its own word count.
    for (const PerSlot slot : {PerSlot{2}, PerSlot{3}}) {
        table.rows.push_back({"r", slot.query_words, [slot](KestoV3State& s, const Words& w, std::string_view) {
                                  return slot.reach(s, w, [&](Transmitter&, const std::string& n) {
                                      // The index comes back from the 1-based text, so "1" reads
                                      // readings[0].
                                      const std::size_t index = std::stoul(n) - 1;
                                      // The reading carries the terminator bytes of the current
                                      // settings, built as reading_bytes would build them.
                                      return LineReplies::reading_of(reading_bytes_of(s, index, s.readings[index]));
                                  });
                              }});
        table.rows.push_back(
            query("u", slot, &Transmitter::units_reported, "Axis {n} reports position in {v}", units_text));
        table.rows.push_back(
            query("s", slot, &Transmitter::scale_direction, "Scale direction for axis {n} is {v}", number));
        table.rows.push_back(
            query("g", slot, &Transmitter::long_scale_usage, "Long scale operation for axis {n} is {v}", enabled_text));
    }
    // The setters take the default two words only.
    constexpr PerSlot slot;
    table.rows.push_back(
        set("U", slot, &Transmitter::units_reported, Digits{3}, "Axis {n} reports position in {v}", units_text));
    table.rows.push_back(
        set("S", slot, &Transmitter::scale_direction, Digits{2}, "Scale direction for axis {n} is {v}", number));
    table.rows.push_back(set("G", slot, &Transmitter::long_scale_usage, TwoState{},
                             "Long scale operation for axis {n} is {v}", enabled_text));
    table.echo_form = LineEcho::ReplyLine;
    table.echoes_blank_lines = true;
    // Echo follows the echo setting at the moment each line arrives.
    table.echo_on = [](const KestoV3State& s) { return s.settings.echo_mode == KestoV3EchoMode::Enabled; };
    return table;
}

}  // namespace

KestoV3Receiver::Settings KestoV3Receiver::default_settings() {
    Settings s;
    s.output_mode = KestoV3OutputMode::PositionUnitsTx;
    s.delimiter_char = KestoV3DelimiterChar{','};
    s.echo_mode = KestoV3EchoMode::Disabled;
    s.record_marker_mode = KestoV3RecordMarkerMode::Disabled;
    s.terminator_char = KestoV3TerminatorChar::CrLf;
    s.rf_channel_selection = KestoV3RfChannelSelection{0};
    return s;
}

KestoV3Receiver::KestoV3Receiver(std::string firmware_version)
    : LineSimulator(kesto_v3_table(), [&] {
          // The lambda runs at once, inside the constructor, so moving firmware_version through
          // its reference capture is done before the parameter goes away.
          KestoV3State state{std::move(firmware_version), default_settings()};
          // No slot has a learned transmitter at the start.
          state.kinds.fill(KestoV3Transmitter::None);
          return state;
      }()) {}

KestoV3Receiver::Settings KestoV3Receiver::settings() const {
    return with_state([](const KestoV3State& s) { return s.settings; });
}

void KestoV3Receiver::set_settings(const Settings& settings) {
    change_state([&](KestoV3State& s) {
        // Transmitter settings follow the learned kinds, not `settings`. A slot whose kind is None
        // always ends with none. A learned slot takes the given transmitter settings, or else
        // keeps the ones it had.
        const KestoV3Transmitters kept = s.settings.transmitters;
        s.settings = settings;
        for (std::size_t slot = 0; slot < s.kinds.size(); ++slot) {
            s.settings.transmitters[slot] =
                s.kinds[slot] == KestoV3Transmitter::None
                    ? std::nullopt
                    : (settings.transmitters[slot] ? settings.transmitters[slot] : kept[slot]);
        }
    });
}

void KestoV3Receiver::learn(std::size_t slot, Transmitter kind, TransmitterSettings settings) {
    change_state([&](KestoV3State& s) {
        // A slot out of range is ignored. Learning kind None clears that slot's settings.
        if (slot >= s.kinds.size()) return;
        s.kinds[slot] = kind;
        s.settings.transmitters[slot] =
            kind == KestoV3Transmitter::None ? std::nullopt : std::optional<TransmitterSettings>(settings);
    });
}

KestoV3Receiver::Kinds KestoV3Receiver::kinds() const {
    return with_state([](const KestoV3State& s) { return s.kinds; });
}

void KestoV3Receiver::set_association_mode(AssociationMode mode) {
    change_state([&](KestoV3State& s) { s.association_mode = mode; });
}

void KestoV3Receiver::set_reading(std::size_t slot, double value) {
    change_state([&](KestoV3State& s) {
        // Out-of-range slots are ignored. The stored value is what an "r" query for that slot
        // sends.
        if (slot < s.readings.size()) s.readings[slot] = value;
    });
}

std::string KestoV3Receiver::reading_line(std::size_t slot, double value) const {
    // The line without its terminator, in the current settings.
    return with_state([&](const KestoV3State& s) { return reading_line_of(s, slot, value); });
}

std::string KestoV3Receiver::reading_bytes(std::size_t slot, double value) const {
    return with_state([&](const KestoV3State& s) { return reading_bytes_of(s, slot, value); });
}

std::string KestoV3Receiver::learned_line(std::size_t slot) const {
    return with_state([&](const KestoV3State& s) { return learned_line_of(s, slot); });
}

bool KestoV3Simulator::report_learned(std::size_t slot, KestoV3Receiver::Transmitter kind) {
    // The slot is learned first, so the line sent names the new kind. The result is whatever send
    // returns.
    receiver().learn(slot, kind);
    return send(receiver().learned_line(slot));
}

}  // namespace qorv_hardware::testing
