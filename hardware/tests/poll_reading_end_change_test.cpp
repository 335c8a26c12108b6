// A change of a setting that decides where a line ends, with bytes held: a device changes, says
// so, and sends everything after under the new setting, so each line is read with the settings
// confirmed before it. The messages of a stream are the device's however the reads cut it and
// wherever the confirmation finds bytes held; only a pause, a drop on arrival and the Kesto V3's
// wait for a confirmation that never comes may cut otherwise. Each case is polled whole and cut at
// random points, and its messages are written down as the device means them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "device_rig.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"
#include "link/errors.hpp"
#include "poll_pieces.hpp"

namespace {

using namespace qorv_hardware::devices;
using namespace qorv_hardware::testing;
using namespace std::chrono_literals;

// A part of what the device sends, read in pieces one poll each, then what is done once those
// polls are over, in this order: with `taken`, the polls go on while lines wait (a confirmation
// at its end has been read before the next part comes); the setter is called; with `send_queued`,
// idle polls on the quiet line until every queued line has gone out; the port's clock moves on by
// `advance`.
template <class Model>
struct Part {
    std::string bytes{};
    bool whole = false;  // never cut: the part comes in one read
    bool taken = false;
    std::function<void(typename Model::Device&)> setter{};
    bool send_queued = false;
    std::chrono::milliseconds advance{0};
};

template <class Model>
struct Case {
    std::string name;
    std::function<void(typename Model::Settings&)> in_force;  // the device's settings at connect
    std::vector<Part<Model>> parts;
    Polled expected;
    std::string goes_out{};            // a line the device must write, if any
    bool goes_out_while_held = false;  // on a poll that finds bytes of a line held
};

// `bytes` whole (`cut` 0), or cut at random points, short reads around the ends of a long line
// when `cut` is odd.
std::vector<std::string> cut_of(const std::string& bytes, int cut, std::mt19937& random) {
    if (bytes.empty()) return {};
    if (cut == 0) return {bytes};
    return cut_at_random(bytes, cut % 2 == 1, random);
}

std::string json_of(const auto& message) {
    return qorv_hardware::json::written(
        [&](qorv_hardware::json::Writer& w) { qorv_hardware::json::write_value(w, message); });
}

// Connects with the simulator's settings changed by the case, goes quiet, and polls each part:
// one poll a piece, so that no poll finds the line quiet before the last part; then until the
// line has been quiet for a while.
template <class Model>
Polled poll_parts(const Case<Model>& c, int cut, unsigned seed) {
    DeviceRig<Model> rig;
    auto settings = rig.simulated().settings();
    if (c.in_force) c.in_force(settings);
    rig.simulated().set_settings(settings);
    auto device = rig.quiet_connected();
    std::mt19937 random(seed);
    Polled polled;
    bool gone_out = false;
    bool gone_out_while_held = false;
    const auto poll = [&] {
        const bool held = !device.line_buffer().empty();
        auto result = device.poll();
        if (!gone_out && !c.goes_out.empty() && !rig.port.writes().empty() && rig.port.writes().back() == c.goes_out) {
            gone_out = true;
            gone_out_while_held = held;
        }
        if (!result) {
            polled.messages.push_back("error: " + to_string(result.error()));
        } else if (*result) {
            polled.messages.push_back(json_of(**result));
        }
    };
    for (const Part<Model>& part : c.parts) {
        const auto pieces = cut_of(part.bytes, part.whole ? 0 : cut, random);
        rig.port.queue_passes(pieces);
        for (std::size_t i = 0; i < pieces.size(); ++i) poll();
        while (part.taken && device.line_waiting()) poll();
        if (part.setter) part.setter(device);
        for (int i = 0; part.send_queued && !device.command_queue().empty(); ++i) {
            if (i == 1'000) {
                ADD_FAILURE() << "the queued lines never went out";
                break;
            }
            poll();
        }
        if (part.advance > 0ms) rig.port.advance(part.advance);
    }
    for (int i = 0; i < 8 || device.line_waiting(); ++i) poll();
    polled.dropped = device.line_buffer().long_lines_dropped();
    if (!c.goes_out.empty()) {
        EXPECT_TRUE(gone_out) << "never written: " << c.goes_out;
        if (c.goes_out_while_held) {
            EXPECT_TRUE(gone_out_while_held) << "written with no line held: " << c.goes_out;
        }
    }
    return polled;
}

template <class Model>
void expect_each_case(const std::vector<Case<Model>>& cases, int cuts) {
    unsigned seed = 1;
    for (const Case<Model>& c : cases) {
        SCOPED_TRACE(c.name);
        for (int cut = 0; cut <= cuts; ++cut) {
            SCOPED_TRACE("cut " + std::to_string(cut));
            EXPECT_EQ(poll_parts<Model>(c, cut, seed++), c.expected);
        }
    }
}

constexpr std::size_t OVER_LIMIT = 70'000;
// Bytes into a line too long to keep: past the limit, so that the line is being dropped.
constexpr std::size_t INTO_A_DROP = 66'000;
// The Kesto V3's queued lines, one every 360 ms while the line is busy (the rig's spacing).
constexpr auto KESTO_V3_SPACING = 360ms;
// Past the 2 s a Kesto V3 setter waits for its confirmation.
constexpr auto PAST_THE_CONFIRMATION_WAIT = 2'010ms;

// One line of a stream as the device sends it before the change and after it, and its message
// (none for the line too long to keep).
struct StreamLine {
    std::string before;
    std::string after;
    const char* json;
};

// A setting changed while the device sends a stream: the device's settings at connect, the Kesto
// V3's setter (the other models change on the confirmation alone) and its line, the line that
// confirms the change and its message, and the stream.
template <class Model>
struct Change {
    std::string name;
    std::function<void(typename Model::Settings&)> in_force;
    std::function<void(typename Model::Device&)> setter;
    std::string setter_line;
    std::string confirmation;
    std::string confirmation_json;
    std::vector<StreamLine> lines;
};

// The change confirmed before each line of its stream in turn, with the bytes after the
// confirmation held across it in every way a poll can find them: in the read with the
// confirmation, in a read of their own behind it (behind the lines still waiting before it), the
// line being received, a line being dropped, or only the next line in a later read. With a
// setter, it goes out before the stream; also while the line before the confirmation is being
// received, and once with no confirmation at all: past the wait, the lines taken are read with
// the setter's value.
template <class Model>
std::vector<Case<Model>> held_across(const Change<Model>& change) {
    using P = Part<Model>;
    std::vector<Case<Model>> cases;
    for (std::size_t boundary = 0; boundary <= change.lines.size(); ++boundary) {
        std::string before;
        std::string after;
        Polled confirmed{{}, 1};
        Polled unconfirmed{{}, 1};
        for (std::size_t i = 0; i < change.lines.size(); ++i) {
            const StreamLine& line = change.lines[i];
            if (i == boundary) confirmed.messages.push_back(change.confirmation_json);
            (i < boundary ? before : after) += i < boundary ? line.before : line.after;
            if (line.json != nullptr) {
                confirmed.messages.emplace_back(line.json);
                unconfirmed.messages.emplace_back(line.json);
            }
        }
        if (boundary == change.lines.size()) confirmed.messages.push_back(change.confirmation_json);
        const std::string with = before + change.confirmation;
        const std::size_t begun = std::min<std::size_t>(3, after.size());
        const P set{.setter = change.setter};
        const auto add = [&](const std::string& shape, std::vector<P> parts, const Polled& expected,
                             const std::string& goes_out = {}, bool while_held = false) {
            cases.push_back({change.name + ", confirmed before line " + std::to_string(boundary) + ", " + shape,
                             change.in_force, std::move(parts), expected, goes_out, while_held});
        };
        add("in the read with the confirmation", {set, P{.bytes = with + after}}, confirmed);
        add("in a read of their own behind it", {set, P{.bytes = with, .whole = true}, P{.bytes = after}}, confirmed);
        add("the line being received",
            {set, P{.bytes = with + after.substr(0, begun), .taken = true}, P{.bytes = after.substr(begun)}},
            confirmed);
        if (after.size() > INTO_A_DROP) {
            add("a line being dropped",
                {set, P{.bytes = with + after.substr(0, INTO_A_DROP), .taken = true},
                 P{.bytes = after.substr(INTO_A_DROP)}},
                confirmed);
        }
        add("the next line in a later read", {set, P{.bytes = with, .taken = true}, P{.bytes = after}}, confirmed);
        if (!change.setter) continue;
        if (boundary > 0 && change.lines[boundary - 1].json != nullptr) {
            // Connect's reading requests go out first; the setter's line then goes out on the
            // first busy poll after the spacing, while the rest of that line is still coming.
            const std::size_t rest = before.size() - 3;
            add("the line before it being received when the setter goes out",
                {P{.send_queued = true},
                 P{.bytes = before.substr(0, rest),
                   .taken = true,
                   .setter = change.setter,
                   .advance = KESTO_V3_SPACING},
                 P{.bytes = before.substr(rest) + change.confirmation + after}},
                confirmed, change.setter_line, true);
        }
        add("never confirmed: the wait runs out while the line after is being received",
            {P{.setter = change.setter, .send_queued = true},
             P{.bytes = before + after.substr(0, begun), .taken = true, .advance = PAST_THE_CONFIRMATION_WAIT},
             P{.bytes = after.substr(begun)}},
            unconfirmed, change.setter_line);
    }
    return cases;
}

// The six terminator settings: how a reading ends under each, how the device names it in its
// confirmation, and its name in a message.
struct Terminator {
    std::uint8_t setting;
    const char* ending;
    const char* confirmed;
    const char* json;
};
constexpr Terminator TERMINATORS[] = {
    {0, "\r\n", "<CR/LF>", "crLf"}, {1, "\r", "<CR>", "cr"},    {2, "\n\r", "<LF/CR>", "lfCr"},
    {3, "\r\r", "<CR/CR>", "crCr"}, {4, ";", ";", "semicolon"}, {5, "*", "*", "asterisk"},
};

constexpr const char* AXIS_0_AT_1 = R"({"type":"axisReading","axis":0,"position":1.0})";
constexpr const char* AXIS_1_AT_2 = R"({"type":"axisReading","axis":1,"position":2.0})";
constexpr const char* AXIS_2_AT_2 = R"({"type":"axisReading","axis":2,"position":2.0})";
constexpr const char* AXIS_1_AT_3_5 = R"({"type":"axisReading","axis":1,"position":3.5})";
constexpr const char* AXIS_0_AT_12_5 = R"({"type":"axisReading","axis":0,"position":12.5})";
constexpr const char* AXIS_1_AT_12_5 = R"({"type":"axisReading","axis":1,"position":12.5})";
constexpr const char* AXIS_2_AT_12_5 = R"({"type":"axisReading","axis":2,"position":12.5})";

// The stream of each change: two readings, a reply, a reply too long to keep, which holds ";" and
// "*" and so runs to its line end under every setting, and a reading. A line that ends under the
// new setting but not under the old must not come just before the reply too long to keep: held
// under the old one, it would be dropped with it on arrival (see the cases written out).
StreamLine reply_too_long(std::string_view line_end) {
    const std::string bytes = "Axis 1 " + with_ends_inside(OVER_LIMIT) + std::string(line_end);
    return {bytes, bytes, nullptr};
}
struct Reading {
    const char* sent;
    const char* json;
};
constexpr Reading READINGS[] = {
    {"1.000,MM,1", AXIS_0_AT_1},
    {"2.000,MM,3", AXIS_2_AT_2},
    {"3.500,MM,2", AXIS_1_AT_3_5},
};
std::vector<StreamLine> terminator_stream(const Terminator& from, const Terminator& to, const StreamLine& reply,
                                          std::string_view line_end) {
    const auto reading = [&](const Reading& r) {
        return StreamLine{std::string(r.sent) + from.ending, std::string(r.sent) + to.ending, r.json};
    };
    return {reading(READINGS[0]), reading(READINGS[1]), reply, reply_too_long(line_end), reading(READINGS[2])};
}

// The Kesto V4 and the Dravik V3 change their terminator when they confirm it: every setting to
// every other, and the confirmation before every line of the stream.
template <class Model>
void expect_every_terminator_change_held_across() {
    using Settings = typename Model::Settings;
    using Mode = decltype(Settings{}.serial_terminator_char);
    const StreamLine reply{"Echo Mode = on.\r\n", "Echo Mode = on.\r\n",
                           R"({"type":"serialEchoModeSet","echo_mode":"enabled"})"};
    std::vector<Case<Model>> cases;
    for (const Terminator& from : TERMINATORS) {
        for (const Terminator& to : TERMINATORS) {
            if (from.setting == to.setting) continue;
            const auto more = held_across<Model>({
                .name = std::string(from.json) + " to " + to.json,
                .in_force = [&from](Settings& s) { s.serial_terminator_char = static_cast<Mode>(from.setting); },
                .setter = {},
                .setter_line = {},
                .confirmation = std::string("Terminator now set to ") + to.confirmed + ".\r\n",
                .confirmation_json =
                    std::string(R"({"type":"serialTerminatorModeSet","serial_terminator_mode":")") + to.json + "\"}",
                .lines = terminator_stream(from, to, reply, "\r\n"),
            });
            cases.insert(cases.end(), more.begin(), more.end());
        }
    }
    expect_each_case(cases, 1);
}

TEST(PollReadingEndChange, KestoV4EveryTerminatorToEveryOtherWithBytesHeldAcrossItsConfirmation) {
    expect_every_terminator_change_held_across<KestoV4Rig>();
}

TEST(PollReadingEndChange, DravikV3EveryTerminatorToEveryOtherWithBytesHeldAcrossItsConfirmation) {
    expect_every_terminator_change_held_across<DravikV3Rig>();
}

using kesto_v3::KestoV3DelimiterChar;
using kesto_v3::KestoV3Device;
using kesto_v3::KestoV3OutputMode;
using kesto_v3::KestoV3RecordMarkerMode;
using kesto_v3::KestoV3TerminatorChar;
using KestoV3Settings = kesto_v3::KestoV3Settings;

const StreamLine KESTO_V3_REPLY{"Echo Mode = on\r", "Echo Mode = on\r", R"({"type":"echoSet","echo_mode":"enabled"})"};

TEST(PollReadingEndChange, KestoV3EveryTerminatorToEveryOtherWithBytesHeldAcrossItsConfirmation) {
    std::vector<Case<KestoV3Rig>> cases;
    for (const Terminator& from : TERMINATORS) {
        for (const Terminator& to : TERMINATORS) {
            if (from.setting == to.setting) continue;
            const auto setting = static_cast<KestoV3TerminatorChar>(to.setting);
            // The receiver leaves the period out of this confirmation.
            const auto more = held_across<KestoV3Rig>({
                .name = std::string(from.json) + " to " + to.json,
                .in_force =
                    [&from](KestoV3Settings& s) {
                        s.terminator_char = static_cast<KestoV3TerminatorChar>(from.setting);
                    },
                .setter = [setting](KestoV3Device& d) { d.set_terminator_char(setting); },
                .setter_line = "T " + std::to_string(to.setting) + "\r",
                .confirmation = std::string("Terminator now set to ") + to.confirmed + "\r",
                .confirmation_json =
                    std::string(R"({"type":"terminatorCharSet","terminator_char":")") + to.json + "\"}",
                .lines = terminator_stream(from, to, KESTO_V3_REPLY, "\r"),
            });
            cases.insert(cases.end(), more.begin(), more.end());
        }
    }
    expect_each_case(cases, 1);
}

// The receiver's settings of its reading lines: output mode, delimiter, record marker and
// terminator.
std::function<void(KestoV3Settings&)> kesto_v3_lines(KestoV3OutputMode mode, char delimiter,
                                                     KestoV3RecordMarkerMode marker, KestoV3TerminatorChar terminator) {
    return [=](KestoV3Settings& s) {
        s.output_mode = mode;
        s.delimiter_char = KestoV3DelimiterChar{static_cast<std::uint8_t>(delimiter)};
        s.record_marker_mode = marker;
        s.terminator_char = terminator;
    };
}

// The stream's three readings as the receiver sends them before and after the change.
std::vector<StreamLine> kesto_v3_stream(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    return {{before[0], after[0], AXIS_0_AT_1},
            {before[1], after[1], AXIS_2_AT_2},
            KESTO_V3_REPLY,
            reply_too_long("\r"),
            {before[2], after[2], AXIS_1_AT_3_5}};
}

// Where the Kesto V3's delimiter is its terminator's byte, a reading ends at as many of them as it
// has items (one more behind the record marker): the output mode, the delimiter and the record
// marker decide where its lines end, and the delimiter how they split, each from its confirmation
// on.
TEST(PollReadingEndChange, KestoV3OutputModeDelimiterAndMarkerWithBytesHeldAcrossTheirConfirmation) {
    using enum KestoV3OutputMode;
    constexpr auto off = KestoV3RecordMarkerMode::Disabled;
    constexpr auto on = KestoV3RecordMarkerMode::Enabled;
    constexpr auto semicolon = KestoV3TerminatorChar::Semicolon;
    constexpr auto asterisk = KestoV3TerminatorChar::Asterisk;
    const auto output = [](KestoV3OutputMode mode) { return [mode](KestoV3Device& d) { d.set_output_mode(mode); }; };
    const auto delimiter = [](char byte) {
        return [byte](KestoV3Device& d) { d.set_delimiter_char(static_cast<std::uint8_t>(byte)); };
    };
    const auto marker = [](KestoV3RecordMarkerMode mode) {
        return [mode](KestoV3Device& d) { d.set_record_marker_mode(mode); };
    };
    const std::vector<std::string> three_semicolons{"1.000;MM;1;", "2.000;MM;3;", "3.500;MM;2;"};
    const std::vector<Change<KestoV3Rig>> changes{
        {"three items to two under ';'", kesto_v3_lines(PositionUnitsTx, ';', off, semicolon), output(PositionTx),
         "O 2\r", "Output Mode now set to 2.\r", R"({"type":"outputModeSet","output_mode":"positionTx"})",
         kesto_v3_stream(three_semicolons, {"1.000;1;", "2.000;3;", "3.500;2;"})},
        {"two items to three under ';'", kesto_v3_lines(PositionTx, ';', off, semicolon), output(PositionUnitsTx),
         "O 3\r", "Output Mode now set to 3.\r", R"({"type":"outputModeSet","output_mode":"positionUnitsTx"})",
         kesto_v3_stream({"1.000;1;", "2.000;3;", "3.500;2;"}, three_semicolons)},
        {"three items to four under '*'", kesto_v3_lines(PositionUnitsTx, '*', off, asterisk),
         output(PositionUnitsTxSignal), "O 4\r", "Output Mode now set to 4.\r",
         R"({"type":"outputModeSet","output_mode":"positionUnitsTxSignal"})",
         kesto_v3_stream({"1.000*MM*1*", "2.000*MM*3*", "3.500*MM*2*"},
                         {"1.000*MM*1*99*", "2.000*MM*3*99*", "3.500*MM*2*99*"})},
        {"delimiter ';' to ',' under ';'", kesto_v3_lines(PositionUnitsTx, ';', off, semicolon), delimiter(','),
         "D ,\r", "Delimiter now set to ,\r", R"({"type":"delimiterSet","delimiter_char":44})",
         kesto_v3_stream(three_semicolons, {"1.000,MM,1;", "2.000,MM,3;", "3.500,MM,2;"})},
        {"delimiter ',' to ';' under ';'", kesto_v3_lines(PositionUnitsTx, ',', off, semicolon), delimiter(';'),
         "D ;\r", "Delimiter now set to ;\r", R"({"type":"delimiterSet","delimiter_char":59})",
         kesto_v3_stream({"1.000,MM,1;", "2.000,MM,3;", "3.500,MM,2;"}, three_semicolons)},
        {"delimiter ',' to ';' under CR LF", kesto_v3_lines(PositionUnitsTx, ',', off, KestoV3TerminatorChar::CrLf),
         delimiter(';'), "D ;\r", "Delimiter now set to ;\r", R"({"type":"delimiterSet","delimiter_char":59})",
         kesto_v3_stream({"1.000,MM,1\r\n", "2.000,MM,3\r\n", "3.500,MM,2\r\n"},
                         {"1.000;MM;1\r\n", "2.000;MM;3\r\n", "3.500;MM;2\r\n"})},
        {"record marker on under ';'", kesto_v3_lines(PositionUnitsTx, ';', off, semicolon), marker(on), "M 1\r",
         "Marker Mode now set to on.\r", R"({"type":"recordMarkerSet","record_marker_mode":"enabled"})",
         kesto_v3_stream(three_semicolons, {"*;1.000;MM;1;", "*;2.000;MM;3;", "*;3.500;MM;2;"})},
        {"record marker off under ';'", kesto_v3_lines(PositionUnitsTx, ';', on, semicolon), marker(off), "M 0\r",
         "Marker Mode now set to off.\r", R"({"type":"recordMarkerSet","record_marker_mode":"disabled"})",
         kesto_v3_stream({"*;1.000;MM;1;", "*;2.000;MM;3;", "*;3.500;MM;2;"}, three_semicolons)},
    };
    std::vector<Case<KestoV3Rig>> cases;
    for (const auto& change : changes) {
        const auto more = held_across(change);
        cases.insert(cases.end(), more.begin(), more.end());
    }
    expect_each_case(cases, 3);
}

// Cases of the Kesto V4 and the Dravik V3 written out, comma-delimited.
template <class Model>
void expect_the_lf_models_written_out() {
    using Settings = typename Model::Settings;
    using Mode = decltype(Settings{}.serial_terminator_char);
    using Output = decltype(Settings{}.serial_output_mode);
    using Delimiter = decltype(Settings{}.serial_delimiter_char);
    using Marker = decltype(Settings{}.serial_record_marker);
    using P = Part<Model>;
    const auto terminator = [](Mode mode, Output output = Output::PositionUnitsTx, Marker marker = Marker::Disabled) {
        return [mode, output, marker](Settings& s) {
            set_output(s, output, Delimiter::Comma, marker);
            s.serial_terminator_char = mode;
        };
    };
    constexpr const char* to_cr_lf = R"({"type":"serialTerminatorModeSet","serial_terminator_mode":"crLf"})";
    constexpr const char* to_semicolon = R"({"type":"serialTerminatorModeSet","serial_terminator_mode":"semicolon"})";
    constexpr const char* to_asterisk = R"({"type":"serialTerminatorModeSet","serial_terminator_mode":"asterisk"})";
    const std::string readings = repeated("12.500,MM,1;", 6'000);  // 72,000 bytes, no line end
    expect_each_case<Model>(
        {
            // A reading with the record marker, whose "*" ends nothing under ';'.
            {"record marker on, '*' to ';', two readings in the read with the confirmation",
             terminator(Mode::Asterisk, Output::PositionTx, Marker::Enabled),
             {P{.bytes = "Terminator now set to ;.\n*,1,1;*,2,2;"}},
             {{to_semicolon, AXIS_0_AT_1, AXIS_1_AT_2}, 0}},
            // Lines of one field, where a reading has a position and a slot: text the device sent,
            // the second ended by the pause.
            {"'*' to ';', then '1;2*3' and a pause",
             terminator(Mode::Asterisk, Output::PositionTx),
             {P{.bytes = "Terminator now set to ;.\r\n1;2*3"}},
             {{to_semicolon, R"({"type":"unrecognized","message":"1;"})", R"({"type":"unrecognized","message":"2*3"})"},
              0}},
            {"';' to CR LF, then '1;2*3' and a pause",
             terminator(Mode::Semicolon, Output::PositionTx),
             {P{.bytes = "Terminator now set to <CR/LF>.\r\n1;2*3"}},
             {{to_cr_lf, R"({"type":"unrecognized","message":"1;2*3"})"}, 0}},
            // The readings behind the confirmation were sent under CR LF: one line too long to
            // keep, whether they came in its read or after it.
            {"';' to CR LF, the readings in the read with the confirmation",
             terminator(Mode::Semicolon),
             {P{.bytes = "Terminator now set to <CR/LF>.\r\n" + readings, .whole = true}},
             {{to_cr_lf}, 1}},
            {"';' to CR LF, the readings after the confirmation",
             terminator(Mode::Semicolon),
             {P{.bytes = "Terminator now set to <CR/LF>.\r\n", .taken = true}, P{.bytes = readings}},
             {{to_cr_lf}, 1}},
            // A drop on arrival under ';' discarded the zeros and their ';': the bytes on either
            // side stay apart under CR LF.
            {"';' to CR LF, a reading dropped on arrival between two",
             terminator(Mode::Semicolon),
             {P{.bytes = "Terminator now set to <CR/LF>.\r\n7.25;" + std::string(OVER_LIMIT, '0') + ";51.250\r\n",
                .whole = true}},
             {{to_cr_lf, R"({"type":"unrecognized","message":"7.25;"})",
               R"({"type":"unrecognized","message":"51.250"})"},
              1}},
            // A line dropped on arrival under ';' goes on under '*' to its '*'; what came before
            // the drop began is read alone, under '*', where it is no reading.
            {"';' to '*' while a line is being dropped",
             terminator(Mode::Semicolon),
             {P{.bytes = "Terminator now set to *.\r\n12.500,MM,1;7" + std::string(OVER_LIMIT, '#'),
                .whole = true,
                .taken = true},
              P{.bytes = "###*12.500,MM,2*\r\n"}},
             {{to_asterisk, "error: error parsing message from the device: Invalid axis index string", AXIS_1_AT_12_5},
              1}},
            // The reading was sent under ';', behind the confirmation, but it came in the read
            // with it and under CR LF began the line too long that follows: it goes with the drop
            // on arrival. Under ';' that drop ends at the next ';', and the rest of the device's
            // reply comes out as a line of its own.
            {"CR LF to ';', a reading in the read with the confirmation begins a line dropped on arrival",
             terminator(Mode::CrLf),
             {P{.bytes = "Terminator now set to ;.\r\n2.000,MM,3;Axis 1 " + std::string(OVER_LIMIT, '#'),
                .whole = true},
              P{.bytes = "##;##\r\n3.500,MM,2;"}},
             {{to_semicolon, R"({"type":"unrecognized","message":"##"})", AXIS_1_AT_3_5}, 1}},
            // "1;2" went with the drop on arrival under CR LF; the drop goes on under ';' through
            // "###;", and nothing of it comes out.
            {"CR LF to ';' while a line is being dropped",
             terminator(Mode::CrLf),
             {P{.bytes = "Terminator now set to ;.\r\n1;2" + std::string(OVER_LIMIT, '#'), .whole = true},
              P{.bytes = "###;12.500,MM,2;\r\n"}},
             {{to_semicolon, AXIS_1_AT_12_5}, 1}},
        },
        3);
}

TEST(PollReadingEndChange, KestoV4CasesWrittenOut) { expect_the_lf_models_written_out<KestoV4Rig>(); }

TEST(PollReadingEndChange, DravikV3CasesWrittenOut) { expect_the_lf_models_written_out<DravikV3Rig>(); }

TEST(PollReadingEndChange, KestoV3CasesWrittenOut) {
    using enum KestoV3OutputMode;
    using P = Part<KestoV3Rig>;
    constexpr auto off = KestoV3RecordMarkerMode::Disabled;
    constexpr auto semicolon = KestoV3TerminatorChar::Semicolon;
    const auto output = [](KestoV3OutputMode mode) { return [mode](KestoV3Device& d) { d.set_output_mode(mode); }; };
    const auto terminator = [](KestoV3TerminatorChar t) { return [t](KestoV3Device& d) { d.set_terminator_char(t); }; };
    const auto comma = [](KestoV3Device& d) { d.set_delimiter_char(','); };
    constexpr const char* to_comma = R"({"type":"delimiterSet","delimiter_char":44})";
    constexpr const char* to_semicolon = R"({"type":"terminatorCharSet","terminator_char":"semicolon"})";
    constexpr const char* to_cr_lf = R"({"type":"terminatorCharSet","terminator_char":"crLf"})";
    constexpr const char* to_two = R"({"type":"outputModeSet","output_mode":"positionTx"})";
    constexpr const char* to_three = R"({"type":"outputModeSet","output_mode":"positionUnitsTx"})";
    constexpr const char* axis_2_at_13_5 = R"({"type":"axisReading","axis":2,"position":13.5})";
    constexpr const char* axis_2_at_14_5 = R"({"type":"axisReading","axis":2,"position":14.5})";
    constexpr const char* axis_2_at_15_5 = R"({"type":"axisReading","axis":2,"position":15.5})";
    constexpr const char* axis_2_at_16_5 = R"({"type":"axisReading","axis":2,"position":16.5})";
    const std::string junk(OVER_LIMIT, '#');
    expect_each_case<KestoV3Rig>(
        {
            // The poll of the read takes the first reading before the setter is called; the
            // others were sent before the confirmation, with three ';' each.
            {"delimiter ';' to ',' under ';', readings held when the setter is called",
             kesto_v3_lines(PositionUnitsTx, ';', off, semicolon),
             {P{.bytes = "12.5;MM;3;13.5;MM;3;14.5;MM;3;", .whole = true, .setter = comma},
              P{.bytes = "Delimiter now set to ,\r15.5,MM,3;"}},
             {{AXIS_2_AT_12_5, axis_2_at_13_5, axis_2_at_14_5, to_comma, axis_2_at_15_5}, 0}},
            // The receiver ends the reading it is sending when the setter comes, then confirms.
            {"terminator '*' to ';' under delimiter ';', readings held when the setter is called",
             kesto_v3_lines(PositionUnitsTx, ';', off, KestoV3TerminatorChar::Asterisk),
             {P{.bytes = "12.5;MM;3*13.5;MM;3*14.5;M", .whole = true, .setter = terminator(semicolon)},
              P{.bytes = "M;3*Terminator now set to ;\r15.5;MM;3;16.5;MM;3;"}},
             {{AXIS_2_AT_12_5, axis_2_at_13_5, axis_2_at_14_5, to_semicolon, axis_2_at_15_5, axis_2_at_16_5}, 0}},
            {"terminator '*' to ';', then '1;2*3' and a pause",
             kesto_v3_lines(PositionTx, ',', off, KestoV3TerminatorChar::Asterisk),
             {P{.setter = terminator(semicolon)}, P{.bytes = "Terminator now set to ;\r1;2*3"}},
             {{to_semicolon, R"({"type":"unrecognized","message":"1;"})", R"({"type":"unrecognized","message":"2*3"})"},
              0}},
            {"terminator ';' to CR LF, then '1;2*3' and a pause",
             kesto_v3_lines(PositionTx, ',', off, semicolon),
             {P{.setter = terminator(KestoV3TerminatorChar::CrLf)}, P{.bytes = "Terminator now set to <CR/LF>\r1;2*3"}},
             {{to_cr_lf, R"({"type":"unrecognized","message":"1;2*3"})"}, 0}},
            // A line dropped on arrival goes on under the count confirmed while it is being
            // dropped, to the ';' that ends it there; nothing of it comes out.
            {"three items to two while a line is being dropped",
             kesto_v3_lines(PositionUnitsTx, ';', off, semicolon),
             {P{.setter = output(PositionTx)},
              P{.bytes = "1.000;MM;1;Output Mode now set to 2.\r7;" + junk, .whole = true, .taken = true},
              P{.bytes = "##;2.000;2;"}},
             {{AXIS_0_AT_1, to_two, AXIS_1_AT_2}, 1}},
            {"two items to three while a line is being dropped",
             kesto_v3_lines(PositionTx, ';', off, semicolon),
             {P{.setter = output(PositionUnitsTx)},
              P{.bytes = "1.000;1;Output Mode now set to 3.\r7;" + junk, .whole = true, .taken = true},
              P{.bytes = "##;##;2.000;MM;2;"}},
             {{AXIS_0_AT_1, to_three, AXIS_1_AT_2}, 1}},
            // The dropped line has shown two ';' already: under two items it goes on to the next
            // one, where "7;8;" alone would have been a reading.
            {"three items to two while a line that has shown two ';' is being dropped",
             kesto_v3_lines(PositionUnitsTx, ';', off, semicolon),
             {P{.setter = output(PositionTx)},
              P{.bytes = "1.000;MM;1;Output Mode now set to 2.\r7;8;" + junk, .whole = true, .taken = true},
              P{.bytes = "##;2.000;2;"}},
             {{AXIS_0_AT_1, to_two, AXIS_1_AT_2}, 1}},
            // Sent under ';', but in the read with the confirmation and so held under CR LF, the
            // reading begins the line too long that follows and goes with its drop on arrival.
            // Under ';' the drop ends at the next ';': the rest of the receiver's reply comes out
            // as lines of their own.
            {"terminator CR LF to ';', a reading in the read with the confirmation begins a line dropped on arrival",
             kesto_v3_lines(PositionUnitsTx, ',', off, KestoV3TerminatorChar::CrLf),
             {P{.setter = terminator(semicolon)},
              P{.bytes = "Terminator now set to ;\r2.000,MM,3;Axis 1 " + junk, .whole = true},
              P{.bytes = "##;##;##\r3.500,MM,2;"}},
             {{to_semicolon, R"({"type":"unrecognized","message":"##;"})", R"({"type":"unrecognized","message":"##"})",
               AXIS_1_AT_3_5},
              1}},
            // The delimiter leaves the terminator's byte: the count falls from three to one, and
            // the receiver streams readings with no line end.
            {"three items to one while a line is being dropped, then a stream",
             kesto_v3_lines(PositionUnitsTx, ';', off, semicolon),
             {P{.setter = comma}, P{.bytes = "Delimiter now set to ,\r1;2" + junk, .whole = true, .taken = true},
              P{.bytes = "###;" + repeated("12.5,3;", 600)}},
             {[&] {
                  std::vector<std::string> messages{to_comma};
                  messages.insert(messages.end(), 600, AXIS_2_AT_12_5);
                  return messages;
              }(),
              1}},
        },
        3);
}

}  // namespace
