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

// What the line buffer promises, written down: no line given out is longer than 64 KiB (a
// reading's own ';' or '*' end, which the limit does not count, stays in its text), and the
// complete lines waiting keep within 256 KiB.
constexpr std::size_t LONGEST_LINE = 64 * 1024;
constexpr std::size_t WAITING_BUDGET = 256 * 1024;

// Streams that move the reading end: the models' terminator confirmations (the Kesto V3's change
// nothing, its setters do), readings that end in ';', '*' or a line end, and runs long enough to
// pass the waiting lines' budget.
constexpr std::size_t STREAM_LIMIT = 300 * 1024;
constexpr std::array<std::string_view, 10> CONFIRMATIONS{
    "Terminator now set to ;.",
    "Terminator now set to *.",
    "Terminator now set to <CR/LF>.",
    "Terminator now set to <CR>.",
    "Terminator = ;.",
    "Terminator = *.",
    "Terminator = <CR/LF>.",
    "Terminator now set to <LF/CR>.",
    "Terminator now set to ;",
    "Terminator now set to *",
};
constexpr std::array<std::string_view, 8> READINGS{
    "12.500,MM,1", "12.5,1", "*12.5,MM,2", "-0.001,IN,3", "12.5;MM;1", "12.5*MM*1", "*;12.5;MM;1", "7.25",
};
constexpr std::array<std::string_view, 6> READING_ENDS{";", "*", "\r\n", "\r", "\n\r", ""};
// Lengths of a long line: just within the limit, just past it, and further past.
constexpr std::array<std::size_t, 5> LONG_LINE_LENGTHS{65'535, 65'536, 65'537, 65'538, 66'000};
// How a long line begins: a reading (a digit, a sign, a record marker, blanks first) or a reply.
constexpr std::array<std::string_view, 6> LONG_LINE_STARTS{"7", "-", "*", "  1", "A", "Axis 1 "};

template <class T>
const T& pick(std::mt19937_64& random, const T* items, std::size_t count) {
    return items[std::uniform_int_distribution<std::size_t>(0, count - 1)(random)];
}

std::size_t between(std::mt19937_64& random, std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
}

// A line of `length` bytes that begins with `start` and holds a few ';' and '*' among digits and
// '#', ending in one of READING_ENDS (none: what follows runs on in it).
std::string long_line(std::mt19937_64& random, std::size_t length) {
    std::string line(pick(random, LONG_LINE_STARTS.data(), LONG_LINE_STARTS.size()));
    line.resize(std::max(length, line.size()), random() % 2 == 0 ? '#' : '0');
    const std::size_t ends = between(random, 0, 4);
    for (std::size_t i = 0; i < ends; ++i) line[between(random, 1, line.size() - 1)] = random() % 2 == 0 ? ';' : '*';
    line += pick(random, READING_ENDS.data(), READING_ENDS.size());
    return line;
}

// A stream that moves the reading end while bytes are held: parts that each begin, mostly, with a
// terminator confirmation and go on with what the change may find held (a long line that holds
// ';' and '*', a run of readings without a line end, two readings either side of an over-long
// run, readings ended by ';', '*' or a line end), then a few readings or a token.
std::string reading_end_stream(std::mt19937_64& random) {
    std::string input;
    const auto reading = [&random] { return pick(random, READINGS.data(), READINGS.size()); };
    const auto readings = [&](std::size_t most) {
        for (std::size_t n = between(random, 1, most); n > 0; --n) {
            input += reading();
            input += pick(random, READING_ENDS.data(), READING_ENDS.size());
        }
    };
    const std::size_t parts = between(random, 1, 4);
    for (std::size_t i = 0; i < parts && input.size() < STREAM_LIMIT; ++i) {
        if (random() % 3 != 0) {
            input += pick(random, CONFIRMATIONS.data(), CONFIRMATIONS.size());
            input += random() % 4 == 0 ? "\r" : "\r\n";
        }
        switch (between(random, 0, 5)) {
            case 0: input += long_line(random, pick(random, LONG_LINE_LENGTHS.data(), LONG_LINE_LENGTHS.size())); break;
            case 1: input += long_line(random, between(random, 60'000, 70'000)); break;
            case 2: {
                const std::string one = std::string(reading()) + (random() % 2 == 0 ? ";" : "*");
                // Now and then enough of them to pass the waiting lines' budget.
                const std::size_t most = random() % 8 == 0 ? 24'000 : 6'000;
                for (std::size_t n = between(random, 1, most); n > 0; --n) input += one;
                break;
            }
            case 3: {
                const std::string_view stop = random() % 2 == 0 ? ";" : "*";
                input += reading();
                input += stop;
                input.append(between(random, 60'000, 70'000), '0');
                input += stop;
                input += reading();
                input += "\r\n";
                break;
            }
            default: readings(40); break;
        }
        if (random() % 2 == 0) {
            readings(5);
        } else {
            input += pick(random, TOKENS.data(), TOKENS.size());
        }
    }
    return input;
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

// What differs between the models' polls: the device and the simulated model it talks to, the
// model's line ends, the settings that decide where a reading ends, and the setters that move
// that end at once (the Kesto V3's; the other models' wait for the device's confirmation).
template <class ModelDevice, class ModelSimulated>
struct Poll {
    using Device = ModelDevice;
    using Message = std::remove_cvref_t<decltype(**std::declval<ModelDevice&>().poll())>;
    using Simulated = ModelSimulated;
    using Setter = void (*)(Device&);
};

// The Kesto V4 and the Dravik V3: their cache takes a new terminator only from the device's
// confirmation, so none of their setters moves the reading end at once.
template <class ModelDevice, class ModelSimulated>
struct ConfirmedTerminatorPoll : Poll<ModelDevice, ModelSimulated> {
    static constexpr std::string_view LINE_ENDS = "\r\n";
    static constexpr std::array<typename Poll<ModelDevice, ModelSimulated>::Setter, 0> SETTERS{};
    // The factory settings but the terminator: CR LF, ';' or '*'.
    static void start(ModelSimulated& simulated, std::size_t which) {
        auto settings = ModelSimulated::factory_settings();
        using T = decltype(settings.serial_terminator_char);
        constexpr std::array<T, 3> terminators{T::CrLf, T::Semicolon, T::Asterisk};
        settings.serial_terminator_char = terminators[which % terminators.size()];
        simulated.set_settings(settings);
    }
    static std::array<int, 4> reading_end_settings(const ModelDevice& device) {
        return {static_cast<int>(device.settings().serial_terminator_char), 0, 0, 0};
    }
};
using KestoV4Poll = ConfirmedTerminatorPoll<kesto_v4::KestoV4Device, KestoV4Receiver>;
using DravikV3Poll = ConfirmedTerminatorPoll<dravik_v3::DravikV3Device, DravikV3Multiplexer>;

struct KestoV3Poll : Poll<kesto_v3::KestoV3Device, KestoV3Receiver> {
    using D = kesto_v3::KestoV3Device;
    static constexpr std::string_view LINE_ENDS = "\r";
    static constexpr std::array<Setter, 13> SETTERS{
        [](D& d) { d.set_terminator_char(kesto_v3::KestoV3TerminatorChar::Semicolon); },
        [](D& d) { d.set_terminator_char(kesto_v3::KestoV3TerminatorChar::Asterisk); },
        [](D& d) { d.set_terminator_char(kesto_v3::KestoV3TerminatorChar::Cr); },
        [](D& d) { d.set_terminator_char(kesto_v3::KestoV3TerminatorChar::CrLf); },
        [](D& d) { d.set_delimiter_char(','); },
        [](D& d) { d.set_delimiter_char(';'); },
        [](D& d) { d.set_delimiter_char('*'); },
        [](D& d) { d.set_output_mode(kesto_v3::KestoV3OutputMode::Position); },
        [](D& d) { d.set_output_mode(kesto_v3::KestoV3OutputMode::PositionUnits); },
        [](D& d) { d.set_output_mode(kesto_v3::KestoV3OutputMode::PositionUnitsTx); },
        [](D& d) { d.set_output_mode(kesto_v3::KestoV3OutputMode::PositionUnitsTxSignal); },
        [](D& d) { d.set_record_marker_mode(kesto_v3::KestoV3RecordMarkerMode::Enabled); },
        [](D& d) { d.set_record_marker_mode(kesto_v3::KestoV3RecordMarkerMode::Disabled); },
    };
    // The default settings but the terminator, the delimiter, the output mode and the marker.
    static void start(Simulated& simulated, std::size_t which) {
        using T = kesto_v3::KestoV3TerminatorChar;
        using O = kesto_v3::KestoV3OutputMode;
        constexpr std::array<T, 3> terminators{T::CrLf, T::Semicolon, T::Asterisk};
        constexpr std::array<std::uint8_t, 3> delimiters{',', ';', '*'};
        constexpr std::array<O, 5> outputs{O::Position, O::PositionUnits, O::PositionTx, O::PositionUnitsTx,
                                           O::PositionUnitsTxSignal};
        auto settings = Simulated::default_settings();
        settings.terminator_char = terminators[which % 3];
        settings.delimiter_char = kesto_v3::KestoV3DelimiterChar{delimiters[which / 3 % 3]};
        settings.output_mode = outputs[which / 9 % 5];
        settings.record_marker_mode = which / 45 % 2 == 0 ? kesto_v3::KestoV3RecordMarkerMode::Disabled
                                                          : kesto_v3::KestoV3RecordMarkerMode::Enabled;
        simulated.set_settings(settings);
    }
    static std::array<int, 4> reading_end_settings(const Device& device) {
        const auto& s = device.settings();
        return {static_cast<int>(s.terminator_char), static_cast<int>(s.delimiter_char.value),
                static_cast<int>(s.output_mode), static_cast<int>(s.record_marker_mode)};
    }
};

// One piece of the input, one read pass; before it, in a run fed as it is read, the device may
// pause (a poll finds nothing) and a setter may be called.
constexpr std::size_t NO_CALL = SIZE_MAX;
struct Piece {
    std::string bytes;
    bool pause_before = false;
    std::size_t call_before = NO_CALL;
};

// All pieces on the port before the first poll, or each queued once the one before it is read.
enum class Feed : std::uint8_t { AllAtOnce, AsRead };

struct PollRun {
    std::vector<std::string> outcomes;         // each message as JSON, each error as its text
    bool dropped = false;                      // the budget dropped waiting lines
    std::optional<std::size_t> changed_after;  // outcomes before the reading end first moved
    std::optional<std::string> failure;
};

// A text the poll made of one line (an unrecognized line, or one that is not UTF-8): a piece of
// the bytes sent, so never joined across bytes it left out, and no longer than a line may be.
std::optional<std::string> check_line_text(std::string_view text, std::string_view sent) {
    if (text.empty()) return "an empty line text";
    const bool reading_end = text.back() == ';' || text.back() == '*';
    if (text.size() > LONGEST_LINE + (reading_end ? 1 : 0)) {
        return "a line text of " + std::to_string(text.size()) + " bytes: " + escaped(text.substr(0, 300));
    }
    if (sent.find(text) == std::string_view::npos) {
        return "a line text that is not a piece of the input: " + escaped(text.substr(0, 300));
    }
    return std::nullopt;
}

// What the buffer may hold after a poll: every byte through its last line end belongs to a
// complete line waiting, and those keep within their budget; behind them at most one unfinished
// line. The public view cannot tell the waiting lines a reading end ended from the unfinished
// line, so the second bound is the budget and one whole line.
std::optional<std::string> check_held(const LineBuffer& buffer, std::string_view line_ends) {
    const std::string_view held = buffer.view();
    if (held.size() <= WAITING_BUDGET) return std::nullopt;  // the scan below is for the rare full buffer
    const std::size_t last_end = held.find_last_of(line_ends);
    const std::size_t through_last_end = last_end == std::string_view::npos ? 0 : last_end + 1;
    if (through_last_end > WAITING_BUDGET) {
        return "the line buffer holds " + std::to_string(through_last_end) + " bytes through its last line end";
    }
    if (held.size() > WAITING_BUDGET + LONGEST_LINE) {
        return "the line buffer holds " + std::to_string(held.size()) + " bytes";
    }
    return std::nullopt;
}

// `between_polls` is how far the port's clock moves on before each poll: the time the machine
// took between two passes, which no rule of a pass may see.
template <class Model>
PollRun run_poll(std::string_view input, std::size_t start, const std::vector<Piece>& pieces, Feed feed,
                 SerialPort::Clock::duration between_polls) {
    PollRun run;
    InMemoryPort port;
    typename Model::Simulated simulated;
    Model::start(simulated, start);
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
    std::size_t queued = 0;  // pieces on the port so far
    if (feed == Feed::AllAtOnce) {
        std::vector<std::string> passes;
        passes.reserve(pieces.size());
        for (const Piece& piece : pieces) passes.push_back(piece.bytes);
        port.queue_passes(passes);
        queued = pieces.size();
    }
    const auto at_connect = Model::reading_end_settings(device);

    const std::size_t limit = 2 * pieces.size() + input.size() + 8;
    int settled = 0;
    bool called = false;  // the call before the next piece has been made
    bool paused = false;  // and its pause
    for (std::size_t i = 0; i < limit && settled < 2; ++i) {
        if (queued < pieces.size() && port.pending_script_entries() == 0) {
            const Piece& piece = pieces[queued];
            if (piece.call_before != NO_CALL && !called) {
                Model::SETTERS[piece.call_before](device);
                called = true;
            }
            if (piece.pause_before && !paused) {
                paused = true;  // this poll's read finds nothing
            } else {
                port.queue_passes({piece.bytes});
                ++queued;
                called = paused = false;
            }
        }
        port.advance(between_polls);
        auto polled = device.poll();
        const LineBuffer& buffer = device.line_buffer();
        if (auto held = check_held(buffer, Model::LINE_ENDS)) {
            run.failure = std::move(held);
            return run;
        }
        run.dropped = run.dropped || buffer.waiting_bytes_dropped() > 0;
        settled = (buffer.empty() && port.pending_script_entries() == 0 && queued == pieces.size()) ? settled + 1 : 0;
        if (!polled) {
            if (const auto* bytes = std::get_if<DeviceError::FromUtf8>(&polled.error().cause)) {
                if (auto text = check_line_text(bytes->bytes, input)) {
                    run.failure = std::move(text);
                    return run;
                }
            }
            run.outcomes.push_back("error: " + to_string(polled.error()));
        } else if (*polled) {
            const auto& message = **polled;
            if (const auto* unrecognized = std::get_if<typename Model::Message::Unrecognized>(&message.value)) {
                if (auto text = check_line_text(unrecognized->message, input)) {
                    run.failure = std::move(text);
                    return run;
                }
            }
            std::string json;
            json::Writer writer(json);
            json::write_tagged_members(writer, message);
            run.outcomes.push_back(std::move(json));
        }
        if (!run.changed_after && Model::reading_end_settings(device) != at_connect) {
            run.changed_after = run.outcomes.size();
        }
    }
    if (settled < 2) run.failure = "the polls did not work the input off";
    return run;
}

// The input cut into random pieces, short ones as often as longer ones: the cuts that matter
// fall inside line ends. With `interrupted`, pieces of every order of size up to more than an
// over-long line (so that one read may bring a confirmation and what follows it), a pause of the
// device before some and, on a model with setters that move the reading end at once, a call
// before others.
template <class Model>
std::vector<Piece> cut_pieces(std::string_view input, std::uint64_t seed, bool interrupted) {
    std::mt19937_64 random(seed);
    std::vector<Piece> pieces;
    for (std::size_t at = 0; at < input.size();) {
        std::size_t n = 0;
        if (interrupted && random() % 3 == 0) {
            // Through the next line end and on into what follows it, up to past an over-long line.
            const std::size_t end = std::min(input.find_first_of("\r\n", at), input.size() - 1);
            n = end + 1 - at + between(random, 0, 72'000);
        } else if (interrupted) {
            n = between(random, 1, std::size_t{1} << between(random, 0, 17));
        } else {
            n = between(random, 1, random() % 2 == 0 ? 8 : 600);
        }
        n = std::min(n, input.size() - at);
        Piece piece{std::string(input.substr(at, n))};
        if (interrupted) {
            if (!Model::SETTERS.empty() && random() % 4 == 0) piece.call_before = random() % Model::SETTERS.size();
            // A pause right after a call takes what the call found held as a line.
            piece.pause_before = random() % (piece.call_before == NO_CALL ? 32 : 3) == 0;
        }
        pieces.push_back(std::move(piece));
        at += n;
    }
    return pieces;
}

// Where two runs' outcomes part, for the report.
std::string first_difference(const std::vector<std::string>& a, std::string_view a_name,
                             const std::vector<std::string>& b, std::string_view b_name) {
    std::string report;
    const auto [x, y] = std::ranges::mismatch(a, b);
    if (x != a.end()) report += "; first " + std::string(a_name) + ": " + escaped(x->substr(0, 300));
    if (y != b.end()) report += "; first " + std::string(b_name) + ": " + escaped(y->substr(0, 300));
    return report;
}

template <class Model>
std::optional<std::string> check_poll(std::string_view input, std::uint64_t cut_seed) {
    // The settings the device starts in, the same for every run of this input and seed.
    const std::size_t start = cut_seed % 90;
    const PollRun whole = run_poll<Model>(input, start, {Piece{std::string(input)}}, Feed::AllAtOnce, {});
    if (whole.failure) return "in one piece: " + *whole.failure;

    const std::vector<Piece> pieces = cut_pieces<Model>(input, cut_seed, false);
    const PollRun cut = run_poll<Model>(input, start, pieces, Feed::AllAtOnce, {});
    if (cut.failure) return "cut into " + std::to_string(pieces.size()) + " pieces: " + *cut.failure;
    // The same cuts with an hour between polls: far past every timing rule, none of which spans
    // two passes, so nothing may change.
    const PollRun late = run_poll<Model>(input, start, pieces, Feed::AllAtOnce, std::chrono::hours(1));
    if (late.failure) return "cut, an hour between polls: " + *late.failure;
    if (late.outcomes != cut.outcomes || late.dropped != cut.dropped) {
        return "an hour between polls changed the outcomes (" + std::to_string(cut.outcomes.size()) + " at once, " +
               std::to_string(late.outcomes.size()) + " an hour apart)";
    }
    if (!whole.dropped && !cut.dropped) {
        // Once the reading end moves, what the change finds held depends on the cuts (lines
        // already ended stay as they ended); up to then the two must agree.
        const bool moved = whole.changed_after || cut.changed_after;
        const std::size_t compared = std::min(whole.changed_after.value_or(whole.outcomes.size()),
                                              cut.changed_after.value_or(cut.outcomes.size()));
        const auto prefix = [compared](const std::vector<std::string>& outcomes) {
            return std::vector<std::string>(outcomes.begin(), outcomes.begin() + static_cast<std::ptrdiff_t>(compared));
        };
        const bool differ = moved ? prefix(whole.outcomes) != prefix(cut.outcomes) : whole.outcomes != cut.outcomes;
        if (differ) {
            return "the cuts gave different outcomes (" + std::to_string(whole.outcomes.size()) + " in one piece, " +
                   std::to_string(cut.outcomes.size()) + " cut" +
                   (moved ? ", compared up to the reading end's move" : "") + ")" +
                   first_difference(whole.outcomes, "in one piece", cut.outcomes, "cut");
        }
    }

    // Other cuts, fed as they are read, with pauses and setter calls between pieces: the same
    // bounds hold, and the time between polls changes nothing.
    const std::vector<Piece> broken = cut_pieces<Model>(input, ~cut_seed, true);
    const PollRun interrupted = run_poll<Model>(input, start, broken, Feed::AsRead, {});
    if (interrupted.failure) {
        return "cut into " + std::to_string(broken.size()) + " pieces, with pauses and calls: " + *interrupted.failure;
    }
    const PollRun interrupted_late = run_poll<Model>(input, start, broken, Feed::AsRead, std::chrono::hours(1));
    if (interrupted_late.failure) return "with pauses and calls, an hour between polls: " + *interrupted_late.failure;
    if (interrupted_late.outcomes != interrupted.outcomes) {
        return "with pauses and calls, an hour between polls changed the outcomes" +
               first_difference(interrupted.outcomes, "at once", interrupted_late.outcomes, "an hour apart");
    }
    return std::nullopt;
}

}  // namespace

std::string random_device_input(std::mt19937_64& random) {
    // One input in 32 is a stream that moves the reading end (a long one, which costs the polls
    // more than another input); the draw is made on a copy, so the other inputs are the ones each
    // seed always gave.
    if (std::mt19937_64 fork = random; fork() % 32 == 0) {
        random = fork;
        return reading_end_stream(random);
    }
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

std::string random_reading_end_stream(std::mt19937_64& random) { return reading_end_stream(random); }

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
            // The reading end moving while readings, a drop, or both are held
            "Terminator now set to ;.\r\nTerminator now set to <CR/LF>.\r\n" + repeated("12.500,MM,1;", 6'000),
            "Terminator now set to ;.\r\nTerminator now set to <CR/LF>.\r\n7.25;" + std::string(70'000, '0') +
                ";51.250\r\n",
            "Terminator now set to ;.\r\nTerminator now set to *.\r\n12.500,MM,1;7" + std::string(70'000, '#') +
                "###*12.500,MM,2*\r\n",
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
