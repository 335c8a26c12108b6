// What only the Kesto V4 receiver's reply parsers do: its eight axes, the keyboard and output-port
// replies, the long-scale form without ABS, the Scaler forms, the three status bytes. The forms it
// shares with the Dravik V3, and its firmware reply, are in model_parsers_test.cpp.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "link/errors.hpp"
#include "models/kesto_v4/parsers.hpp"
#include "parser_cases.hpp"

namespace kv4 = qorv_hardware::devices::kesto_v4;
using qorv_hardware::devices::DeviceError;
using qorv_hardware::devices::ReplyOutcome;
using namespace kv4;
using namespace qorv_hardware::testing;

// Both "is now" and "is" forms parse. Digits 0 to 3 map to modes, 4 or a non-digit fails, and the
// serial "Output Mode =" reply is left to another parser.
TEST(KestoV4Parsers, KeyboardOutputMode) {
    using K = KestoV4KeyboardOutputMode;
    // Each row gives a line and either the parsed value, a Fails message the parser must return,
    // or NotMine when the line is not this parser's reply at all.
    check<K>(parse_keyboard_output_mode_reply,
             {
                 {"Keyboard output mode is now 2.", K::PositionTx},
                 {"Keyboard output mode is 2.", K::PositionTx},
                 {"Keyboard output mode is 0.", K::Position},
                 {"Keyboard output mode is now 3.", K::PositionUnitsTx},
                 {"Keyboard output mode is now 4.", Fails{"Invalid Keyboard output mode"}},
                 {"Keyboard output mode is x", Fails{"Invalid Keyboard output mode"}},
                 {"Output Mode = 2.", NotMine{}},
             });
}

// Axis replies carry zero-based indices, so "Axis 8" gives 7. Axis 9 fails as an index rather than
// being disowned.
TEST(KestoV4Parsers, HigherAxesAndOutputPorts) {
    using U = KestoV4UnitsReported;
    // A doubled space before "by" still parses, so the match does not depend on that single space.
    check<AxisReply<U>>(parse_units_reported_reply,
                        {
                            {"Axis 8 reports position by DRO defined", AxisReply<U>{7, U::DroDefined}},
                            {"Axis 2 reports position  by DRO defined", AxisReply<U>{1, U::DroDefined}},
                        });
    using S = KestoV4ScaleDirectionMode;
    // Only 0 and 1 are directions; 1 is Reversed, and 2 fails once the reply is recognised.
    check<AxisReply<S>>(parse_scale_direction_reply,
                        {
                            {"Scale direction for axis 4 is 1.", AxisReply<S>{3, S::Reversed}},
                            {"Scale direction for axis 4 is 2.", Fails{"Invalid scale direction mode"}},
                        });
    using P = KestoV4OutputPorts;
    // Port names must match in case exactly, so "Keyboard only" fails. "output ports:" is a
    // different reply and is not claimed.
    check<AxisReply<P>>(parse_output_ports_reply,
                        {
                            {"Axis 2 output port is: Serial Only.", AxisReply<P>{1, P::SerialOnly}},
                            {"Axis 5 output port is: Serial and Keyboard.", AxisReply<P>{4, P::SerialAndKeyboard}},
                            {"Axis 8 output port is: Keyboard Only.", AxisReply<P>{7, P::KeyboardOnly}},
                            {"Axis 5 output port is: Keyboard only.", Fails{"Invalid output ports"}},
                            {"Axis 9 output port is: Serial Only.", Fails{"Invalid axis index"}},
                            {"Axis 5 output ports: Serial Only.", NotMine{}},
                        });
    using R = KestoV4DisplayResolution;
    check<AxisReply<R>>(parse_display_resolution_reply, {
                                                            {"Axis 8 Resolution is 4.", AxisReply<R>{7, R::Dp4}},
                                                        });
}

// The long-scale reply parses with or without "ABS". Once the prefix is recognised, a missing "is"
// or missing value fails, and so does lower-case "enabled". A prefix too short to recognise is
// NotMine.
TEST(KestoV4Parsers, LongScaleUsageForms) {
    using L = KestoV4LongScaleUsage;
    check<AxisReply<L>>(parse_long_scale_usage_reply,
                        {
                            {"Long scale operation for axis 1 is Enabled.", AxisReply<L>{0, L::Enabled}},
                            {"Long ABS scale operation for axis 8 is Disabled.", AxisReply<L>{7, L::Disabled}},
                            {"Long scale operation for axis 1 Enabled.", Fails{"Failed to parse long scale usage"}},
                            {"Long scale operation for axis 1", Fails{"Failed to parse long scale usage"}},
                            {"Long ABS scale operation for axis 1 Enabled.", Fails{"Failed to parse long scale usage"}},
                            {"Long ABS scale operation for axis 1", Fails{"Failed to parse long scale usage"}},
                            {"Long scale operation for axis 9 is Enabled.", Fails{"Invalid axis index"}},
                            {"Long scale operation for axis 1 is enabled.", Fails{"Invalid long scale usage"}},
                            {"Long ABS scale operation for axis", NotMine{}},
                            {"Long scale operation for axi", NotMine{}},
                            {"Lorem ipsum dolor sit amet, consectetur", NotMine{}},
                            {"Axis 1 reports position in MM and more", NotMine{}},
                        });
}

// Both the "linear multiplier" and "Scaler" forms parse, with "now" or "is". The last byte is
// dropped before the number is read: "Axis 1 Scaler value is 1.2345" is 29 bytes, and without its
// last byte it gives 1.234. Lines of 27 bytes or fewer are NotMine; "Axis 1 Scaler value is 1.5."
// is exactly 27.
TEST(KestoV4Parsers, LinearMultiplierForms) {
    // A NaN parses as a number but is refused as a multiplier. A space inside the number fails as
    // a float.
    check<AxisReply<double>>(parse_linear_multiplier_reply,
                             {
                                 {"Axis 8 linear multiplier value now 0.98765.", AxisReply<double>{7, 0.98765}},
                                 {"Axis 3 Scaler value now 2.50000.", AxisReply<double>{2, 2.5}},
                                 {"Axis 2 Scaler value is 4.99999.", AxisReply<double>{1, 4.99999}},
                                 // the last byte is the closing period and is never read
                                 {"Axis 1 Scaler value is 1.2345", AxisReply<double>{0, 1.234}},
                                 {"Axis 1 Scaler value is 1.55X", AxisReply<double>{0, 1.55}},
                                 // 27 bytes or fewer are never this reply
                                 {"Axis 1 Scaler value is 1.5", NotMine{}},
                                 {"Axis 1 Scaler value is 1.5.", NotMine{}},
                                 {"Axis 1 linear multiplier value is nan.", Fails{"Invalid linear multiplier"}},
                                 {"Axis 1 linear multiplier value is x.", Fails{"Invalid floating point number"}},
                                 {"Axis 1 Scaler value is 1.0 .", Fails{"Invalid floating point number"}},
                                 {"Axis 1 Scaler value is", NotMine{}},
                             });
}

// The reply holds the zero-based delimiter index, then the zero-based axis, then the delimiter.
// "Axis 4 Keyboard Delimiter 2" gives index 1 and axis 3. Indices outside 1 to 3 fail.
TEST(KestoV4Parsers, KeyboardDelimiterForms) {
    using K = KestoV4KeyboardDelimiter;
    using R = KeyboardDelimiterReply;
    // Delimiter names must match in case and end in a period. Lines of the K form with a different
    // middle, and forms cut short, are NotMine.
    check<R>(parse_keyboard_delimiter_reply,
             {
                 {"Axis 4 Keyboard Delimiter 2 is now: <ENTER>.", R{1, 3, K::Enter}},
                 {"Keyboard Delimiter for axis 2, index: 3 is <TAB>.", R{2, 1, K::Tab}},
                 {"Keyboard Delimiter for axis 1, index: 1 is No delimiter.", R{0, 0, K::None}},
                 {"Axis 8 Keyboard Delimiter 1 is now: ,.", R{0, 7, K::Comma}},
                 {"Axis 1 Keyboard Delimiter 3 is now: <SPACE>.", R{2, 0, K::Space}},
                 {"Axis 1 Keyboard Delimiter 3 is now: <ARROW_RIGHT>.", R{2, 0, K::ArrowRight}},
                 {"Axis 1 Keyboard Delimiter 3 is now: <ARROW_LEFT>.", R{2, 0, K::ArrowLeft}},
                 {"Axis 1 Keyboard Delimiter 3 is now: <ARROW_UP>.", R{2, 0, K::ArrowUp}},
                 {"Axis 1 Keyboard Delimiter 3 is now: <ARROW_DOWN>.", R{2, 0, K::ArrowDown}},
                 {"Keyboard Delimiter for axis 1, index: 4 is ,.", Fails{"Invalid keyboard delimiter index"}},
                 {"Axis 1 Keyboard Delimiter 0 is now: <TAB>.", Fails{"Invalid keyboard delimiter index"}},
                 {"Keyboard Delimiter for axis 9, index: 1 is <TAB>.", Fails{"Invalid axis index"}},
                 {"Axis 1 Keyboard Delimiter 1 is now: <tab>.", Fails{"Invalid keyboard delimiter"}},
                 {"Axis 1 Keyboard Delimiter 1 is now: <ENTER>", Fails{"Invalid keyboard delimiter"}},
                 // long lines that begin with K are held against the first form only
                 {"Keyboard Delimiter of axis 1, index: 1 is <TAB>.", NotMine{}},
                 {"Axis 1 Keyboard Delimiter 1 is now:", NotMine{}},
                 {"Axis 1 Keyboard Delimiter 1 was now: <TAB>.", NotMine{}},
             });
}

// The three status bytes are two-character hex fields separated by any single character. A leading
// plus is accepted, as "+f" gives 15, but a minus is not. Text after the third field is ignored.
TEST(KestoV4Parsers, AxisStatusFields) {
    using S = KestoV4AxisStatus;
    // A field cut short fails as not present. Well-formed UTF-8 that is not hex fails as hex,
    // malformed UTF-8 fails as UTF-8, and a lower-case "status" is not claimed.
    check<S>(parse_axis_status_reply, {
                                          {"Axis Status: 07 00 FF", S{7, 0, 255}},
                                          {"Axis Status: ff 0a 01 and more", S{255, 10, 1}},
                                          {"Axis Status: +f|00|+1", S{15, 0, 1}},
                                          {"Axis Status: 0", Fails{"Status OK byte not present"}},
                                          {"Axis Status: 07", Fails{"Low battery byte not present"}},
                                          {"Axis Status: 07 00 F", Fails{"Connected byte not present"}},
                                          {"Axis Status: zz 00 00", Fails{"Status OK byte not valid hex"}},
                                          {"Axis Status: 07 0g 00", Fails{"Low battery byte not valid hex"}},
                                          {"Axis Status: 07 -1 00", Fails{"Low battery byte not valid hex"}},
                                          {"Axis Status: 07 00 ++", Fails{"Connected byte not valid hex"}},
                                          {"Axis Status: \xc3\xa9 00 00", Fails{"Status OK byte not valid hex"}},
                                          {"Axis Status: \xff\xfe 00 00", Fails{"Status OK byte not valid UTF-8"}},
                                          {"Axis Status: 07 \xc3", Fails{"Low battery byte not present"}},
                                          {"Axis Status: 07 0\xc3 00", Fails{"Low battery byte not valid UTF-8"}},
                                          {"Axis Status: 07 00 \xff\xff", Fails{"Connected byte not valid UTF-8"}},
                                          {"Axis status: 07 00 FF", NotMine{}},
                                          {"Axis Status:", NotMine{}},
                                      });
}
