#include "testing/fuzz_targets.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <expected>
#include <memory>
#include <type_traits>
#include <utility>

#include "json/record.hpp"
#include "json/writer.hpp"
#include "models/dravik_v3/device.hpp"
#include "models/dravik_v3/parsers.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/kesto_v3/parsers.hpp"
#include "models/kesto_v4/device.hpp"
#include "models/kesto_v4/parsers.hpp"
#include "testing/dravik_v3_simulator.hpp"
#include "testing/in_memory_port.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"

namespace qorv_hardware::testing {

namespace {

using namespace devices;

// Pieces the devices' lines are made of, spelled out.
constexpr std::array<std::string_view, 72> TOKENS{
    // replies and confirmations
    "Echo Mode = on.",
    "Echo Mode = off",
    "Echo Mode now set to on.",
    "Output Mode = 3.",
    "Output Mode = 4",
    "Keyboard output mode is 1.",
    "Delimiter = ,",
    "Delimiter = <tab>",
    "Delimiter now set to ,",
    "Marker Mode = on.",
    "Terminator = <CR/LF>.",
    "Terminator now set to ;.",
    "Axis 1 reports position in MM",
    "Axis 2 reports position in Inches",
    "Axis 3 reports position by DRO defined",
    "Scale direction for axis 1 is 1",
    "Long scale operation for axis 2 is Enabled",
    "Axis 1 linear multiplier value now 2.50000.",
    "Axis 1 Resolution is 2.",
    "Axis 2 Sensitivity is 2.",
    "Keyboard Delimiter for axis 2, index: 3 is <TAB>.",
    "Axis 1 output ports are 3.",
    "Axis Status: 07 00 FF",
    "Axis Status: 5",
    "Axis Status: zz",
    "RF channel selection is 15.",
    "New RF channel being set to 3.",
    "Associate Transmitters (Learning) is enabled.",
    "Axis 3 SPC Type",
    "Axis 4 Encoder Type: 1",
    "Axis 5 unprogrammed",
    "No transmitter associated with ID.",
    "Cannot complete command.  RF Axis has not yet reported.",
    "Axis 0 has not reported",
    "Axis 5 is an SPC transmitter.  This command not allowed.",
    "Tarvexon RF Receiver 4.2",
    "Dravik 3 1.0",
    // echoes
    "r 1",
    "e",
    "stat",
    "E 1",
    "LM 1 2.5",
    "DR 1 2",
    "ES 2 1",
    "KD 1 2 3",
    "u 9",
    "o",
    // reading fields
    "12.5",
    "-0.001",
    "1e308",
    "1e999",
    "nan",
    "inf",
    "0x10",
    ".5",
    "1.",
    ",MM,",
    ",IN,",
    ",mm,",
    "*,",
    ",1",
    ",8",
    ",9",
    ",10",
    "\t",
    " ",
    ",",
    // line ends and blanks
    "\r",
    "\n",
    "\r\n",
    "\n\r",
    "\f",
};
constexpr std::array<std::string_view, 8> ODD_BYTES{"\v",   ";",    "*",    std::string_view("\0", 1),
                                                    "\xff", "\xc3", "\x80", "\xed\xa0\x80"};

constexpr std::size_t INPUT_LIMIT = 200 * 1024;

template <class T>
const T& pick(std::mt19937_64& random, const T* items, std::size_t count) {
    return items[std::uniform_int_distribution<std::size_t>(0, count - 1)(random)];
}

std::optional<std::size_t> named_index(const auto& value) {
    using V = std::decay_t<decltype(value)>;
    if constexpr (requires { value.axis; }) {
        return value.axis;
    } else {
        (void)sizeof(V);
        return std::nullopt;
    }
}

// One parser on one trimmed line: the same answer twice, and an axis or slot the model has.
template <class Parser>
std::optional<std::string> check_parser(std::string_view name, Parser parser, std::string_view line, std::size_t axes) {
    const auto first = parser(line);
    const auto second = parser(line);
    if (!(first == second)) return std::string(name) + " answered twice differently";
    if (first.has_value()) {
        if (const auto index = named_index(first.value()); index && *index >= axes) {
            return std::string(name) + " named axis index " + std::to_string(*index);
        }
        if constexpr (requires { first.value().delimiter_index; }) {
            if (first.value().delimiter_index >= 3) return std::string(name) + " named a fourth delimiter";
        }
    }
    return std::nullopt;
}

template <auto PARSER, std::size_t AXES>
std::optional<std::string> parser_case(std::string_view name, std::string_view line) {
    return check_parser(name, PARSER, line, AXES);
}

// Every model's reply parsers, with the axes (or slots) the model has.
struct ParserCase {
    std::string_view name;
    std::optional<std::string> (*check)(std::string_view name, std::string_view line);
};
constexpr std::array PARSER_CASES{
    ParserCase{"kesto_v4 firmware", parser_case<kesto_v4::parse_firmware_version_reply, 8>},
    ParserCase{"kesto_v4 echo", parser_case<kesto_v4::parse_serial_echo_reply, 8>},
    ParserCase{"kesto_v4 output mode", parser_case<kesto_v4::parse_serial_output_mode_reply, 8>},
    ParserCase{"kesto_v4 keyboard output", parser_case<kesto_v4::parse_keyboard_output_mode_reply, 8>},
    ParserCase{"kesto_v4 delimiter", parser_case<kesto_v4::parse_serial_delimiter_reply, 8>},
    ParserCase{"kesto_v4 record marker", parser_case<kesto_v4::parse_serial_record_marker_reply, 8>},
    ParserCase{"kesto_v4 terminator", parser_case<kesto_v4::parse_serial_terminator_reply, 8>},
    ParserCase{"kesto_v4 units", parser_case<kesto_v4::parse_units_reported_reply, 8>},
    ParserCase{"kesto_v4 direction", parser_case<kesto_v4::parse_scale_direction_reply, 8>},
    ParserCase{"kesto_v4 long scale", parser_case<kesto_v4::parse_long_scale_usage_reply, 8>},
    ParserCase{"kesto_v4 output ports", parser_case<kesto_v4::parse_output_ports_reply, 8>},
    ParserCase{"kesto_v4 multiplier", parser_case<kesto_v4::parse_linear_multiplier_reply, 8>},
    ParserCase{"kesto_v4 resolution", parser_case<kesto_v4::parse_display_resolution_reply, 8>},
    ParserCase{"kesto_v4 keyboard delimiter", parser_case<kesto_v4::parse_keyboard_delimiter_reply, 8>},
    ParserCase{"kesto_v4 status", parser_case<kesto_v4::parse_axis_status_reply, 8>},
    ParserCase{"dravik_v3 firmware", parser_case<dravik_v3::parse_firmware_version_reply, 3>},
    ParserCase{"dravik_v3 echo", parser_case<dravik_v3::parse_serial_echo_reply, 3>},
    ParserCase{"dravik_v3 output mode", parser_case<dravik_v3::parse_serial_output_mode_reply, 3>},
    ParserCase{"dravik_v3 delimiter", parser_case<dravik_v3::parse_serial_delimiter_reply, 3>},
    ParserCase{"dravik_v3 record marker", parser_case<dravik_v3::parse_serial_record_marker_reply, 3>},
    ParserCase{"dravik_v3 terminator", parser_case<dravik_v3::parse_serial_terminator_reply, 3>},
    ParserCase{"dravik_v3 units", parser_case<dravik_v3::parse_units_reported_reply, 3>},
    ParserCase{"dravik_v3 direction", parser_case<dravik_v3::parse_scale_direction_reply, 3>},
    ParserCase{"dravik_v3 long scale", parser_case<dravik_v3::parse_long_scale_usage_reply, 3>},
    ParserCase{"dravik_v3 multiplier", parser_case<dravik_v3::parse_linear_multiplier_reply, 3>},
    ParserCase{"dravik_v3 resolution", parser_case<dravik_v3::parse_display_resolution_reply, 3>},
    ParserCase{"dravik_v3 sensitivity", parser_case<dravik_v3::parse_encoder_sensitivity_reply, 3>},
    ParserCase{"dravik_v3 status", parser_case<dravik_v3::parse_axis_status_reply, 3>},
    ParserCase{"kesto_v3 firmware", parser_case<kesto_v3::parse_firmware_version_reply, 8>},
    ParserCase{"kesto_v3 output mode", parser_case<kesto_v3::parse_output_mode_reply, 8>},
    ParserCase{"kesto_v3 delimiter", parser_case<kesto_v3::parse_delimiter_reply, 8>},
    ParserCase{"kesto_v3 echo", parser_case<kesto_v3::parse_echo_mode_reply, 8>},
    ParserCase{"kesto_v3 record marker", parser_case<kesto_v3::parse_record_marker_reply, 8>},
    ParserCase{"kesto_v3 terminator", parser_case<kesto_v3::parse_terminator_reply, 8>},
    ParserCase{"kesto_v3 channel", parser_case<kesto_v3::parse_rf_channel_reply, 8>},
    ParserCase{"kesto_v3 association", parser_case<kesto_v3::parse_association_mode_reply, 8>},
    ParserCase{"kesto_v3 units", parser_case<kesto_v3::parse_units_reported_reply, 8>},
    ParserCase{"kesto_v3 direction", parser_case<kesto_v3::parse_scale_direction_reply, 8>},
    ParserCase{"kesto_v3 long scale", parser_case<kesto_v3::parse_long_scale_usage_reply, 8>},
    ParserCase{"kesto_v3 transmitter", parser_case<kesto_v3::parse_transmitter_type_reply, 8>},
};

std::optional<std::string> check_parsers(std::string_view input, std::uint64_t) {
    std::size_t start = 0;
    std::optional<std::string_view> previous;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find_first_of("\r\n", start), input.size());
        const std::string_view line = trim_blanks(input.substr(start, end - start));
        start = end + 1;
        if (line == previous) continue;  // a run of blank lines is one case, not thousands
        previous = line;
        std::optional<std::string> failure;
        for (const ParserCase& parser : PARSER_CASES) {
            if (!failure) failure = parser.check(parser.name, line);
        }
        for (const std::string_view field : split_by_delimiter_char(line, ',')) {
            const auto a = kesto_v4::parse_f64(field);
            const auto b = kesto_v4::parse_f64(field);
            if (a.has_value() != b.has_value()) failure = "parse_f64 answered twice differently";
            (void)dravik_v3::parse_f64(field);
            (void)kesto_v3::parse_f64(field);
        }
        if (failure) return failure;
    }
    return std::nullopt;
}

// What differs between the models' polls: the device and the simulated model it talks to.
template <class ModelDevice, class ModelSimulated>
struct Poll {
    using Device = ModelDevice;
    using Message = std::remove_cvref_t<decltype(**std::declval<ModelDevice&>().poll())>;
    using Simulated = ModelSimulated;
};
using KestoV4Poll = Poll<kesto_v4::KestoV4Device, KestoV4Receiver>;
using DravikV3Poll = Poll<dravik_v3::DravikV3Device, DravikV3Multiplexer>;
using KestoV3Poll = Poll<kesto_v3::KestoV3Device, KestoV3Receiver>;

struct PollRun {
    std::vector<std::string> outcomes;  // each message as JSON, each error as its text
    bool dropped = false;               // the budget dropped waiting lines
    std::optional<std::string> failure;
};

// `between_polls` is how far the port's clock moves on before each poll: the time the machine
// took between two passes, which no rule of a pass may see.
template <class Model>
PollRun run_poll(std::string_view input, const std::vector<std::string>& pieces,
                 SerialPort::Clock::duration between_polls) {
    PollRun run;
    InMemoryPort port;
    typename Model::Simulated simulated;
    port.set_responder([&simulated](std::string_view line, char) { return simulated.respond(line); });
    const PortOpener opener = [&port](const std::string&,
                                      SerialBaudRate) -> std::expected<std::unique_ptr<SerialPort>, SerialError> {
        return port.handle();
    };
    auto connection = Model::Device::connect("/dev/ttyFUZZ", SerialBaudRate::B9600, opener);
    if (!connection) {
        run.failure = "connect failed: " + to_string(connection.error());
        return run;
    }
    typename Model::Device device = std::move(connection->device);
    port.set_responder({});
    port.queue_passes(pieces);

    const std::size_t limit = pieces.size() + input.size() + 8;
    int settled = 0;
    for (std::size_t i = 0; i < limit && settled < 2; ++i) {
        port.advance(between_polls);
        auto polled = device.poll();
        const LineBuffer& buffer = device.line_buffer();
        if (buffer.size() > LineBuffer::WAITING_LINES_BUDGET + LineBuffer::MAX_LINE_LENGTH) {
            run.failure = "line buffer holds " + std::to_string(buffer.size()) + " bytes";
            return run;
        }
        run.dropped = run.dropped || buffer.waiting_bytes_dropped() > 0;
        settled = (buffer.empty() && port.pending_script_entries() == 0) ? settled + 1 : 0;
        if (!polled) {
            run.outcomes.push_back("error: " + to_string(polled.error()));
            continue;
        }
        if (!*polled) continue;
        const auto& message = **polled;
        if (const auto* unrecognized = std::get_if<typename Model::Message::Unrecognized>(&message.value)) {
            if (unrecognized->message.empty() || input.find(unrecognized->message) == std::string_view::npos) {
                run.failure =
                    "unrecognized text is not a piece of the input: " + escaped(unrecognized->message.substr(0, 300));
                return run;
            }
        }
        std::string json;
        json::Writer writer(json);
        json::write_tagged_members(writer, message);
        run.outcomes.push_back(std::move(json));
    }
    if (settled < 2) run.failure = "the polls did not work the input off";
    return run;
}

template <class Model>
std::optional<std::string> check_poll(std::string_view input, std::uint64_t cut_seed) {
    const PollRun whole = run_poll<Model>(input, {std::string(input)}, {});
    if (whole.failure) return "in one piece: " + *whole.failure;

    std::mt19937_64 random(cut_seed);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < input.size();) {
        // Short pieces as often as longer ones: the cuts that matter fall inside line ends.
        const std::size_t longest = random() % 2 == 0 ? 8 : 600;
        const std::size_t n =
            std::min(std::uniform_int_distribution<std::size_t>(1, longest)(random), input.size() - at);
        pieces.emplace_back(input.substr(at, n));
        at += n;
    }
    const PollRun cut = run_poll<Model>(input, pieces, {});
    if (cut.failure) return "cut into " + std::to_string(pieces.size()) + " pieces: " + *cut.failure;
    // The same cuts with an hour between polls: far past every timing rule, none of which spans
    // two passes, so nothing may change.
    const PollRun late = run_poll<Model>(input, pieces, std::chrono::hours(1));
    if (late.failure) return "cut, an hour between polls: " + *late.failure;
    if (late.outcomes != cut.outcomes || late.dropped != cut.dropped) {
        return "an hour between polls changed the outcomes (" + std::to_string(cut.outcomes.size()) + " at once, " +
               std::to_string(late.outcomes.size()) + " an hour apart)";
    }
    if (!whole.dropped && !cut.dropped && whole.outcomes != cut.outcomes) {
        std::string report = "the cuts gave different outcomes (" + std::to_string(whole.outcomes.size()) +
                             " in one piece, " + std::to_string(cut.outcomes.size()) + " cut)";
        const auto [w, c] = std::ranges::mismatch(whole.outcomes, cut.outcomes);
        if (w != whole.outcomes.end()) report += "; first in one piece: " + escaped(w->substr(0, 300));
        if (c != cut.outcomes.end()) report += "; first cut: " + escaped(c->substr(0, 300));
        return report;
    }
    return std::nullopt;
}

}  // namespace

std::string random_device_input(std::mt19937_64& random) {
    std::string input;
    const std::size_t parts = std::uniform_int_distribution<std::size_t>(1, 60)(random);
    // One input in eight carries a run long enough to make a line over-long (of 'x', or of LF,
    // which ends no Kesto V3 line).
    const std::size_t long_run_at = random() % 8 == 0 ? random() % parts : parts;
    for (std::size_t i = 0; i < parts && input.size() < INPUT_LIMIT; ++i) {
        if (i == long_run_at) {
            input.append(std::uniform_int_distribution<std::size_t>(60'000, 70'000)(random), random() % 2 ? 'x' : '\n');
            continue;
        }
        switch (std::uniform_int_distribution<int>(0, 19)(random)) {
            case 0: input += pick(random, ODD_BYTES.data(), ODD_BYTES.size()); break;
            case 1: input.push_back(static_cast<char>(random())); break;
            default: input += pick(random, TOKENS.data(), TOKENS.size()); break;
        }
    }
    if (input.size() > INPUT_LIMIT) input.resize(INPUT_LIMIT);
    return input;
}

const std::vector<std::string>& corpus_inputs() {
    static const std::vector<std::string> inputs = [] {
        const auto repeated = [](std::string_view line, std::size_t count) {
            std::string bytes;
            for (std::size_t i = 0; i < count; ++i) bytes += line;
            return bytes;
        };
        // A 65,538-byte line whose first three bytes are blanks, between two short lines.
        const auto long_line = [](char blank) {
            return "abc\r\n" + std::string(3, blank) + std::string(65'535, 'x') + "\r\nafter\r\n";
        };
        return std::vector<std::string>{
            // CR LF readings past the waiting lines' budget, and a shorter run of them that keeps
            // the line busy for more polls than a queued line waits
            repeated("100000.000,MM,1\r\n", 16'000),
            repeated("100000.000,MM,1\r\n", 300),
            long_line(' '),
            long_line('\t'),
            long_line('\n'),
        };
    }();
    return inputs;
}

const std::vector<FuzzTarget>& fuzz_targets() {
    static const std::vector<FuzzTarget> targets{
        {"parsers", check_parsers},
        {"kesto_v4_poll", check_poll<KestoV4Poll>},
        {"dravik_v3_poll", check_poll<DravikV3Poll>},
        {"kesto_v3_poll", check_poll<KestoV3Poll>},
    };
    return targets;
}

std::string escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            out.push_back(c);
        } else {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            out += code;
        }
    }
    return out;
}

}  // namespace qorv_hardware::testing
