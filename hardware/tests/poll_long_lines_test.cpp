// Lines too long to keep, under every reading terminator setting: the line buffer drops exactly
// the line the poll would have taken, whole, and what the poll takes before and after it is a line
// or a reading the device sent, however the reads cut the bytes.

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
using qorv_hardware::testing::cut_at_random;
using qorv_hardware::testing::DeviceRig;
using qorv_hardware::testing::DravikV3Rig;
using qorv_hardware::testing::KestoV3Rig;
using qorv_hardware::testing::KestoV4Rig;
using qorv_hardware::testing::Polled;
using qorv_hardware::testing::repeated;
using qorv_hardware::testing::with_ends_inside;

constexpr std::size_t LIMIT = 64 * 1024;  // the longest line kept, its line end not counted

// Connects with the simulator's own settings changed by `in_force`, goes quiet and polls the
// pieces, one read pass each, and then until the line has been quiet for a while.
template <class Model>
Polled poll_pieces(const std::function<void(typename Model::Settings&)>& in_force,
                   const std::vector<std::string>& pieces) {
    DeviceRig<Model> rig;
    auto settings = rig.simulated().settings();
    in_force(settings);
    rig.simulated().set_settings(settings);
    auto device = rig.quiet_connected();
    rig.port.queue_passes(pieces);
    Polled polled;
    for (std::size_t i = 0; i < pieces.size() + 8; ++i) {
        auto result = device.poll();
        if (!result) {
            polled.messages.push_back("error: " + to_string(result.error()));
        } else if (*result) {
            polled.messages.push_back(qorv_hardware::json::written(
                [&](qorv_hardware::json::Writer& w) { qorv_hardware::json::write_value(w, **result); }));
        }
    }
    polled.dropped = device.line_buffer().long_lines_dropped();
    return polled;
}

// `bytes` whole, and cut at random points four ways.
std::vector<std::vector<std::string>> cuts_of(const std::string& bytes, unsigned seed) {
    std::vector<std::vector<std::string>> cuts{{bytes}};
    std::mt19937 random(seed);
    for (int cut = 0; cut < 4; ++cut) cuts.push_back(cut_at_random(bytes, cut % 2 == 1, random));
    return cuts;
}

struct Case {
    std::string name;
    std::function<Polled(const std::vector<std::string>&)> poll;
    std::string bytes;
    Polled expected;
};

template <class Model>
std::function<Polled(const std::vector<std::string>&)> on(std::function<void(typename Model::Settings&)> in_force) {
    return [in_force = std::move(in_force)](const std::vector<std::string>& pieces) {
        return poll_pieces<Model>(in_force, pieces);
    };
}

struct Terminator {
    std::uint8_t setting;
    const char* name;
};
constexpr Terminator TERMINATORS[] = {
    {0, "CR LF"}, {1, "CR"}, {2, "LF CR"}, {3, "CR CR"}, {4, "';'"}, {5, "'*'"},
};

constexpr const char* LF_ECHO_OFF = "Echo Mode now set to off.\r\n";
constexpr const char* LF_ECHO_OFF_JSON = R"({"type":"serialEchoModeSet","echo_mode":"disabled"})";
constexpr const char* KESTO_V3_ECHO_OFF = "Echo Mode now set to off.\r";
constexpr const char* KESTO_V3_ECHO_OFF_JSON = R"({"type":"echoSet","echo_mode":"disabled"})";

// One model's row: how to put a terminator setting in force, its line end and its confirmation.
struct ModelRow {
    const char* name;
    std::function<std::function<Polled(const std::vector<std::string>&)>(std::uint8_t)> with_terminator;
    std::string line_end;
    std::string confirmation;
    std::string confirmation_json;
};

std::vector<ModelRow> model_rows() {
    return {
        {"Kesto V4",
         [](std::uint8_t t) {
             return on<KestoV4Rig>([t](kesto_v4::KestoV4Settings& s) {
                 s.serial_terminator_char = static_cast<kesto_v4::KestoV4SerialTerminatorMode>(t);
             });
         },
         "\r\n", LF_ECHO_OFF, LF_ECHO_OFF_JSON},
        {"Dravik V3",
         [](std::uint8_t t) {
             return on<DravikV3Rig>([t](dravik_v3::DravikV3Settings& s) {
                 s.serial_terminator_char = static_cast<dravik_v3::DravikV3SerialTerminatorMode>(t);
             });
         },
         "\r\n", LF_ECHO_OFF, LF_ECHO_OFF_JSON},
        {"Kesto V3",
         [](std::uint8_t t) {
             return on<KestoV3Rig>([t](kesto_v3::KestoV3Settings& s) {
                 s.terminator_char = static_cast<kesto_v3::KestoV3TerminatorChar>(t);
             });
         },
         "\r", KESTO_V3_ECHO_OFF, KESTO_V3_ECHO_OFF_JSON},
    };
}

void expect_each_case(const std::vector<Case>& cases) {
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& pieces : cuts_of(c.bytes, seed++)) {
            SCOPED_TRACE(std::to_string(pieces.size()) + " reads");
            EXPECT_EQ(c.poll(pieces), c.expected);
        }
    }
}

TEST(PollLongLines, UnderEveryTerminatorSettingALineOverTheLimitIsDroppedWholeAndOneAtTheLimitKept) {
    std::vector<Case> cases;
    for (const ModelRow& model : model_rows()) {
        for (const Terminator& terminator : TERMINATORS) {
            const std::string in = std::string(model.name) + ", readings ended in " + terminator.name + ": ";
            const auto poll = model.with_terminator(terminator.setting);
            const Polled only_confirmation{{model.confirmation_json}, 1};
            // A reply, echo or notice runs to its line end whatever it holds.
            cases.push_back({in + "a letter-led line holding ';' and '*'", poll,
                             "Axis 1 " + with_ends_inside(70'000) + model.line_end + model.confirmation,
                             only_confirmation});
            // A reading opened by the record marker, with nothing that ends it before the line end.
            cases.push_back({in + "a line opened by '*'", poll,
                             "*" + std::string(70'000, '#') + model.line_end + model.confirmation, only_confirmation});
            const std::string at_limit = "Axis " + std::string(LIMIT - 5, 'x');
            cases.push_back(
                {in + "a letter-led line at the limit",
                 poll,
                 at_limit + model.line_end + model.confirmation,
                 {{R"({"type":"unrecognized","message":")" + at_limit + R"("})", model.confirmation_json}, 0}});
            cases.push_back({in + "a letter-led line one byte over the limit", poll,
                             at_limit + "x" + model.line_end + model.confirmation, only_confirmation});
        }
    }
    expect_each_case(cases);
}

TEST(PollLongLines, ALineTheReadingEndSplitsNowhereIsDroppedWholeNotCutAtThatByte) {
    const auto v4_semicolon = on<KestoV4Rig>([](kesto_v4::KestoV4Settings& s) {
        s.serial_terminator_char = kesto_v4::KestoV4SerialTerminatorMode::Semicolon;
    });
    const auto v3_asterisk = on<KestoV3Rig>(
        [](kesto_v3::KestoV3Settings& s) { s.terminator_char = kesto_v3::KestoV3TerminatorChar::Asterisk; });
    const Polled v4_confirmation{{LF_ECHO_OFF_JSON}, 1};
    expect_each_case({
        {"Kesto V4, ';': the middle of a reply is not cut out", v4_semicolon,
         "Axis 1 abc;" + std::string(70'000, '#') + ";tail\r\n" + LF_ECHO_OFF, v4_confirmation},
        {"Kesto V4, ';': a reply of short pieces is not passed on whole", v4_semicolon,
         "Axis " + repeated("a;", 35'000) + "\r\n" + LF_ECHO_OFF, v4_confirmation},
        {"Kesto V3, '*': the line after a long marked one is itself",
         v3_asterisk,
         "*" + std::string(70'000, '#') + "\r" + "1.000,MM,1*",
         {{R"({"type":"axisReading","axis":0,"position":1.0})"}, 1}},
    });
}

TEST(PollLongLines, AReadingEndsWhereThePollEndsItAndIsKeptOrDroppedByItsOwnLength) {
    const auto v4_semicolon = on<KestoV4Rig>([](kesto_v4::KestoV4Settings& s) {
        s.serial_terminator_char = kesto_v4::KestoV4SerialTerminatorMode::Semicolon;
    });
    // The reading behind blanks that bring it to the limit exactly; one blank more is too long.
    const std::string reading = "2.000,MM,3;";
    const std::string padding(LIMIT - (reading.size() - 1), ' ');
    // The Kesto V3 whose delimiter is its terminator: a reading ends at its third such byte (value,
    // units, slot), or its fourth behind the record marker.
    const auto v3_ends = [](char byte, bool marker) {
        return on<KestoV3Rig>([byte, marker](kesto_v3::KestoV3Settings& s) {
            s.terminator_char =
                byte == ';' ? kesto_v3::KestoV3TerminatorChar::Semicolon : kesto_v3::KestoV3TerminatorChar::Asterisk;
            s.delimiter_char = kesto_v3::KestoV3DelimiterChar{static_cast<std::uint8_t>(byte)};
            s.record_marker_mode =
                marker ? kesto_v3::KestoV3RecordMarkerMode::Enabled : kesto_v3::KestoV3RecordMarkerMode::Disabled;
        });
    };
    const std::string second_slot = R"({"type":"axisReading","axis":1,"position":2.0})";
    expect_each_case({
        {"Kesto V4, ';': a reading at the limit",
         v4_semicolon,
         padding + reading + LF_ECHO_OFF,
         {{R"({"type":"axisReading","axis":2,"position":2.0})", LF_ECHO_OFF_JSON}, 0}},
        {"Kesto V4, ';': a reading one byte over the limit",
         v4_semicolon,
         " " + padding + reading + LF_ECHO_OFF,
         {{LF_ECHO_OFF_JSON}, 1}},
        {"Kesto V4, ';': readings one after another, each its own line",
         v4_semicolon,
         "1.000,MM,1;" + std::string(LIMIT, '#') + "2.000,MM,3;" + "1.000,MM,1;",
         {{R"({"type":"axisReading","axis":0,"position":1.0})", R"({"type":"axisReading","axis":0,"position":1.0})"},
          1}},
        {"Kesto V3, ';' and ';'",
         v3_ends(';', false),
         "1.000;" + std::string(70'000, '#') + ";1;" + "2.000;MM;2;",
         {{second_slot}, 1}},
        {"Kesto V3, '*' and '*'",
         v3_ends('*', false),
         "1.000*" + std::string(70'000, '#') + "*1*" + "2.000*MM*2*",
         {{second_slot}, 1}},
        {"Kesto V3, ';' and ';' behind the record marker",
         v3_ends(';', true),
         "*;1.000;" + std::string(70'000, '#') + ";1;" + "*;2.000;MM;2;",
         {{second_slot}, 1}},
    });
}

}  // namespace
