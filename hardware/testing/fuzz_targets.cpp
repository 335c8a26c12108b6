#include "testing/fuzz_targets.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <expected>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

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
constexpr std::array<std::string_view, 76> TOKENS{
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
    "Terminator now set to ;",
    "Delimiter now set to ;",
    "Output Mode now set to 2",
    "Marker Mode now set to on",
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

// Streams that move the reading end: the models' confirmations of a terminator (the Kesto V4's
// and the Dravik V3's end in a dot, the Kesto V3's do not) and of the Kesto V3's delimiter,
// output mode and record marker, which decide where its readings end when the delimiter is the
// terminator's byte; readings that end in ';', '*' or a line end, and runs long enough to pass
// the waiting lines' budget.
constexpr std::size_t STREAM_LIMIT = 300 * 1024;
constexpr std::array<std::string_view, 19> CONFIRMATIONS{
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
    "Terminator now set to <CR/LF>",
    "Terminator now set to <CR>",
    "Delimiter now set to ,",
    "Delimiter now set to ;",
    "Delimiter now set to *",
    "Output Mode now set to 1",
    "Output Mode now set to 3",
    "Marker Mode now set to on",
    "Marker Mode now set to off",
};
constexpr std::array<std::string_view, 9> READINGS{
    "12.500,MM,1", "12.5,1", "*12.5,MM,2", "-0.001,IN,3", "12.5;MM;1", "12.5*MM*1", "*;12.5;MM;1", "7.25", "*,1,1",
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

// `input` with a CR put in wherever LONGEST_LINE - 1 bytes have gone by without one: CR ends a
// line on every model, so no line of it can be over-long.
std::string within_line_limit(std::string_view input) {
    std::string out;
    out.reserve(input.size() + input.size() / (LONGEST_LINE - 1) + 1);
    std::size_t since_cr = 0;
    for (const char byte : input) {
        if (since_cr == LONGEST_LINE - 1) {
            out += '\r';
            since_cr = 0;
        }
        out += byte;
        since_cr = byte == '\r' ? 0 : since_cr + 1;
    }
    return out;
}

// A stream that moves the reading end while bytes are held: parts that each begin, mostly, with a
// confirmation and go on with what the change may find held (a long line that holds ';' and '*',
// a run of readings without a line end, two readings either side of an over-long run, readings
// ended by ';', '*' or a line end), then a few readings or a token.
std::string reading_end_stream(std::mt19937_64& random) {
    const bool within_limit = random() % 2 == 0;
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
    return within_limit ? within_line_limit(input) : input;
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

std::optional<std::string> check_parsers(const FuzzInput& fuzz) {
    const std::string_view input = fuzz.bytes;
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
// model's line ends, how it is made to start in given settings, the words of the lines that may
// move where its lines end, and its setters (the Kesto V3's), each with the receiver's line that
// confirms it.
template <class ModelDevice, class ModelSimulated>
struct Poll {
    using Device = ModelDevice;
    using Message = std::remove_cvref_t<decltype(**std::declval<ModelDevice&>().poll())>;
    using Simulated = ModelSimulated;
    struct Setter {
        std::string_view confirmation;  // without its CR
        void (*call)(Device&);
        bool (*confirmed_by)(const Message&);
    };
};

// Start settings `which` (below START_SETTINGS) as indexes into each model's lists of
// terminators, delimiters, output modes and record marker modes.
struct StartIndexes {
    std::size_t terminator;
    std::size_t delimiter;
    std::size_t output;
    std::size_t marker;
};
constexpr StartIndexes start_indexes(std::size_t which) {
    return {which % 3, which / 3 % 3, which / 9 % 5, which / 45 % 2};
}

// The Kesto V4 and the Dravik V3: only a terminator the device confirms moves where their lines
// end, and no setter does.
template <class ModelDevice, class ModelSimulated>
struct ConfirmedTerminatorPoll : Poll<ModelDevice, ModelSimulated> {
    static constexpr std::string_view LINE_ENDS = "\r\n";
    static constexpr std::array<std::string_view, 1> MOVES_LINE_ENDS{"Terminator"};
    static constexpr std::array<typename Poll<ModelDevice, ModelSimulated>::Setter, 0> SETTERS{};
    // The factory settings but the terminator (CR LF, ';' or '*'), the delimiter (',', tab or
    // space), the output mode (the fifth index, which the Kesto V3 has, gives the fourth again)
    // and the record marker (off or on).
    static void start(ModelSimulated& simulated, std::size_t which) {
        auto settings = ModelSimulated::factory_settings();
        using T = decltype(settings.serial_terminator_char);
        using D = decltype(settings.serial_delimiter_char);
        using O = decltype(settings.serial_output_mode);
        using R = decltype(settings.serial_record_marker);
        constexpr std::array<T, 3> terminators{T::CrLf, T::Semicolon, T::Asterisk};
        constexpr std::array<D, 3> delimiters{D::Comma, D::Tab, D::Space};
        constexpr std::array<O, 5> outputs{O::Position, O::PositionUnits, O::PositionTx, O::PositionUnitsTx,
                                           O::PositionUnitsTx};
        const StartIndexes at = start_indexes(which);
        settings.serial_terminator_char = terminators[at.terminator];
        settings.serial_delimiter_char = delimiters[at.delimiter];
        settings.serial_output_mode = outputs[at.output];
        settings.serial_record_marker = at.marker == 0 ? R::Disabled : R::Enabled;
        simulated.set_settings(settings);
    }
};
using KestoV4Poll = ConfirmedTerminatorPoll<kesto_v4::KestoV4Device, KestoV4Receiver>;
using DravikV3Poll = ConfirmedTerminatorPoll<dravik_v3::DravikV3Device, DravikV3Multiplexer>;

struct KestoV3Poll : Poll<kesto_v3::KestoV3Device, KestoV3Receiver> {
    using D = kesto_v3::KestoV3Device;
    using M = kesto_v3::KestoV3Message;
    using T = kesto_v3::KestoV3TerminatorChar;
    using O = kesto_v3::KestoV3OutputMode;
    using R = kesto_v3::KestoV3RecordMarkerMode;
    static constexpr std::string_view LINE_ENDS = "\r";
    // Its delimiter, output mode and marker decide where a reading ends when the delimiter is the
    // terminator's byte.
    static constexpr std::array<std::string_view, 4> MOVES_LINE_ENDS{"Terminator", "Delimiter", "Output Mode",
                                                                     "Marker Mode"};
    template <class Confirmation>
    static bool is(const Message& message) {
        return std::holds_alternative<Confirmation>(message.value);
    }
    static constexpr std::array<Setter, 14> SETTERS{{
        {"Terminator now set to ;", [](D& d) { d.set_terminator_char(T::Semicolon); }, is<M::TerminatorCharSet>},
        {"Terminator now set to *", [](D& d) { d.set_terminator_char(T::Asterisk); }, is<M::TerminatorCharSet>},
        {"Terminator now set to <CR>", [](D& d) { d.set_terminator_char(T::Cr); }, is<M::TerminatorCharSet>},
        {"Terminator now set to <CR/LF>", [](D& d) { d.set_terminator_char(T::CrLf); }, is<M::TerminatorCharSet>},
        {"Delimiter now set to ,", [](D& d) { d.set_delimiter_char(','); }, is<M::DelimiterSet>},
        {"Delimiter now set to ;", [](D& d) { d.set_delimiter_char(';'); }, is<M::DelimiterSet>},
        {"Delimiter now set to *", [](D& d) { d.set_delimiter_char('*'); }, is<M::DelimiterSet>},
        {"Output Mode now set to 0", [](D& d) { d.set_output_mode(O::Position); }, is<M::OutputModeSet>},
        {"Output Mode now set to 1", [](D& d) { d.set_output_mode(O::PositionUnits); }, is<M::OutputModeSet>},
        {"Output Mode now set to 2", [](D& d) { d.set_output_mode(O::PositionTx); }, is<M::OutputModeSet>},
        {"Output Mode now set to 3", [](D& d) { d.set_output_mode(O::PositionUnitsTx); }, is<M::OutputModeSet>},
        {"Output Mode now set to 4", [](D& d) { d.set_output_mode(O::PositionUnitsTxSignal); }, is<M::OutputModeSet>},
        {"Marker Mode now set to on", [](D& d) { d.set_record_marker_mode(R::Enabled); }, is<M::RecordMarkerSet>},
        {"Marker Mode now set to off", [](D& d) { d.set_record_marker_mode(R::Disabled); }, is<M::RecordMarkerSet>},
    }};
    // The default settings but the terminator (CR LF, ';' or '*'), the delimiter (',', ';' or
    // '*'), the output mode and the record marker (off or on).
    static void start(Simulated& simulated, std::size_t which) {
        constexpr std::array<T, 3> terminators{T::CrLf, T::Semicolon, T::Asterisk};
        constexpr std::array<std::uint8_t, 3> delimiters{',', ';', '*'};
        constexpr std::array<O, 5> outputs{O::Position, O::PositionUnits, O::PositionTx, O::PositionUnitsTx,
                                           O::PositionUnitsTxSignal};
        const StartIndexes at = start_indexes(which);
        auto settings = Simulated::default_settings();
        settings.terminator_char = terminators[at.terminator];
        settings.delimiter_char = kesto_v3::KestoV3DelimiterChar{delimiters[at.delimiter]};
        settings.output_mode = outputs[at.output];
        settings.record_marker_mode = at.marker == 0 ? R::Disabled : R::Enabled;
        simulated.set_settings(settings);
    }
};

// How long a setter's line may go unconfirmed before the receiver's lines are read with its
// value (on the port's clock).
constexpr std::chrono::seconds SETTER_WAIT{2};

// One piece of the input, one read pass. Before it a setter may be called and, in a run fed as it
// is read, the device may pause (a poll finds nothing); in a run fed in groups, a piece with a
// call starts a group, sent once the call's line has gone out.
constexpr std::size_t NO_CALL = SIZE_MAX;
struct Piece {
    std::string bytes;
    bool pause_before = false;
    std::size_t call_before = NO_CALL;  // into the model's SETTERS
    bool after_write = false;
};

// Groups: the pieces up to the next call on the port at once, a group once the one before it has
// been read. AsRead: each piece queued once the one before it has been read.
enum class Feed : std::uint8_t { Groups, AsRead };

// The setters called in a run, as the rule has them: each line goes out behind the lines queued
// before it, and a setter waits for a message that confirms it (the oldest of those gone out
// that it confirms), or is taken as confirmed by a poll that finds no complete line waiting once
// SETTER_WAIT has passed since its line went out. From that poll on, the lines may be read
// otherwise than in a run that cuts the input differently or takes other time.
template <class Model>
class SetterWatch {
public:
    void call(typename Model::Device& device, std::size_t setter) {
        calls_.push_back({device.command_queue().size(), setter, std::nullopt, false});
        Model::SETTERS[setter].call(device);
    }
    [[nodiscard]] bool last_written() const { return calls_.empty() || calls_.back().written.has_value(); }
    // The outcomes before the first poll that took a setter as confirmed.
    [[nodiscard]] std::optional<std::size_t> fallback_at() const { return fallback_at_; }

    void before_poll(SerialPort::Clock::time_point now, bool line_waiting, std::size_t outcomes) {
        if (line_waiting) return;  // a confirmation may be among the lines waiting
        for (Call& call : calls_) {
            if (call.settled) continue;
            if (!call.written || now - *call.written < SETTER_WAIT) break;
            call.settled = true;
            if (!fallback_at_) fallback_at_ = outcomes;
        }
    }
    // `written`: how many queued lines the poll wrote; `message`: what it gave, if a message.
    void after_poll(std::size_t written, SerialPort::Clock::time_point now, const typename Model::Message* message) {
        for (Call& call : calls_) {
            if (call.written) continue;
            if (written > call.ahead) {
                call.written = now;
            } else {
                call.ahead -= written;
            }
        }
        if (message == nullptr) return;
        for (Call& call : calls_) {
            if (call.settled) continue;
            if (!call.written) break;
            if (Model::SETTERS[call.setter].confirmed_by(*message)) {
                call.settled = true;
                break;
            }
        }
    }

private:
    struct Call {
        std::size_t ahead;  // lines queued before it still to go out
        std::size_t setter;
        std::optional<SerialPort::Clock::time_point> written;
        bool settled;  // confirmed, or taken as confirmed
    };
    std::vector<Call> calls_;
    std::optional<std::size_t> fallback_at_;
};

struct PollRun {
    std::vector<std::string> outcomes;  // each message as JSON, each error as its text
    bool dropped = false;               // the budget dropped waiting lines
    // Outcomes before the poll in which the budget first dropped lines, and before the first poll
    // that took a setter as confirmed.
    std::optional<std::size_t> budget_at;
    std::optional<std::size_t> fallback_at;
    // Outcomes of lines that end before the stretch given to the run: every byte the buffer no
    // longer holds (taken or dropped) lies before it.
    std::size_t before_stretch = 0;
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

constexpr std::uint64_t NO_STRETCH = UINT64_MAX;

// `between_polls` is how far the port's clock moves on before each poll: the time the machine
// took between two passes, which no rule of a pass may see but the Kesto V3's wait for a
// confirmation. `stretch` is where the input's first stretch of LONGEST_LINE bytes without a
// line end starts (PollRun::before_stretch).
template <class Model>
PollRun run_poll(std::string_view input, std::size_t start, const std::vector<Piece>& pieces, Feed feed,
                 SerialPort::Clock::duration between_polls, std::uint64_t stretch) {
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
    const LineBuffer& buffer = device.line_buffer();
    const std::uint64_t first_byte = buffer.appended_total();  // where the input starts
    SetterWatch<Model> setters;

    const auto calls = static_cast<std::size_t>(
        std::ranges::count_if(pieces, [](const Piece& piece) { return piece.call_before != NO_CALL; }));
    // A call's line may wait for the lines queued at connect, each some idle polls apart.
    const std::size_t limit = 2 * pieces.size() + input.size() + 8 + 400 * calls;
    std::size_t queued = 0;  // pieces on the port so far
    int settled = 0;
    bool called = false;  // the call before the next piece has been made
    bool paused = false;  // and its pause
    for (std::size_t i = 0; i < limit && settled < 2; ++i) {
        if (queued < pieces.size() && port.pending_script_entries() == 0) {
            const Piece& piece = pieces[queued];
            if (piece.call_before != NO_CALL && !called) {
                setters.call(device, piece.call_before);
                called = true;
            }
            if (piece.pause_before && !paused) {
                paused = true;  // this poll's read finds nothing
            } else if (!piece.after_write || setters.last_written()) {
                std::size_t end = queued + 1;
                if (feed == Feed::Groups) {
                    while (end < pieces.size() && pieces[end].call_before == NO_CALL) ++end;
                }
                std::vector<std::string> passes;
                for (std::size_t p = queued; p < end; ++p) passes.push_back(pieces[p].bytes);
                port.queue_passes(passes);
                queued = end;
                called = paused = false;
            }
        }
        port.advance(between_polls);
        setters.before_poll(port.now(), device.line_waiting(), run.outcomes.size());
        const std::size_t lines_queued = device.command_queue().size();
        const std::size_t outcomes_before = run.outcomes.size();
        auto polled = device.poll();
        setters.after_poll(lines_queued - device.command_queue().size(), port.now(),
                           polled && *polled ? &**polled : nullptr);
        if (auto held = check_held(buffer, Model::LINE_ENDS)) {
            run.failure = std::move(held);
            return run;
        }
        if (buffer.waiting_bytes_dropped() > 0) {
            run.dropped = true;
            if (!run.budget_at) run.budget_at = outcomes_before;
        }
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
        // The lines taken so far end where the front is, at most where the bytes passed end.
        const std::uint64_t passed = buffer.appended_total() - first_byte;
        if (passed <= stretch || passed - stretch <= buffer.size()) run.before_stretch = run.outcomes.size();
    }
    run.fallback_at = setters.fallback_at();
    if (settled < 2) run.failure = "the polls did not work the input off";
    return run;
}

// Whether a line starts at `at` on every model, under any reading end: at the input's start, or
// after a CR (and the LF behind it).
bool line_starts_at(std::string_view input, std::size_t at) {
    if (at == 0 || input[at - 1] == '\r') return true;
    return at >= 2 && input[at - 1] == '\n' && input[at - 2] == '\r';
}

// Where a setter is called, in the runs fed in groups: before the group that starts at `at`.
struct Call {
    std::size_t at;
    std::size_t setter;
};

// On the Kesto V3: before each of its confirmations (a whole line, ended by CR), the setter it
// confirms; in one input in four, also a setter before a line start chosen at random, which
// mostly no line confirms.
template <class Model>
std::vector<Call> plan_calls(std::string_view input, std::uint64_t seed) {
    std::vector<Call> calls;
    if constexpr (!Model::SETTERS.empty()) {
        std::mt19937_64 random(seed ^ 0x5e77e25ULL);
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < input.size(); ++at) {
            if (!line_starts_at(input, at)) continue;
            starts.push_back(at);
            const std::string_view rest = input.substr(at);
            for (std::size_t setter = 0; setter < Model::SETTERS.size(); ++setter) {
                const std::string_view line = Model::SETTERS[setter].confirmation;
                if (rest.starts_with(line) && rest.size() > line.size() && rest[line.size()] == '\r') {
                    calls.push_back({at, setter});
                    break;
                }
            }
        }
        if (!starts.empty() && random() % 4 == 0) {
            const std::size_t at = starts[between(random, 0, starts.size() - 1)];
            if (std::ranges::none_of(calls, [at](const Call& call) { return call.at == at; })) {
                calls.push_back({at, between(random, 0, Model::SETTERS.size() - 1)});
                std::ranges::sort(calls, {}, &Call::at);
            }
        }
    }
    return calls;
}

// How a run fed in groups cuts each group: not at all; into random pieces, short ones as often
// as longer ones (the cuts that matter fall inside line ends); or after each run of the model's
// line ends, so that, as from the device, a confirmation is read before what follows it.
enum class Cuts : std::uint8_t { Whole, Random, AtLineEnds };

// The input in groups, one at each call, each cut as `cuts` says.
template <class Model>
std::vector<Piece> grouped_pieces(std::string_view input, const std::vector<Call>& calls, std::uint64_t seed,
                                  Cuts cuts) {
    std::mt19937_64 random(seed);
    std::vector<Piece> pieces;
    std::size_t next = 0;
    for (std::size_t at = 0; at < input.size();) {
        Piece piece;
        if (next < calls.size() && calls[next].at == at) {
            piece.call_before = calls[next].setter;
            piece.after_write = true;
            ++next;
        }
        const std::size_t group_end = next < calls.size() ? calls[next].at : input.size();
        std::size_t n = group_end - at;
        if (cuts == Cuts::Random) n = std::min(n, between(random, 1, random() % 2 == 0 ? 8 : 600));
        if (cuts == Cuts::AtLineEnds) {
            // Through the line ends that follow it too: a run of blank lines is one read.
            const std::size_t end = input.substr(0, group_end).find_first_of(Model::LINE_ENDS, at);
            if (end != std::string_view::npos) {
                n = std::min(input.substr(0, group_end).find_first_not_of(Model::LINE_ENDS, end), n + at) - at;
            }
        }
        piece.bytes = std::string(input.substr(at, n));
        pieces.push_back(std::move(piece));
        at += n;
    }
    return pieces;
}

// The input cut for a run fed as it is read: pieces of every order of size up to more than an
// over-long line (so that one read may bring a confirmation and what follows it), a pause of the
// device before some and, on a model with setters, a call before others (and now and then a
// pause right after it, while its line goes out).
template <class Model>
std::vector<Piece> interrupted_pieces(std::string_view input, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<Piece> pieces;
    for (std::size_t at = 0; at < input.size();) {
        std::size_t n = 0;
        if (random() % 3 == 0) {
            // Through the next line end and on into what follows it, up to past an over-long line.
            const std::size_t end = std::min(input.find_first_of("\r\n", at), input.size() - 1);
            n = end + 1 - at + between(random, 0, 72'000);
        } else {
            n = between(random, 1, std::size_t{1} << between(random, 0, 17));
        }
        n = std::min(n, input.size() - at);
        Piece piece{std::string(input.substr(at, n))};
        if (!Model::SETTERS.empty() && random() % 4 == 0) piece.call_before = random() % Model::SETTERS.size();
        piece.pause_before = random() % (piece.call_before == NO_CALL ? 32 : 3) == 0;
        pieces.push_back(std::move(piece));
        at += n;
    }
    return pieces;
}

// Where the input's first stretch of LONGEST_LINE bytes or more without a line end of the model
// starts, if a line that may move where lines end comes before the end of such a stretch: a run
// that has taken that line when the stretch arrives may end it otherwise than one that had not,
// and a line over the limit is dropped as it arrives, whatever a later end would have made of it.
// Otherwise NO_STRETCH: every drop is made under the settings of connect in any run.
template <class Model>
std::uint64_t stretch_after_change(std::string_view input) {
    std::size_t first_change = std::string_view::npos;
    for (const std::string_view words : Model::MOVES_LINE_ENDS)
        first_change = std::min(first_change, input.find(words));
    std::optional<std::size_t> first_long;
    for (std::size_t start = 0; start < input.size();) {
        const std::size_t end = std::min(input.find_first_of(Model::LINE_ENDS, start), input.size());
        if (end - start >= LONGEST_LINE) {
            if (!first_long) first_long = start;
            if (first_change < end) return *first_long;
        }
        start = end + 1;
    }
    return NO_STRETCH;
}

// Whether two runs gave the same outcomes: all of them, or (`limit`) the first ones, past which
// the rule lets them part; both must have given that many.
std::optional<std::string> compare_runs(const PollRun& a, std::string_view a_name, const PollRun& b,
                                        std::string_view b_name, std::optional<std::size_t> limit) {
    const auto first = [](const std::vector<std::string>& outcomes, std::size_t count) {
        return std::vector<std::string>(
            outcomes.begin(), outcomes.begin() + static_cast<std::ptrdiff_t>(std::min(count, outcomes.size())));
    };
    const std::size_t compared = limit.value_or(std::max(a.outcomes.size(), b.outcomes.size()));
    const std::vector<std::string> x = first(a.outcomes, compared);
    const std::vector<std::string> y = first(b.outcomes, compared);
    const bool short_of_limit = limit && (x.size() < compared || y.size() < compared);
    if (x == y && !short_of_limit) return std::nullopt;
    std::string report = std::to_string(a.outcomes.size()) + " " + std::string(a_name) + ", " +
                         std::to_string(b.outcomes.size()) + " " + std::string(b_name);
    if (limit) report += ", compared up to " + std::to_string(*limit);
    const auto [p, q] = std::ranges::mismatch(x, y);
    report += ", parting at " + std::to_string(p - x.begin());
    if (p != x.end()) report += "; first " + std::string(a_name) + ": " + escaped(p->substr(0, 300));
    if (q != y.end()) report += "; first " + std::string(b_name) + ": " + escaped(q->substr(0, 300));
    return report;
}

std::optional<std::size_t> earliest(std::initializer_list<std::optional<std::size_t>> limits) {
    std::optional<std::size_t> least;
    for (const auto& limit : limits) {
        if (limit && (!least || *limit < *least)) least = limit;
    }
    return least;
}

template <class Model>
std::optional<std::string> check_poll(const FuzzInput& fuzz) {
    const std::string_view input = fuzz.bytes;
    const std::vector<Call> calls = plan_calls<Model>(input, fuzz.cut_seed);
    const std::uint64_t stretch = stretch_after_change<Model>(input);
    const auto run = [&](const std::vector<Piece>& pieces, SerialPort::Clock::duration between_polls) {
        return run_poll<Model>(input, fuzz.start, pieces, Feed::Groups, between_polls, stretch);
    };
    const PollRun whole = run(grouped_pieces<Model>(input, calls, fuzz.cut_seed, Cuts::Whole), {});
    if (whole.failure) return "in one piece: " + *whole.failure;

    const std::vector<Piece> pieces = grouped_pieces<Model>(input, calls, fuzz.cut_seed, Cuts::Random);
    const PollRun cut = run(pieces, {});
    if (cut.failure) return "cut into " + std::to_string(pieces.size()) + " pieces: " + *cut.failure;
    // The same cuts with an hour between polls: far past every timing rule, none of which spans
    // two passes but the wait for a setter's confirmation.
    const PollRun late = run(pieces, std::chrono::hours(1));
    if (late.failure) return "cut, an hour between polls: " + *late.failure;
    const std::optional<std::size_t> late_limit = earliest({cut.fallback_at, late.fallback_at});
    if (auto differ = compare_runs(cut, "at once", late, "an hour apart", late_limit)) {
        return "an hour between polls changed the outcomes (" + *differ + ")";
    }
    if (!late_limit && late.dropped != cut.dropped) return "an hour between polls changed what the budget dropped";

    // The device's order (a confirmation read before what follows it), and no setter called: a
    // setter the receiver confirms changes nothing in how its lines are read.
    const PollRun lines = run(grouped_pieces<Model>(input, {}, fuzz.cut_seed, Cuts::AtLineEnds), {});
    if (lines.failure) return "cut at line ends, no setter called: " + *lines.failure;

    // Each gives the device's messages, through every confirmation, up to where the rule lets
    // the cuts part.
    const auto limit = [stretch](const PollRun& a, const PollRun& b) {
        return earliest({a.fallback_at, b.fallback_at, a.budget_at, b.budget_at,
                         stretch == NO_STRETCH
                             ? std::nullopt
                             : std::optional<std::size_t>(std::max(a.before_stretch, b.before_stretch))});
    };
    if (auto differ = compare_runs(whole, "in one piece", cut, "cut", limit(whole, cut))) {
        return "the cuts gave different outcomes (" + *differ + ")";
    }
    if (auto differ =
            compare_runs(whole, "in one piece", lines, "cut at line ends, no setter called", limit(whole, lines))) {
        return "the cuts gave different outcomes (" + *differ + ")";
    }

    // Other cuts, fed as they are read, with pauses and setter calls between pieces: the same
    // bounds hold, and the time between polls changes nothing but what a setter's wait decides.
    const std::vector<Piece> broken = interrupted_pieces<Model>(input, ~fuzz.cut_seed);
    const PollRun interrupted = run_poll<Model>(input, fuzz.start, broken, Feed::AsRead, {}, stretch);
    if (interrupted.failure) {
        return "cut into " + std::to_string(broken.size()) + " pieces, with pauses and calls: " + *interrupted.failure;
    }
    const PollRun interrupted_late =
        run_poll<Model>(input, fuzz.start, broken, Feed::AsRead, std::chrono::hours(1), stretch);
    if (interrupted_late.failure) return "with pauses and calls, an hour between polls: " + *interrupted_late.failure;
    if (auto differ = compare_runs(interrupted, "at once", interrupted_late, "an hour apart",
                                   earliest({interrupted.fallback_at, interrupted_late.fallback_at}))) {
        return "with pauses and calls, an hour between polls changed the outcomes (" + *differ + ")";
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

const std::vector<CorpusInput>& corpus_inputs() {
    static const std::vector<CorpusInput> inputs = [] {
        const auto repeated = [](std::string_view line, std::size_t count) {
            std::string bytes;
            for (std::size_t i = 0; i < count; ++i) bytes += line;
            return bytes;
        };
        // A 65,538-byte line whose first three bytes are blanks, between two short lines.
        const auto long_line = [](char blank) {
            return "abc\r\n" + std::string(3, blank) + std::string(65'535, 'x') + "\r\nafter\r\n";
        };
        // The start settings by the indexes of StartIndexes: '*', ',', position and transmitter,
        // marker on; CR LF, ',', position, units and transmitter, marker off.
        constexpr std::size_t asterisk_marked_tx = 2 + 3 * 0 + 9 * 2 + 45 * 1;
        constexpr std::size_t cr_lf_units_tx = 0 + 3 * 0 + 9 * 3 + 45 * 0;
        // A line dropped under CR LF that ';', confirmed before it, would have cut short.
        const std::string dropped_under_cr_lf = "1;2" + std::string(70'000, '#') + "###;12.500,MM,2;\r\n";
        return std::vector<CorpusInput>{
            // CR LF readings past the waiting lines' budget, and a shorter run of them that keeps
            // the line busy for more polls than a queued line waits
            {repeated("100000.000,MM,1\r\n", 16'000), std::nullopt},
            {repeated("100000.000,MM,1\r\n", 300), std::nullopt},
            {long_line(' '), std::nullopt},
            {long_line('\t'), std::nullopt},
            {long_line('\n'), std::nullopt},
            // The reading end moving while readings, a drop, or both are held
            {"Terminator now set to ;.\r\nTerminator now set to <CR/LF>.\r\n" + repeated("12.500,MM,1;", 6'000),
             std::nullopt},
            {"Terminator now set to ;.\r\nTerminator now set to <CR/LF>.\r\n7.25;" + std::string(70'000, '0') +
                 ";51.250\r\n",
             std::nullopt},
            {"Terminator now set to ;.\r\nTerminator now set to *.\r\n12.500,MM,1;7" + std::string(70'000, '#') +
                 "###*12.500,MM,2*\r\n",
             std::nullopt},
            // Two marked readings under '*' in the same read as the confirmation of ';' (the
            // Kesto V4's and the Dravik V3's form, ended by LF; then the Kesto V3's, ended by
            // CR): they are ended again under ';', two readings, not one line cut at the second
            // marker
            {"Terminator now set to ;.\n*,1,1;*,2,2;", asterisk_marked_tx},
            {"Terminator now set to ;\r*,1,1;*,2,2;", asterisk_marked_tx},
            // A line over the limit under CR LF behind the confirmation of ';', and a reading
            // after it: dropped as it arrives in one piece, read as ';' ends it when cut
            {"Terminator now set to ;.\r\n" + dropped_under_cr_lf, cr_lf_units_tx},
            {"Terminator now set to ;\r" + dropped_under_cr_lf, cr_lf_units_tx},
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
