// The reply forms the Kesto V4 receiver and the Dravik V3 multiplexer share, over one row per
// model: the same lines claimed and read alike, each refused with the model's own error text.
// Then every model's firmware reply, one row a model. What only one model's parsers do stays in
// that model's parsers test.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "models/dravik_v3/parsers.hpp"
#include "models/kesto_v3/parsers.hpp"
#include "models/kesto_v4/parsers.hpp"
#include "parser_cases.hpp"
#include "typed_rows.hpp"

namespace qorv_hardware::testing {
namespace {

namespace kv4 = devices::kesto_v4;
namespace dv3 = devices::dravik_v3;

// The two models name their types and parsers alike in their own namespaces; a namespace cannot
// be a template argument, so one macro spells the list of shared forms for both rows.
#define SHARED_REPLY_FORMS(ns, Model)                                       \
    using Echo = ns::Model##SerialEchoMode;                                 \
    using Output = ns::Model##SerialOutputMode;                             \
    using Delimiter = ns::Model##SerialDelimiterMode;                       \
    using Marker = ns::Model##SerialRecordMarkerMode;                       \
    using Terminator = ns::Model##SerialTerminatorMode;                     \
    using Units = ns::Model##UnitsReported;                                 \
    using Direction = ns::Model##ScaleDirectionMode;                        \
    using Resolution = ns::Model##DisplayResolution;                        \
    template <class V>                                                      \
    using AxisReply = ns::AxisReply<V>;                                     \
    static constexpr auto echo = &ns::parse_serial_echo_reply;              \
    static constexpr auto output = &ns::parse_serial_output_mode_reply;     \
    static constexpr auto delimiter = &ns::parse_serial_delimiter_reply;    \
    static constexpr auto marker = &ns::parse_serial_record_marker_reply;   \
    static constexpr auto terminator = &ns::parse_serial_terminator_reply;  \
    static constexpr auto units = &ns::parse_units_reported_reply;          \
    static constexpr auto direction = &ns::parse_scale_direction_reply;     \
    static constexpr auto resolution = &ns::parse_display_resolution_reply; \
    static constexpr auto multiplier = &ns::parse_linear_multiplier_reply

// Kesto V4's row. The macro supplies the shared enum aliases, the AxisReply template and pointers
// to the nine shared parsers. The constants below give the error text each of those parsers must
// refuse with.
struct KestoV4Replies {
    SHARED_REPLY_FORMS(kv4, KestoV4);

    // The tests pass these through fails(). The two rows word and capitalise the same refusal
    // differently ("Invalid Echo mode" against "Invalid echo mode"), so the texts live in the rows
    // and the test bodies stay identical for both models.
    static constexpr std::string_view ECHO_ERROR = "Invalid Echo mode";
    static constexpr std::string_view OUTPUT_ERROR = "Invalid Output mode";
    static constexpr std::string_view DELIMITER_ERROR = "Invalid Delimiter mode";
    static constexpr std::string_view MARKER_ERROR = "Invalid Serial record mode";
    static constexpr std::string_view TERMINATOR_ERROR = "Invalid Terminator mode";
    static constexpr std::string_view UNITS_ERROR = "Invalid units reported";
    static constexpr std::string_view DIRECTION_ERROR = "Invalid scale direction mode";
    static constexpr std::string_view RESOLUTION_ERROR = "Invalid display resolution";
    static constexpr std::string_view MULTIPLIER_ERROR = "Invalid linear multiplier";
};

// Dravik V3's row, built the same way from dv3. Only the error texts differ from KestoV4Replies.
struct DravikV3Replies {
    SHARED_REPLY_FORMS(dv3, DravikV3);

    static constexpr std::string_view ECHO_ERROR = "Invalid echo mode";
    static constexpr std::string_view OUTPUT_ERROR = "Invalid Output Mode";
    static constexpr std::string_view DELIMITER_ERROR = "Invalid Delimiter";
    static constexpr std::string_view MARKER_ERROR = "Invalid Serial Record Marker Mode";
    static constexpr std::string_view TERMINATOR_ERROR = "Invalid Terminator Mode";
    static constexpr std::string_view UNITS_ERROR = "Invalid Units Reported";
    static constexpr std::string_view DIRECTION_ERROR = "Invalid Scale Direction Mode";
    static constexpr std::string_view RESOLUTION_ERROR = "Invalid Display Resolution";
    static constexpr std::string_view MULTIPLIER_ERROR = "Invalid Linear Multiplier";
};

#undef SHARED_REPLY_FORMS

// An empty fixture. Every case sits in the TYPED_TEST bodies, which reach a row's forms and texts
// through TypeParam.
template <class Row>
class SharedReplyForms : public ::testing::Test {};

using Rows = ::testing::Types<KestoV4Replies, DravikV3Replies>;
// Each TYPED_TEST runs once per row in Rows. RowName is passed as the name generator for the two
// instantiations.
TYPED_TEST_SUITE(SharedReplyForms, Rows, RowName);

// Turns a row's string_view error constant into the std::string that Fails is built from, so the
// rows can keep their texts as constexpr views.
Fails fails(std::string_view text) { return Fails{std::string(text)}; }

// Both on/off forms. Each accepted reply maps to Enabled or Disabled. A claimed line with a bad
// value fails with the row's own text, and a line of another shape is NotMine.
TYPED_TEST(SharedReplyForms, EchoAndRecordMarker) {
    using R = TypeParam;
    using E = typename R::Echo;
    // The claimed prefix is the case-sensitive "Echo Mode " followed by "= " or "now set to ", so
    // "Echo mode = on." is NotMine. "Echo Mode = on" (no period) and "Echo Mode = on. " (trailing
    // space) are claimed and refused, so the period is required and must end the line. An empty
    // line and the bare "Echo Mode =" are not claimed at all.
    check<E>(R::echo, {
                          {"Echo Mode = on.", E::Enabled},
                          {"Echo Mode now set to off.", E::Disabled},
                          {"Echo Mode now set to on.", E::Enabled},
                          {"Echo Mode = on", fails(R::ECHO_ERROR)},
                          {"Echo Mode = maybe.", fails(R::ECHO_ERROR)},
                          {"Echo Mode = on. ", fails(R::ECHO_ERROR)},
                          {"Echo mode = on.", NotMine{}},
                          {"Echo Mode =", NotMine{}},
                          {"", NotMine{}},
                      });
    using M = typename R::Marker;
    // Both "is " and "is now " are accepted. "is nowhere." is still claimed and refused rather
    // than read as "now" plus a value. The lowercase "Serial record marker" is not claimed.
    check<M>(R::marker, {
                            {"Serial Record Marker is now on.", M::Enabled},
                            {"Serial Record Marker is off.", M::Disabled},
                            {"Serial Record Marker is now off.", M::Disabled},
                            {"Serial Record Marker is nowhere.", fails(R::MARKER_ERROR)},
                            {"Serial Record Marker is now maybe.", fails(R::MARKER_ERROR)},
                            {"Serial record marker is on.", NotMine{}},
                        });
}

TYPED_TEST(SharedReplyForms, OutputDelimiterAndTerminator) {
    using R = TypeParam;
    using O = typename R::Output;
    // Digits 0 to 3 map to the four output modes in declaration order. A 4 or a missing period is
    // refused with the row's text, and a keyboard output-mode line is left unclaimed.
    check<O>(R::output, {
                            {"Output Mode = 0.", O::Position},
                            {"Output Mode now set to 1.", O::PositionUnits},
                            {"Output Mode = 2.", O::PositionTx},
                            {"Output Mode = 3.", O::PositionUnitsTx},
                            {"Output Mode now set to 3.", O::PositionUnitsTx},
                            {"Output Mode = 4.", fails(R::OUTPUT_ERROR)},
                            {"Output Mode = 3", fails(R::OUTPUT_ERROR)},
                            {"Keyboard output mode is 2.", NotMine{}},
                        });
    using D = typename R::Delimiter;
    // Values match exactly: "<tab>" is Tab, but "<TAB>" and ";" are refused. A keyboard-delimiter
    // line is not claimed even though it ends in "<TAB>.".
    check<D>(R::delimiter, {
                               {"Delimiter = <tab>.", D::Tab},
                               {"Delimiter now set to <space>.", D::Space},
                               {"Delimiter = ,.", D::Comma},
                               {"Delimiter = <TAB>.", fails(R::DELIMITER_ERROR)},
                               {"Delimiter = ;.", fails(R::DELIMITER_ERROR)},
                               {"Keyboard Delimiter for axis 1, index: 1 is <TAB>.", NotMine{}},
                           });
    using T = typename R::Terminator;
    // Six terminator spellings map one to one. "<LF>" alone is not among them, so it is refused. A
    // missing period is refused too, and a lowercase "terminator" line is NotMine.
    check<T>(R::terminator, {
                                {"Terminator = <CR/LF>.", T::CrLf},
                                {"Terminator now set to <CR>.", T::Cr},
                                {"Terminator = <LF/CR>.", T::LfCr},
                                {"Terminator = <CR/CR>.", T::CrCr},
                                {"Terminator now set to ;.", T::Semicolon},
                                {"Terminator = *.", T::Asterisk},
                                {"Terminator = <LF>.", fails(R::TERMINATOR_ERROR)},
                                {"Terminator = *", fails(R::TERMINATOR_ERROR)},
                                {"terminator = *.", NotMine{}},
                            });
}

// Axes 1 to 3, which both models have; the axis is checked before the value.
TYPED_TEST(SharedReplyForms, UnitsScaleDirectionAndResolution) {
    using R = TypeParam;
    using U = typename R::Units;
    using UR = typename R::template AxisReply<U>;
    // Axis numbers are 1-based in the reply and 0-based in AxisReply, so "Axis 3" gives index 2.
    // Axis 9, 0 and x all fail with the same literal "Invalid axis index", which is shared by both
    // models rather than kept per row. The x line fails on its axis even though its value is also
    // bad. The Inches form carries two spaces before "in", and a lowercase "mm" is refused with
    // the units text.
    check<UR>(R::units, {
                            {"Axis 1 reports position in MM", UR{0, U::MM}},
                            {"Axis 3 reports position in MM", UR{2, U::MM}},
                            {"Axis 1 reports position  in Inches", UR{0, U::Inches}},
                            {"Axis 3 reports position  in Inches", UR{2, U::Inches}},
                            {"Axis 9 reports position in MM", Fails{"Invalid axis index"}},
                            {"Axis 0 reports position in MM", Fails{"Invalid axis index"}},
                            {"Axis x reports position nonsense", Fails{"Invalid axis index"}},
                            {"Axis 2 reports position in mm", fails(R::UNITS_ERROR)},
                            {"Axis 2 reports position", NotMine{}},
                            {"Axis 2 reported position in MM", NotMine{}},
                        });
    using S = typename R::Direction;
    using SR = typename R::template AxisReply<S>;
    // 0 is Default and 1 is Reversed. A 2 is refused with the direction text and axis 9 with the
    // axis text. "of axis" in place of "for axis" is not claimed.
    check<SR>(R::direction, {
                                {"Scale direction for axis 1 is 0.", SR{0, S::Default}},
                                {"Scale direction for axis 2 is 1.", SR{1, S::Reversed}},
                                {"Scale direction for axis 2 is 2.", fails(R::DIRECTION_ERROR)},
                                {"Scale direction for axis 9 is 0.", Fails{"Invalid axis index"}},
                                {"Scale direction of axis 1 is 0.", NotMine{}},
                            });
    using D = typename R::Resolution;
    using DR = typename R::template AxisReply<D>;
    // The digit after "is " picks Dp0 to Dp4, so 5 is refused on any axis. The period is required,
    // and the capital R of "Resolution" is part of the claimed shape.
    check<DR>(R::resolution, {
                                 {"Axis 3 Resolution is 2.", DR{2, D::Dp2}},
                                 {"Axis 1 Resolution is 0.", DR{0, D::Dp0}},
                                 {"Axis 1 Resolution is 4.", DR{0, D::Dp4}},
                                 {"Axis 3 Resolution is 5.", fails(R::RESOLUTION_ERROR)},
                                 {"Axis 1 Resolution is 5.", fails(R::RESOLUTION_ERROR)},
                                 {"Axis 3 Resolution is 2", fails(R::RESOLUTION_ERROR)},
                                 {"Axis 3 resolution is 2.", NotMine{}},
                             });
}

// The value lies strictly between 0.1 and 5.0 (NaN is refused); the closing byte is never read.
TYPED_TEST(SharedReplyForms, LinearMultiplier) {
    using R = TypeParam;
    using M = typename R::template AxisReply<double>;
    // Bounds are exclusive: 4.99999 is read, but 5.00000 and 0.10000 are refused with the row's
    // text, as are 0.05000, +nan and -1.5. A value that does not parse as a number fails with its
    // own "Invalid floating point number" text. "now" may stand in for "is". Bytes that are not
    // valid UTF-8, whether after the number or in its place, give NotUtf8 rather than a parse
    // failure.
    check<M>(R::multiplier, {
                                {"Axis 1 linear multiplier value is 1.00000.", M{0, 1.0}},
                                {"Axis 1 linear multiplier value now 0.50000.", M{0, 0.5}},
                                {"Axis 3 linear multiplier value is 4.99999.", M{2, 4.99999}},
                                {"Axis 2 linear multiplier value is 1.25000!", M{1, 1.25}},
                                {"Axis 1 linear multiplier value is 5.00000.", fails(R::MULTIPLIER_ERROR)},
                                {"Axis 1 linear multiplier value is 0.10000.", fails(R::MULTIPLIER_ERROR)},
                                {"Axis 1 linear multiplier value is 0.05000.", fails(R::MULTIPLIER_ERROR)},
                                {"Axis 1 linear multiplier value is +nan.", fails(R::MULTIPLIER_ERROR)},
                                {"Axis 1 linear multiplier value is -1.5.", fails(R::MULTIPLIER_ERROR)},
                                {"Axis 1 linear multiplier value is x.xxxx.", Fails{"Invalid floating point number"}},
                                {"Axis 9 linear multiplier value is 1.00000.", Fails{"Invalid axis index"}},
                                {"Axis 1 linear multiplier value is 1.\xff\xfe.", NotUtf8{}},
                                {"Axis 1 linear multiplier value is \xff\xfe\xfd\xfc.", NotUtf8{}},
                                {"Axis 1 multiplier is 1.00000.", NotMine{}},
                                {"Axis 1 gain factor value is 1.00000.", NotMine{}},
                            });
}

// Every model's firmware reply is its banner and the version behind it; the banner alone, another
// model's banner or a version that is not UTF-8 is not the version.
TEST(FirmwareVersionReplies, TheVersionIsWhatFollowsTheModelsBanner) {
    // One model's cases. The parser is held as a plain function pointer so that all three models
    // fit one vector.
    struct Row {
        std::string model;
        // Each model's parse_firmware_version_reply must take a string_view and return
        // ReplyOutcome<std::string>, or its address will not convert to this type.
        devices::ReplyOutcome<std::string> (*parse)(std::string_view);
        std::vector<Case<std::string>> cases;
    };
    // The expected version is everything after the banner and its space, inner spaces included
    // (e.g. "v4.2 build 7"). A lowercase banner or another model's banner is NotMine. A byte that
    // is not UTF-8 where the version starts gives NotUtf8.
    const std::vector<Row> rows{
        {"Kesto V3",
         &devices::kesto_v3::parse_firmware_version_reply,
         {
             {"Tarvexon RF Receiver 2.10", std::string("2.10")},
             {"Tarvexon RF Receiver", NotMine{}},   // the banner alone (trimmed) is too short
             {"Tarvexon RF Receiver ", NotMine{}},  // no version behind it
             {"tarvexon RF Receiver 2.10", NotMine{}},
             {"Dravik 3 1.0", NotMine{}},
             {"Tarvexon RF Receiver \xff", NotUtf8{}},
         }},
        {"Kesto V4",
         &kv4::parse_firmware_version_reply,
         {
             {"Tarvexon RF Receiver 4.2", std::string("4.2")},
             {"Tarvexon RF Receiver v4.2 build 7", std::string("v4.2 build 7")},
             {"Tarvexon RF Receiver", NotMine{}},
             {"Dravik 3 2.1", NotMine{}},
             {"Tarvexon RF Receiver \xff", NotUtf8{}},
         }},
        {"Dravik V3",
         &dv3::parse_firmware_version_reply,
         {
             {"Dravik 3 2.1", std::string("2.1")},
             {"Dravik 3 v3.0 beta", std::string("v3.0 beta")},
             // trimmed, the banner alone is 8 bytes
             {"Dravik 3", NotMine{}},
             {"Tarvexon RF Receiver 4.2", NotMine{}},
             {"dravik 3 2.1", NotMine{}},
             {"Dravik 3 \xff", NotUtf8{}},
         }},
    };
    for (const Row& row : rows) {
        // Labels every failure raised by check() in this pass with the model name, since the three
        // models share one test.
        SCOPED_TRACE(row.model);
        check<std::string>(row.parse, row.cases);
    }
}

}  // namespace
}  // namespace qorv_hardware::testing
