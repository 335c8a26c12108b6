// The lists each model's protocol states (dropped lines, reply parser order, connect's queries,
// setter line forms, the probe order), written out here entry by entry. The dropped lines are
// also put through a connected device's poll with a near miss of each: a line one byte off an
// entry must not be dropped.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "device_rig.hpp"
#include "link/errors.hpp"
#include "models/detection.hpp"
#include "models/dravik_v3/device.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/kesto_v4/device.hpp"
#include "poll_outcome.hpp"
#include "testing/fuzz_targets.hpp"

using namespace qorv_hardware::devices;
using namespace qorv_hardware::testing;

namespace {

// Turns a protocol list into strings so each test can spell every entry out. An echo form becomes
// its text followed by its range in brackets. A setter line gets " (1 on, 0 off)" added when its
// digit form is Enabled. Any other entry is taken as a string as it is. The branch is chosen at
// compile time from the element type.
template <class Form, std::size_t N>
std::vector<std::string> texts(const std::array<Form, N>& list) {
    std::vector<std::string> out;
    for (const auto& entry : list) {
        if constexpr (std::is_same_v<Form, shared::EchoForm>) {
            // The form keeps its own line end or trailing blank, so "stat\n" shows as "stat\n
            // [1-8]" and "r " shows as "r  [1-8]" with two blanks.
            out.push_back(std::string(entry.form) + " [" + entry.low + "-" + entry.high + "]");
        } else if constexpr (std::is_same_v<Form, shared::SetterForm>) {
            out.push_back(std::string(entry.line) +
                          (entry.digit == shared::DigitForm::Enabled ? " (1 on, 0 off)" : ""));
        } else {
            out.emplace_back(entry);
        }
    }
    return out;
}

// What one poll of a line gives: dropped (nothing), unrecognized with the trimmed text, or an error.
template <class Message>
struct LineCase {
    // The raw bytes, queued as one read chunk with their line end included.
    std::string bytes;
    // std::monostate means the poll must give nothing, that is, the line is dropped; otherwise
    // this is the message or error the poll must give.
    PollOutcome<Message> expected;
};

template <class Message>
LineCase<Message> dropped(std::string bytes) {
    return {std::move(bytes), std::monostate{}};
}
template <class Message>
LineCase<Message> unrecognized(std::string bytes, std::string text) {
    // The text is the one the poll reports after trimming, so "e \n" is expected as "e".
    return {std::move(bytes), Message{typename Message::Unrecognized{std::move(text)}}};
}

// Each line on one quiet device connected with the simulator's factory settings; none of these
// lines changes a setting.
template <class Rig>
void expect_lines(const std::vector<LineCase<typename Rig::Message>>& cases) {
    // Every case shares this one device, in list order. A case that left bytes in the line buffer
    // would leak into the next one, which is why the buffer must be empty after each poll.
    QuietDevice<Rig> quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(escaped(c.bytes));
        quiet.rig.port.queue_chunk(c.bytes);
        // Exactly one poll per case, so each line, dropped or not, must be settled by that single
        // poll.
        expect_poll_outcome(quiet.device.poll(), c.expected);
        EXPECT_TRUE(quiet.device.line_buffer().empty());
    }
    // No line in the list, dropped or unrecognized, may make the device write to the port.
    EXPECT_TRUE(quiet.rig.port.writes().empty());
}

}  // namespace

// Each list is compared whole and in order. Adding, removing or reordering an entry in the model's
// tables fails here until the expectation is written out to match.
TEST(KestoV4Lists, AsTheReceiverStatesThem) {
    using namespace kesto_v4;
    // The trailing blank is part of the banner being compared.
    EXPECT_EQ(KESTO_FIRMWARE_BANNER, "Tarvexon RF Receiver ");
    // Forms ending in LF name an exact line; forms ending in a blank take a value after it. In the
    // notices "#" marks the axis digit, and the near-miss test holds it to the bracketed range:
    // 0-8 for the not-reported notice and 1-8 for the SPC notice.
    EXPECT_EQ(texts(DROPPED_LINES),
              (std::vector<std::string>{"stat\n [1-8]",
                                        "r  [1-8]",
                                        "e\n [1-8]",
                                        "o\n [1-8]",
                                        "d\n [1-8]",
                                        "m\n [1-8]",
                                        "t\n [1-8]",
                                        "u  [1-8]",
                                        "s  [1-8]",
                                        "g  [1-8]",
                                        "ko  [1-8]",
                                        "kd  [1-8]",
                                        "lm  [1-8]",
                                        "dr  [1-8]",
                                        "op  [1-8]",
                                        "E  [1-8]",
                                        "O  [1-8]",
                                        "D  [1-8]",
                                        "M  [1-8]",
                                        "T  [1-8]",
                                        "U  [1-8]",
                                        "S  [1-8]",
                                        "G  [1-8]",
                                        "KO  [1-8]",
                                        "KD  [1-8]",
                                        "LM  [1-8]",
                                        "DR  [1-8]",
                                        "OP  [1-8]",
                                        "Cannot complete command.  RF Axis has not yet reported. [1-8]",
                                        "Axis # has not reported [0-8]",
                                        "Axis # is an SPC transmitter.  This command not allowed. [1-8]"}));
    // Parser names are compared in list order, so moving one parser ahead of another fails here.
    EXPECT_EQ(texts(REPLY_PARSER_ORDER),
              (std::vector<std::string>{"axisStatusUpdated", "serialEchoModeSet", "serialOutputModeSet",
                                        "keyboardOutputModeSet", "serialDelimiterModeSet", "serialRecordMarkerModeSet",
                                        "serialTerminatorModeSet", "unitsReportedSet", "scaleDirectionModeSet",
                                        "longScaleUsageSet", "outputPortsSet", "linearMultiplierSet",
                                        "displayResolutionSet", "keyboardDelimitersSet"}));
    EXPECT_EQ(texts(DEVICE_QUERIES), (std::vector<std::string>{"e\n", "o\n", "ko\n", "d\n", "m\n", "t\n"}));
    // The kd query appears three times, once for each trailing number from 1 to 3.
    EXPECT_EQ(texts(AXIS_QUERIES), (std::vector<std::string>{"u n\n", "s n\n", "g n\n", "op n\n", "lm n\n", "dr n\n",
                                                             "kd n 1\n", "kd n 2\n", "kd n 3\n"}));
    EXPECT_EQ(STATUS_QUERY, "stat\n");
    // Only E, M and G carry the Enabled digit form, so only they show the on/off suffix.
    EXPECT_EQ(texts(SETTER_LINES),
              (std::vector<std::string>{"E d (1 on, 0 off)", "O d", "KO d", "D d", "M d (1 on, 0 off)", "T d", "U n d",
                                        "S n d", "G n d (1 on, 0 off)", "OP n d", "LM n m", "DR n d", "KD n i d"}));
}

// Each dropped form is paired with near misses: a missing or extra blank, CR in place of LF, a
// digit glued to the command, a single blank where two are needed, or an axis digit outside the
// range. Each near miss must come back as Unrecognized with its trimmed text.
TEST(KestoV4Lists, EveryDroppedLineAndItsNearMiss) {
    using M = kesto_v4::KestoV4Message;
    const auto drop = dropped<M>;
    const auto unrec = unrecognized<M>;
    // CR ends a line here too, since "stat\r" and "e\r" are settled in one poll, but an LF form
    // does not match them. "ko \n" is dropped while "ko\n" is not, so the blank is what makes it
    // an echo. "s\n" with no value after its blank is kept.
    expect_lines<KestoV4Rig>({
        drop("stat\n"),
        unrec("stat\r", "stat"),
        unrec("status\n", "status"),
        drop("r 1\n"),
        unrec("r1\n", "r1"),
        drop("e\n"),
        unrec("e \n", "e"),
        unrec("e\r", "e"),
        drop("o\n"),
        unrec("o \n", "o"),
        drop("d\n"),
        unrec("d\r", "d"),
        drop("m\n"),
        unrec("m \n", "m"),
        drop("t\n"),
        unrec("t\r", "t"),
        drop("u 1\n"),
        unrec("u1\n", "u1"),
        drop("s 2\n"),
        unrec("s\n", "s"),
        drop("g 3\n"),
        unrec("g3\n", "g3"),
        drop("ko 1\n"),
        drop("ko \n"),
        unrec("ko\n", "ko"),
        unrec("ko1\n", "ko1"),
        drop("kd 1 2\n"),
        unrec("kd\n", "kd"),
        drop("lm 4\n"),
        unrec("lm\n", "lm"),
        drop("dr 5\n"),
        unrec("dr5\n", "dr5"),
        drop("op 6\n"),
        unrec("op\n", "op"),
        drop("E 1\n"),
        unrec("E1\n", "E1"),
        drop("O 3\n"),
        unrec("O\n", "O"),
        drop("D 2\n"),
        unrec("D2\n", "D2"),
        drop("M 0\n"),
        unrec("M\n", "M"),
        drop("T 5\n"),
        unrec("T5\n", "T5"),
        drop("U 1 2\n"),
        unrec("U\n", "U"),
        drop("S 1 1\n"),
        unrec("S1\n", "S1"),
        drop("G 3 0\n"),
        unrec("G\n", "G"),
        drop("KO 2\n"),
        unrec("KO\n", "KO"),
        drop("KD 8 3 7\n"),
        unrec("KD\n", "KD"),
        drop("LM 1 1.50000\n"),
        unrec("LM\n", "LM"),
        drop("DR 2 4\n"),
        unrec("DR\n", "DR"),
        drop("OP 6 2\n"),
        unrec("OP\n", "OP"),
        drop("Cannot complete command.  RF Axis has not yet reported.\n"),
        unrec("Cannot complete command. RF Axis has not yet reported.\n",
              "Cannot complete command. RF Axis has not yet reported."),
        drop("Axis 0 has not reported\n"),
        drop("Axis 8 has not reported\n"),
        unrec("Axis 9 has not reported\n", "Axis 9 has not reported"),
        drop("Axis 1 is an SPC transmitter.  This command not allowed.\n"),
        drop("Axis 8 is an SPC transmitter.  This command not allowed.\n"),
        unrec("Axis 0 is an SPC transmitter.  This command not allowed.\n",
              "Axis 0 is an SPC transmitter.  This command not allowed."),
        unrec("Axis 1 is an SPC transmitter. This command not allowed.\n",
              "Axis 1 is an SPC transmitter. This command not allowed."),
    });
}

TEST(KestoV4Lists, KeyboardOutputModeEchoIsNoReading) {
    // With positionTx and the space delimiter "ko 1" has a reading's two fields; as an echo it is
    // dropped before the reading rule sees it.
    using O = kesto_v4::KestoV4SerialOutputMode;
    using D = kesto_v4::KestoV4SerialDelimiterMode;
    using R = kesto_v4::KestoV4SerialRecordMarkerMode;
    // Each case holds a name, a settings edit applied before the line, the line's bytes, and the
    // expected outcome. The first three use the line itself as their name.
    std::vector<LineInForce<kesto_v4::KestoV4Settings, kesto_v4::KestoV4Message>> cases;
    const auto tx_space = [](kesto_v4::KestoV4Settings& s) { set_output(s, O::PositionTx, D::Space, R::Disabled); };
    // The test expects "ko x" and "ko 1x" to be dropped as well, so any text after "ko " counts as
    // the echo, not only a digit.
    for (const char* line : {"ko 1\n", "ko x\n", "ko 1x\n"}) cases.emplace_back(line, tx_space, line, std::monostate{});
    // Without its blank, "ko" matches no echo form and stays Unrecognized even under these
    // settings.
    cases.emplace_back("query echo without its blank", tx_space, "ko\n",
                       kesto_v4::KestoV4Message{kesto_v4::KestoV4Message::Unrecognized{"ko"}});
    expect_each_line<KestoV4Rig>(cases);
}

// Unlike the Kesto V4, the multiplexer has no ko, kd or op entries and adds es and ES. Its status
// form is "stat" with no line end.
TEST(DravikV3Lists, AsTheMultiplexerStatesThem) {
    using namespace dravik_v3;
    EXPECT_EQ(DRAVIK_V3_FIRMWARE_BANNER, "Dravik 3 ");
    EXPECT_EQ(texts(DROPPED_LINES),
              (std::vector<std::string>{"stat [1-8]", "r  [1-8]", "e\n [1-8]", "o\n [1-8]", "d\n [1-8]", "m\n [1-8]",
                                        "t\n [1-8]",  "u  [1-8]", "s  [1-8]",  "g  [1-8]",  "lm  [1-8]", "dr  [1-8]",
                                        "es  [1-8]",  "E  [1-8]", "O  [1-8]",  "D  [1-8]",  "M  [1-8]",  "T  [1-8]",
                                        "U  [1-8]",   "S  [1-8]", "G  [1-8]",  "LM  [1-8]", "DR  [1-8]", "ES  [1-8]"}));
    EXPECT_EQ(texts(REPLY_PARSER_ORDER),
              (std::vector<std::string>{
                  "axisStatusUpdate", "serialEchoModeSet", "serialOutputModeSet", "serialDelimiterModeSet",
                  "serialRecordMarkerModeSet", "serialTerminatorModeSet", "unitsReportedSet", "scaleDirectionModeSet",
                  "longScaleUsageSet", "linearMultiplierSet", "displayResolutionSet", "encoderSensitivityModeSet"}));
    EXPECT_EQ(texts(DEVICE_QUERIES), (std::vector<std::string>{"e\n", "o\n", "d\n", "m\n", "t\n"}));
    EXPECT_EQ(texts(AXIS_QUERIES), (std::vector<std::string>{"u n\n", "s n\n", "g n\n", "lm n\n", "dr n\n", "es n\n"}));
    EXPECT_EQ(STATUS_QUERY, "stat\n");
    EXPECT_EQ(texts(SETTER_LINES),
              (std::vector<std::string>{"E d (1 on, 0 off)", "O d", "D d", "M d (1 on, 0 off)", "T d", "U n d", "S n d",
                                        "G n d (1 on, 0 off)", "LM n m", "DR n d", "ES n d"}));
    // These are the prefixes behind the glued-echo case in the near-miss test below, where "LM 2
    // 2.00000" comes back as ".00000".
    EXPECT_EQ(texts(ECHO_STRIP_PREFIXES), (std::vector<std::string>{"LM ", "DR ", "ES "}));
}

TEST(DravikV3Lists, EveryDroppedLineAndItsNearMiss) {
    using M = dravik_v3::DravikV3Message;
    const auto drop = dropped<M>;
    const auto unrec = unrecognized<M>;
    // "stat" has no line end in its form, so "stat\r" and "status\n" are dropped while "sta\n" is
    // not. Both CR and LF end a line here, since "e\r" and "o\r" come back trimmed from a single
    // poll. "LM 2 1.5\n" is dropped even though it has the same prefix as the glued case.
    expect_lines<DravikV3Rig>({
        drop("stat\n"),
        drop("stat\r"),
        drop("status\n"),
        unrec("sta\n", "sta"),
        drop("r 1\n"),
        unrec("r1\n", "r1"),
        drop("e\n"),
        unrec("e \n", "e"),
        unrec("e\r", "e"),
        drop("o\n"),
        unrec("o\r", "o"),
        drop("d\n"),
        unrec("d \n", "d"),
        drop("m\n"),
        unrec("m\r", "m"),
        drop("t\n"),
        unrec("t \n", "t"),
        drop("u 1\n"),
        unrec("u1\n", "u1"),
        drop("s 2\n"),
        unrec("s\n", "s"),
        drop("g 3\n"),
        unrec("g3\n", "g3"),
        drop("lm 1\n"),
        unrec("lm\n", "lm"),
        drop("dr 2\n"),
        unrec("dr2\n", "dr2"),
        drop("es 3\n"),
        unrec("es\n", "es"),
        drop("E 1\n"),
        unrec("E1\n", "E1"),
        drop("O 3\n"),
        unrec("O\n", "O"),
        drop("D 2\n"),
        unrec("D2\n", "D2"),
        drop("M 0\n"),
        unrec("M\n", "M"),
        drop("T 5\n"),
        unrec("T5\n", "T5"),
        drop("U 1 1\n"),
        unrec("U\n", "U"),
        drop("S 3 1\n"),
        unrec("S3\n", "S3"),
        drop("G 2 1\n"),
        unrec("G\n", "G"),
        drop("LM 2 1.5\n"),
        unrec("LM\n", "LM"),
        // 13 bytes from "LM ", "DR " or "ES " on: a glued echo, its first 6 bytes cut off
        unrec("LM 2 2.00000\n", ".00000"),
        drop("DR 1 2\n"),
        unrec("DR\n", "DR"),
        drop("ES 3 3\n"),
        unrec("ES\n", "ES"),
        // the Kesto V4's own echoes and notices are not the multiplexer's
        unrec("ko\n", "ko"),
        unrec("KD\n", "KD"),
        unrec("Axis 1 has not reported\n", "Axis 1 has not reported"),
    });
}

// Uses the same banner text as the Kesto V4. Its echoes, queries and setters end in CR instead of
// LF.
TEST(KestoV3Lists, AsTheReceiverStatesThem) {
    using namespace kesto_v3;
    EXPECT_EQ(KESTO_FIRMWARE_BANNER, "Tarvexon RF Receiver ");
    // The one-letter echoes end in CR and match only exactly; the echoes that carry a value end in
    // a blank.
    EXPECT_EQ(texts(KESTO_V3_ECHO_PREFIXES),
              (std::vector<std::string>{"r ", "o\r", "d\r", "e\r", "m\r", "t\r", "f\r", "a\r", "l\r", "u ", "s ",
                                        "g ", "O ",  "D ",  "E ",  "M ",  "T ",  "F ",  "A ",  "U ",  "S ", "G "}));
    // The near-miss cases expect this notice to be dropped even with leading blanks or text after
    // it, but kept when its final period is missing.
    EXPECT_EQ(KESTO_V3_NO_TRANSMITTER_TEXT, "No transmitter associated with ID.");
    EXPECT_EQ(
        texts(REPLY_PARSER_ORDER),
        (std::vector<std::string>{"outputModeSet", "delimiterSet", "echoSet", "recordMarkerSet", "terminatorCharSet",
                                  "transmitterAssociationSet", "rfChannelSet", "unitsReportedSet", "scaleDirectionSet",
                                  "longScaleUsageSet", "transmitterLearned"}));
    EXPECT_EQ(texts(DEVICE_QUERIES), (std::vector<std::string>{"o\r", "d\r", "e\r", "m\r", "t\r", "f\r"}));
    EXPECT_EQ(TRANSMITTER_LIST_QUERY, "l\r");
    // The slot queries use N where the LF models' axis queries use n.
    EXPECT_EQ(texts(SLOT_QUERIES), (std::vector<std::string>{"u N\r", "s N\r", "g N\r"}));
    EXPECT_EQ(ASSOCIATION_QUERY, "a\r");
    // D takes c and F takes f where the others take d. E, M and G alone carry the on/off digit.
    EXPECT_EQ(texts(SETTER_LINES), (std::vector<std::string>{"O d", "D c", "E d (1 on, 0 off)", "M d (1 on, 0 off)",
                                                             "T d", "F f", "U N d", "S N d", "G N d (1 on, 0 off)"}));
}

TEST(KestoV3Lists, EveryDroppedLineAndItsNearMiss) {
    using M = kesto_v3::KestoV3Message;
    const auto drop = dropped<M>;
    const auto unrec = unrecognized<M>;
    // A blank before the CR keeps a one-letter echo, and a value form needs its blank, as "O1\r"
    // and "A1\r" show. "D ;\r" is dropped, so the D setter's value need not be a digit.
    expect_lines<KestoV3Rig>({
        drop("r 1\r"),
        unrec("r1\r", "r1"),
        drop("o\r"),
        unrec("o \r", "o"),
        drop("d\r"),
        unrec("d \r", "d"),
        drop("e\r"),
        unrec("e \r", "e"),
        drop("m\r"),
        unrec("m \r", "m"),
        drop("t\r"),
        unrec("t \r", "t"),
        drop("f\r"),
        unrec("f \r", "f"),
        drop("a\r"),
        unrec("a \r", "a"),
        drop("l\r"),
        unrec("l \r", "l"),
        drop("u 1\r"),
        unrec("u1\r", "u1"),
        drop("s 2\r"),
        unrec("s\r", "s"),
        drop("g 3\r"),
        unrec("g3\r", "g3"),
        drop("O 1\r"),
        unrec("O1\r", "O1"),
        drop("D ;\r"),
        unrec("D\r", "D"),
        drop("E 0\r"),
        unrec("E0\r", "E0"),
        drop("M 1\r"),
        unrec("M\r", "M"),
        drop("T 2\r"),
        unrec("T2\r", "T2"),
        drop("F 10\r"),
        unrec("F\r", "F"),
        drop("A 1\r"),
        unrec("A1\r", "A1"),
        drop("U 3 1\r"),
        unrec("U\r", "U"),
        drop("S 8 1\r"),
        unrec("S\r", "S"),
        drop("G 8 1\r"),
        unrec("G\r", "G"),
        drop("No transmitter associated with ID.\r"),
        drop("  No transmitter associated with ID. 3\r"),
        unrec("No transmitter associated with ID\r", "No transmitter associated with ID"),
        // the LF models' query echoes end in LF, which ends no line here
        unrec("stat\r", "stat"),
        unrec("ko 1\r", "ko 1"),
    });
}

TEST(DetectionLists, ProbeOrder) {
    using qorv_hardware::messages::DeviceModel;
    // The probe order is pinned: the multiplexer first, then the Kesto V3, then the Kesto V4.
    EXPECT_EQ(PROBE_ORDER, (std::array{DeviceModel::DravikV3, DeviceModel::KestoV3, DeviceModel::KestoV4}));
    // The baud list is not sorted by rate, and the test pins it in exactly this order.
    EXPECT_EQ(PROBE_BAUD_ORDER,
              (std::array{SerialBaudRate::B9600, SerialBaudRate::B19200, SerialBaudRate::B2400, SerialBaudRate::B38400,
                          SerialBaudRate::B57600, SerialBaudRate::B115200, SerialBaudRate::B1200}));
    // Each probe asks with its model's terminator and looks for its banner.
    ASSERT_EQ(DEVICE_PROBES.size(), 3u);
    EXPECT_EQ(DEVICE_PROBES[0].terminator, '\n');
    EXPECT_EQ(DEVICE_PROBES[0].banner, "Dravik 3 ");
    EXPECT_EQ(DEVICE_PROBES[1].terminator, '\r');
    EXPECT_EQ(DEVICE_PROBES[1].banner, "Tarvexon RF Receiver ");
    EXPECT_EQ(DEVICE_PROBES[2].terminator, '\n');
    EXPECT_EQ(DEVICE_PROBES[2].banner, "Tarvexon RF Receiver ");
}
