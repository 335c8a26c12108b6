// A change of the reading end while bytes are held: lines that had ended keep their ends and are
// read as they ended, the change acts on the line being sent and on what follows, and whatever the
// poll takes is a run of bytes the device sent one after another, within the limit, however the
// reads cut the bytes.

#include <gtest/gtest.h>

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

// A part of what the device sends, read in pieces one poll each, and what is done to the device
// once its polls are over (a setter, for the model whose cache takes a setter's value at once).
// With `taken`, the polls go on while lines wait, so that a confirmation at its end has been read
// before the next part comes: the device then sends the rest under the new setting.
template <class Model>
struct Part {
    std::string bytes;
    std::function<void(typename Model::Device&)> then;
    bool whole = false;  // never cut: the part comes in one read
    bool taken = false;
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

// Connects with the simulator's settings changed by `in_force`, goes quiet, and polls each part:
// one poll a piece, so that no poll finds the line quiet before the last part; then until the
// line has been quiet for a while.
template <class Model>
Polled poll_parts(const std::function<void(typename Model::Settings&)>& in_force, const std::vector<Part<Model>>& parts,
                  int cut, unsigned seed) {
    DeviceRig<Model> rig;
    auto settings = rig.simulated().settings();
    in_force(settings);
    rig.simulated().set_settings(settings);
    auto device = rig.quiet_connected();
    std::mt19937 random(seed);
    Polled polled;
    const auto poll = [&] {
        auto result = device.poll();
        if (!result) {
            polled.messages.push_back("error: " + to_string(result.error()));
        } else if (*result) {
            polled.messages.push_back(json_of(**result));
        }
    };
    for (const Part<Model>& part : parts) {
        const auto pieces = cut_of(part.bytes, part.whole ? 0 : cut, random);
        rig.port.queue_passes(pieces);
        for (std::size_t i = 0; i < pieces.size(); ++i) poll();
        while (part.taken && device.line_waiting()) poll();
        if (part.then) part.then(device);
    }
    for (int i = 0; i < 8 || device.line_waiting(); ++i) poll();
    polled.dropped = device.line_buffer().long_lines_dropped();
    return polled;
}

template <class Model>
struct Case {
    std::string name;
    std::function<void(typename Model::Settings&)> in_force;
    std::vector<Part<Model>> parts;
    Polled expected;
};

template <class Model>
void expect_each_case(const std::vector<Case<Model>>& cases, int cuts) {
    unsigned seed = 1;
    for (const Case<Model>& c : cases) {
        SCOPED_TRACE(c.name);
        for (int cut = 0; cut <= cuts; ++cut) {
            SCOPED_TRACE("cut " + std::to_string(cut));
            EXPECT_EQ(poll_parts<Model>(c.in_force, c.parts, cut, seed++), c.expected);
        }
    }
}

// The six terminator settings: how a reading ends under each, and how the Kesto V4 and the Dravik
// V3 confirm it (the Kesto V3 drops the period).
struct Terminator {
    std::uint8_t setting;
    const char* ending;
    const char* confirmed;  // "Terminator now set to " and this
    const char* json;
};
constexpr Terminator TERMINATORS[] = {
    {0, "\r\n", "<CR/LF>", "crLf"}, {1, "\r", "<CR>", "cr"},    {2, "\n\r", "<LF/CR>", "lfCr"},
    {3, "\r\r", "<CR/CR>", "crCr"}, {4, ";", ";", "semicolon"}, {5, "*", "*", "asterisk"},
};

constexpr std::size_t OVER_LIMIT = 70'000;

// A short stream: three readings around a reply too long to keep, which holds ";" and "*" and so
// runs to its line end under every setting.
struct Reading {
    const char* sent;
    const char* json;
};
constexpr Reading READINGS[] = {
    {"1.000,MM,1", R"({"type":"axisReading","axis":0,"position":1.0})"},
    {"2.000,MM,3", R"({"type":"axisReading","axis":2,"position":2.0})"},
    {nullptr, nullptr},  // the over-long reply
    {"3.500,MM,2", R"({"type":"axisReading","axis":1,"position":3.5})"},
};

// The device changes its terminator from `from` to `to` after `boundary` lines of the stream: what
// comes before is sent the old way, what comes after the new way. `change` gives what marks the
// change in the bytes (the confirmation) and its message, if any.
struct Stream {
    std::string before;
    std::string after;
    std::vector<std::string> expected;
};
Stream stream_changed_at(std::size_t boundary, const Terminator& from, const Terminator& to, std::string_view line_end,
                         const std::string& confirmation, const char* confirmation_json) {
    Stream stream;
    for (std::size_t i = 0; i < std::size(READINGS); ++i) {
        const Terminator& ending = i < boundary ? from : to;
        std::string& bytes = i < boundary ? stream.before : stream.after;
        if (i == boundary && !confirmation.empty()) {
            stream.before += confirmation;
            stream.expected.emplace_back(confirmation_json);
        }
        if (READINGS[i].sent == nullptr) {
            bytes += "Axis 1 " + with_ends_inside(OVER_LIMIT) + std::string(line_end);
            continue;
        }
        bytes += std::string(READINGS[i].sent) + ending.ending;
        stream.expected.emplace_back(READINGS[i].json);
    }
    if (boundary == std::size(READINGS) && !confirmation.empty()) {
        stream.before += confirmation;
        stream.expected.emplace_back(confirmation_json);
    }
    return stream;
}

template <class Model>
void expect_every_change_at_every_boundary_confirmed() {
    using Settings = typename Model::Settings;
    using Mode = decltype(Settings{}.serial_terminator_char);
    std::vector<Case<Model>> cases;
    for (const Terminator& from : TERMINATORS) {
        for (const Terminator& to : TERMINATORS) {
            if (from.setting == to.setting) continue;
            for (std::size_t boundary = 0; boundary <= std::size(READINGS); ++boundary) {
                const std::string json =
                    std::string(R"({"type":"serialTerminatorModeSet","serial_terminator_mode":")") + to.json + "\"}";
                const Stream stream =
                    stream_changed_at(boundary, from, to, "\r\n",
                                      std::string("Terminator now set to ") + to.confirmed + ".\r\n", json.c_str());
                // The device has begun its next line when the confirmation is read: the change
                // finds those bytes held.
                const std::size_t begun = std::min<std::size_t>(3, stream.after.size());
                cases.push_back({std::string(from.json) + " to " + to.json + " after line " + std::to_string(boundary),
                                 [&from](Settings& s) { s.serial_terminator_char = static_cast<Mode>(from.setting); },
                                 {{stream.before + stream.after.substr(0, begun), {}, false, true},
                                  {stream.after.substr(begun), {}}},
                                 {stream.expected, 1}});
            }
        }
    }
    expect_each_case(cases, 1);
}

TEST(PollReadingEndChange, KestoV4EveryTerminatorChangedToEveryOtherAtEveryLineOfAStreamAroundADrop) {
    expect_every_change_at_every_boundary_confirmed<KestoV4Rig>();
}

TEST(PollReadingEndChange, DravikV3EveryTerminatorChangedToEveryOtherAtEveryLineOfAStreamAroundADrop) {
    expect_every_change_at_every_boundary_confirmed<DravikV3Rig>();
}

TEST(PollReadingEndChange, KestoV3EveryTerminatorSetToEveryOtherAtEveryLineOfAStreamAroundADrop) {
    using Settings = kesto_v3::KestoV3Settings;
    using kesto_v3::KestoV3TerminatorChar;
    std::vector<Case<KestoV3Rig>> cases;
    for (const Terminator& from : TERMINATORS) {
        for (const Terminator& to : TERMINATORS) {
            if (from.setting == to.setting) continue;
            for (std::size_t boundary = 0; boundary <= std::size(READINGS); ++boundary) {
                const Stream stream = stream_changed_at(boundary, from, to, "\r", "", nullptr);
                const auto setting = static_cast<KestoV3TerminatorChar>(to.setting);
                cases.push_back(
                    {std::string(from.json) + " to " + to.json + " after line " + std::to_string(boundary),
                     [&from](Settings& s) { s.terminator_char = static_cast<KestoV3TerminatorChar>(from.setting); },
                     {{stream.before, [setting](kesto_v3::KestoV3Device& d) { d.set_terminator_char(setting); }},
                      {stream.after, {}}},
                     {stream.expected, 1}});
            }
        }
    }
    expect_each_case(cases, 1);
}

constexpr const char* V4_TO_CR_LF = R"({"type":"serialTerminatorModeSet","serial_terminator_mode":"crLf"})";
constexpr const char* V4_TO_ASTERISK = R"({"type":"serialTerminatorModeSet","serial_terminator_mode":"asterisk"})";
constexpr const char* V4_AXIS_1 = R"({"type":"axisReading","axis":0,"position":12.5})";
constexpr const char* V4_AXIS_2 = R"({"type":"axisReading","axis":1,"position":12.5})";

TEST(PollReadingEndChange, KestoV4ReadingsEndedBeforeAConfirmationAreReadAsTheyEnded) {
    const auto semicolon = [](kesto_v4::KestoV4Settings& s) {
        s.serial_terminator_char = kesto_v4::KestoV4SerialTerminatorMode::Semicolon;
    };
    using P = Part<KestoV4Rig>;
    const std::string readings = repeated("12.500,MM,1;", 6'000);  // 72,000 bytes, no line end
    expect_each_case<KestoV4Rig>(
        {
            // In the read that brought the confirmation, each reading ended at its ";".
            {"the readings came with the confirmation",
             semicolon,
             {P{"Terminator now set to <CR/LF>.\r\n" + readings, {}, true}},
             {[&] {
                  std::vector<std::string> messages{V4_TO_CR_LF};
                  messages.insert(messages.end(), 6'000, V4_AXIS_1);
                  return messages;
              }(),
              0}},
            // Sent after it, they are one line too long to keep.
            {"the readings came after the confirmation",
             semicolon,
             {P{"Terminator now set to <CR/LF>.\r\n", {}, false, true}, P{readings, {}}},
             {{V4_TO_CR_LF}, 1}},
            // The bytes on either side of a dropped reading never make one line.
            {"a reading dropped under ';' between two ended the old and the new way",
             semicolon,
             {P{"Terminator now set to <CR/LF>.\r\n7.25;" + std::string(OVER_LIMIT, '0') + ";51.250\r\n", {}, true}},
             {{V4_TO_CR_LF, R"({"type":"unrecognized","message":"7.25;"})",
               R"({"type":"unrecognized","message":"51.250"})"},
              1}},
            // A drop under way when the change comes ends at the first end of the new rule, and the
            // reading that ended before it stays a reading.
            {"a drop under ';' goes on under '*'",
             semicolon,
             {P{"Terminator now set to *.\r\n12.500,MM,1;7" + std::string(OVER_LIMIT, '#'), {}, true, true},
              P{"###*12.500,MM,2*\r\n", {}}},
             {{V4_TO_ASTERISK, V4_AXIS_1, V4_AXIS_2}, 1}},
        },
        3);
}

// The Kesto V3 whose delimiter is its terminator's byte: a reading ends at as many of them as it
// has items, one more behind the record marker; setters change that at once.
TEST(PollReadingEndChange, KestoV3TheCountOfItsDelimiterRisesAndFallsBetweenAndDuringLines) {
    using kesto_v3::KestoV3Device;
    using kesto_v3::KestoV3OutputMode;
    using Settings = kesto_v3::KestoV3Settings;
    using P = Part<KestoV3Rig>;
    const auto semicolons = [](KestoV3OutputMode mode) {
        return [mode](Settings& s) {
            s.terminator_char = kesto_v3::KestoV3TerminatorChar::Semicolon;
            s.delimiter_char = kesto_v3::KestoV3DelimiterChar{';'};
            s.output_mode = mode;
            s.record_marker_mode = kesto_v3::KestoV3RecordMarkerMode::Disabled;
        };
    };
    const auto output = [](KestoV3OutputMode mode) { return [mode](KestoV3Device& d) { d.set_output_mode(mode); }; };
    const auto comma = [](KestoV3Device& d) { d.set_delimiter_char(','); };
    const std::string slot_1 = R"({"type":"axisReading","axis":0,"position":1.0})";
    const std::string slot_2 = R"({"type":"axisReading","axis":1,"position":2.0})";
    const std::string slot_3 = R"({"type":"axisReading","axis":2,"position":12.5})";
    const std::string junk(OVER_LIMIT, '#');
    // Three items (position, units, slot) against two (position, slot), at every line boundary.
    const std::vector<std::string> three{"1.000;MM;1;", "2.000;MM;2;"};
    const std::vector<std::string> two{"1.000;1;", "2.000;2;"};
    std::vector<Case<KestoV3Rig>> cases;
    for (std::size_t boundary = 0; boundary <= 2; ++boundary) {
        std::string falling_before;
        std::string falling_after;
        std::string rising_before;
        std::string rising_after;
        for (std::size_t i = 0; i < 2; ++i) {
            (i < boundary ? falling_before : falling_after) += i < boundary ? three[i] : two[i];
            (i < boundary ? rising_before : rising_after) += i < boundary ? two[i] : three[i];
        }
        const std::string at = " after line " + std::to_string(boundary);
        cases.push_back({"three items to two" + at,
                         semicolons(KestoV3OutputMode::PositionUnitsTx),
                         {P{falling_before, output(KestoV3OutputMode::PositionTx)}, P{falling_after, {}}},
                         {{slot_1, slot_2}, 0}});
        cases.push_back({"two items to three" + at,
                         semicolons(KestoV3OutputMode::PositionTx),
                         {P{rising_before, output(KestoV3OutputMode::PositionUnitsTx)}, P{rising_after, {}}},
                         {{slot_1, slot_2}, 0}});
    }
    // During a drop: a count already at the new number ends it at the change; one below it goes on
    // to the new number.
    cases.push_back({"a drop that has seen two ends when two become enough",
                     semicolons(KestoV3OutputMode::PositionUnitsTx),
                     {P{"1.000;MM;1;7;8;" + junk, output(KestoV3OutputMode::PositionTx)}, P{"2.000;2;", {}}},
                     {{slot_1, slot_2}, 1}});
    cases.push_back({"a drop that has seen two goes on when three are needed",
                     semicolons(KestoV3OutputMode::PositionTx),
                     {P{"1.000;1;7;" + junk, output(KestoV3OutputMode::PositionUnitsTx)}, P{"##;##;2.000;MM;2;", {}}},
                     {{slot_1, slot_2}, 1}});
    // The delimiter leaves the terminator's byte: the count falls from three to one, and the
    // receiver streams readings with no line end.
    cases.push_back({"three to one during a drop, then a stream",
                     semicolons(KestoV3OutputMode::PositionUnitsTx),
                     {P{"1;2" + junk, comma}, P{repeated("12.5,3;", 600), {}}},
                     {std::vector<std::string>(600, slot_3), 1}});
    expect_each_case(cases, 3);
}

}  // namespace
