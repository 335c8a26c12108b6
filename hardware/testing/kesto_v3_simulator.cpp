#include "testing/kesto_v3_simulator.hpp"

#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "testing/reading_line.hpp"
#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing {

namespace {

using namespace devices::kesto_v3;
using Table = LineTable<KestoV3State>;
using Words = Table::Words;

constexpr std::string_view NO_TRANSMITTER = "No transmitter associated with ID.";

std::string slot_text(std::size_t slot) { return std::to_string(slot + 1); }

template <class Mode>
std::string on_off(Mode mode) {
    return mode == Mode::Enabled ? "on" : "off";
}

std::string delimiter_text(std::uint8_t delimiter) {
    if (delimiter == '\t') return "<tab>";
    if (delimiter == ' ') return "<space>";
    return std::string(1, static_cast<char>(delimiter));
}

std::string terminator_text(KestoV3TerminatorChar terminator) {
    static constexpr std::array<std::string_view, 6> texts{"<CR/LF>", "<CR>", "<LF/CR>", "<CR/CR>", ";", "*"};
    return std::string(texts[static_cast<std::uint8_t>(terminator)]);
}

std::string units_text(KestoV3UnitsReported units) {
    static constexpr std::array<std::string_view, 3> texts{"MM.", "Inches.", "DRO defined units."};
    return std::string(texts[static_cast<std::uint8_t>(units)]);
}

std::string kind_text(KestoV3Transmitter kind) {
    switch (kind) {
        case KestoV3Transmitter::None: return "unprogrammed";
        case KestoV3Transmitter::EncoderTransmitter: return "Encoder Type: 1";
        case KestoV3Transmitter::SPCTransmitter: return "SPC Type";
    }
    return "unprogrammed";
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
    const bool inches = slot < s.transmitters.size() && s.transmitters[slot] &&
                        s.transmitters[slot]->units_reported == KestoV3UnitsReported::Inches;
    const auto mode = static_cast<std::uint8_t>(s.output_mode);
    const bool with_units = mode == 1 || mode >= 3;
    const bool with_slot = mode >= 2;
    const char delimiter = static_cast<char>(s.delimiter_char.value);

    std::vector<std::string> fields;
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

// A one-word query of one letter.
Table::Row query(std::string_view word, std::function<std::string(const KestoV3State&)> reply) {
    return {word, 1, [reply](KestoV3State& s, const Words&, std::string_view) { return LineReplies{reply(s)}; }};
}

// A device-wide setting line "<letter> <digit>": `store` keeps a taken value and gives the
// confirmation; a value it refuses gets no answer.
Table::Row setting(std::string_view word,
                   std::function<std::optional<std::string>(KestoV3Settings&, std::string_view)> store) {
    return {word, 2, [store](KestoV3State& s, const Words& w, std::string_view) {
                const auto confirmation = store(s.settings, w[1]);
                return confirmation ? LineReplies{*confirmation} : LineReplies{};
            }};
}

// A per-slot line "<letter> <slot> [<argument>]" of `words` words; a slot without a learned
// transmitter answers that it has none.
Table::Row slot_line(
    std::string_view word, std::size_t words,
    std::function<LineReplies(KestoV3State&, std::size_t, KestoV3TransmitterSettings&, std::string_view)> answer) {
    return {word, words, [answer, words](KestoV3State& s, const Words& w, std::string_view) {
                const auto slot = sim_index_of(w[1], TRANSMITTER_SLOT_COUNT);
                if (!slot) return LineReplies{};
                auto& transmitter = s.settings.transmitters[*slot];
                if (!transmitter) return LineReplies{std::string(NO_TRANSMITTER)};
                return answer(s, *slot, *transmitter, words == 3 ? w[2] : std::string_view{});
            }};
}

std::string units_line(std::size_t slot, const KestoV3TransmitterSettings& t) {
    return "Axis " + slot_text(slot) + " reports position in " + units_text(t.units_reported);
}
std::string direction_line(std::size_t slot, const KestoV3TransmitterSettings& t) {
    return "Scale direction for axis " + slot_text(slot) + " is " +
           std::to_string(static_cast<unsigned>(t.scale_direction));
}
std::string long_scale_line(std::size_t slot, const KestoV3TransmitterSettings& t) {
    return "Long scale operation for axis " + slot_text(slot) + " is " +
           (t.long_scale_usage == KestoV3LongScaleUsageMode::Enabled ? "Enabled" : "Disabled");
}

Table kesto_v3_table() {
    Table table;
    table.rows = {
        // "D" takes the one byte behind "D " as it is, blanks included.
        {"D", 0,
         [](KestoV3State& s, const Words&, std::string_view line) {
             if (line.size() < 3 || line[1] != ' ') return LineReplies{};
             s.settings.delimiter_char = KestoV3DelimiterChar{static_cast<std::uint8_t>(line[2])};
             return LineReplies{"Delimiter now set to " + delimiter_text(s.settings.delimiter_char.value)};
         }},
        {"F", 0,
         [](KestoV3State& s, const Words&, std::string_view line) {
             if (line.size() < 3 || line[1] != ' ') return LineReplies{};
             const auto channel = channel_of(line.substr(2));
             if (!channel) return LineReplies{};
             s.settings.rf_channel_selection = KestoV3RfChannelSelection{*channel};
             return LineReplies{"New RF channel being set to " + std::to_string(*channel) + "."};
         }},
        query("v", [](const KestoV3State& s) { return "Tarvexon RF Receiver " + s.firmware_version; }),
        query("o",
              [](const KestoV3State& s) {
                  return "Output Mode = " + std::to_string(static_cast<unsigned>(s.settings.output_mode));
              }),
        query("d",
              [](const KestoV3State& s) { return "Delimiter = " + delimiter_text(s.settings.delimiter_char.value); }),
        query("e", [](const KestoV3State& s) { return "Echo Mode = " + on_off(s.settings.echo_mode); }),
        query("m", [](const KestoV3State& s) { return "Marker Mode = " + on_off(s.settings.record_marker_mode); }),
        query("t", [](const KestoV3State& s) { return "Terminator = " + terminator_text(s.settings.terminator_char); }),
        query("f",
              [](const KestoV3State& s) {
                  return "RF channel selection is " + std::to_string(s.settings.rf_channel_selection.value) + ".";
              }),
        query("a",
              [](const KestoV3State& s) {
                  return std::string("Associate Transmitters (Learning) is ") +
                         (s.association_mode == KestoV3TransmitterAssociationMode::Enabled ? "enabled." : "disabled.");
              }),
        {"l", 1,
         [](KestoV3State& s, const Words&, std::string_view) {
             std::vector<std::string> lines;
             for (std::size_t slot = 0; slot < s.kinds.size(); ++slot) lines.push_back(learned_line_of(s, slot));
             return LineReplies{std::move(lines)};
         }},
        setting("O",
                [](KestoV3Settings& s, std::string_view a) -> std::optional<std::string> {
                    const auto d = sim_digit_below(a, 5);
                    if (!d) return std::nullopt;
                    s.output_mode = static_cast<KestoV3OutputMode>(*d);
                    return "Output Mode now set to " + std::to_string(*d) + ".";
                }),
        setting("E",
                [](KestoV3Settings& s, std::string_view a) -> std::optional<std::string> {
                    const auto mode = sim_two_state<KestoV3EchoMode>(a);
                    if (!mode) return std::nullopt;
                    s.echo_mode = *mode;
                    return "Echo Mode now set to " + on_off(*mode) + ".";
                }),
        setting("M",
                [](KestoV3Settings& s, std::string_view a) -> std::optional<std::string> {
                    const auto mode = sim_two_state<KestoV3RecordMarkerMode>(a);
                    if (!mode) return std::nullopt;
                    s.record_marker_mode = *mode;
                    return "Marker Mode now set to " + on_off(*mode) + ".";
                }),
        setting("T",
                [](KestoV3Settings& s, std::string_view a) -> std::optional<std::string> {
                    const auto d = sim_digit_below(a, 6);
                    if (!d) return std::nullopt;
                    s.terminator_char = static_cast<KestoV3TerminatorChar>(*d);
                    return "Terminator now set to " + terminator_text(s.terminator_char);
                }),
    };
    // The per-slot queries also take (and ignore) a third word.
    for (const std::size_t words : {2U, 3U}) {
        table.rows.push_back(slot_line("r", words, [](KestoV3State& s, std::size_t slot, auto&, std::string_view) {
            return LineReplies::reading_of(reading_bytes_of(s, slot, s.readings[slot]));
        }));
        table.rows.push_back(slot_line("u", words, [](KestoV3State&, std::size_t slot, auto& t, std::string_view) {
            return LineReplies{units_line(slot, t)};
        }));
        table.rows.push_back(slot_line("s", words, [](KestoV3State&, std::size_t slot, auto& t, std::string_view) {
            return LineReplies{direction_line(slot, t)};
        }));
        table.rows.push_back(slot_line("g", words, [](KestoV3State&, std::size_t slot, auto& t, std::string_view) {
            return LineReplies{long_scale_line(slot, t)};
        }));
    }
    table.rows.push_back(slot_line("U", 3, [](KestoV3State&, std::size_t slot, auto& t, std::string_view a) {
        const auto d = sim_digit_below(a, 3);
        if (!d) return LineReplies{};
        t.units_reported = static_cast<KestoV3UnitsReported>(*d);
        return LineReplies{units_line(slot, t)};
    }));
    table.rows.push_back(slot_line("S", 3, [](KestoV3State&, std::size_t slot, auto& t, std::string_view a) {
        const auto d = sim_digit_below(a, 2);
        if (!d) return LineReplies{};
        t.scale_direction = static_cast<KestoV3ScaleDirectionMode>(*d);
        return LineReplies{direction_line(slot, t)};
    }));
    table.rows.push_back(slot_line("G", 3, [](KestoV3State&, std::size_t slot, auto& t, std::string_view a) {
        const auto mode = sim_two_state<KestoV3LongScaleUsageMode>(a);
        if (!mode) return LineReplies{};
        t.long_scale_usage = *mode;
        return LineReplies{long_scale_line(slot, t)};
    }));
    table.echo_form = LineEcho::ReplyLine;
    table.echoes_blank_lines = true;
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
          KestoV3State state{std::move(firmware_version), default_settings()};
          state.kinds.fill(KestoV3Transmitter::None);
          return state;
      }()) {}

KestoV3Receiver::Settings KestoV3Receiver::settings() const {
    return with_state([](const KestoV3State& s) { return s.settings; });
}

void KestoV3Receiver::set_settings(const Settings& settings) {
    change_state([&](KestoV3State& s) {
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
        if (slot < s.readings.size()) s.readings[slot] = value;
    });
}

std::string KestoV3Receiver::reading_line(std::size_t slot, double value) const {
    return with_state([&](const KestoV3State& s) { return reading_line_of(s, slot, value); });
}

std::string KestoV3Receiver::reading_bytes(std::size_t slot, double value) const {
    return with_state([&](const KestoV3State& s) { return reading_bytes_of(s, slot, value); });
}

std::string KestoV3Receiver::learned_line(std::size_t slot) const {
    return with_state([&](const KestoV3State& s) { return learned_line_of(s, slot); });
}

KestoV3Simulator::KestoV3Simulator() : KestoV3Simulator(Options{}) {}

KestoV3Simulator::KestoV3Simulator(Options options)
    : LinePtySimulator(PtyHarness::Options{options.baud_rate, '\r', options.reply_end, "\n"},
                       std::move(options.firmware_version)) {}

bool KestoV3Simulator::report_learned(std::size_t slot, KestoV3Receiver::Transmitter kind) {
    receiver().learn(slot, kind);
    return send(receiver().learned_line(slot));
}

}  // namespace qorv_hardware::testing
