// What the Kesto V3 receiver's reply parsers do; its firmware reply is checked with the other
// models' in model_parsers_test.cpp.

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "link/errors.hpp"
#include "models/kesto_v3/parsers.hpp"
#include "parser_cases.hpp"

namespace qorv_hardware::devices::kesto_v3 {
namespace {

using namespace qorv_hardware::testing;

// The output-mode parser reads only the first character after the reply's prefix. That character
// must be a digit from 0 to 4, so "now set to 4 (position, units, tx, signal)" still parses from
// its "4". Both the "=" form and the "now set to" form are claimed.
TEST(KestoV3ParsersTest, OutputModeLooksOnlyAtTheFirstDigit) {
    using M = KestoV3OutputMode;
    // Each case lists a reply and what is expected from it: a value, a Fails carrying the parser's
    // error text, or NotMine when the parser should not claim the reply. A lowercase first letter
    // makes the reply NotMine, so the prefix match is case-sensitive.
    check<M>(parse_output_mode_reply,
             {
                 {"Output Mode = 3", M::PositionUnitsTx},
                 {"Output Mode now set to 3.", M::PositionUnitsTx},
                 {"Output Mode = 0", M::Position},
                 {"Output Mode now set to 4 (position, units, tx, signal)", M::PositionUnitsTxSignal},
                 {"Output Mode = 5", Fails{"Invalid Output Mode"}},
                 {"Output Mode = x1", Fails{"Invalid Output Mode"}},
                 {"Output Mode =", NotMine{}},  // shorter than the prefix once trimmed
                 {"output Mode = 1", NotMine{}},
             });
}

// The delimiter is the byte value of the first character after the prefix, except that the exact
// names "<tab>" and "<space>" map to 9 and 32. Anything longer, such as "<tab>." or "abc", falls
// back to its first byte, so "abc" gives 97, the code of 'a'.
TEST(KestoV3ParsersTest, DelimiterIsTheFirstByteOrANamedBlank) {
    using D = KestoV3DelimiterChar;
    // A reply that uses a colon instead of " = " is NotMine, not an error. The parser claims only
    // its exact prefixes.
    check<D>(parse_delimiter_reply, {
                                        {"Delimiter = ,", D{44}},
                                        {"Delimiter now set to ;", D{';'}},
                                        {"Delimiter = <tab>", D{9}},
                                        {"Delimiter = <space>", D{32}},
                                        {"Delimiter = <tab>.", D{'<'}},  // not exactly the name: its first byte
                                        {"Delimiter = abc", D{97}},
                                        {"Delimiter =", NotMine{}},
                                        {"Delimiter: ,", NotMine{}},
                                    });
}

// Echo and marker replies accept only lowercase "on" or "off", optionally followed by one dot.
// "ON" fails and so does "on.." with two dots. Both the "=" and "now set to" prefixes are
// accepted.
TEST(KestoV3ParsersTest, EchoAndMarkerTakeOnOffWithOrWithoutDot) {
    using E = KestoV3EchoMode;
    // A colon-separated echo reply is NotMine, so the echo parser's prefix includes the " = " or "
    // now set to " wording.
    check<E>(parse_echo_mode_reply, {
                                        {"Echo Mode = on", E::Enabled},
                                        {"Echo Mode = on.", E::Enabled},
                                        {"Echo Mode now set to off", E::Disabled},
                                        {"Echo Mode now set to off.", E::Disabled},
                                        {"Echo Mode = ON", Fails{"Invalid Echo mode"}},
                                        {"Echo Mode = on..", Fails{"Invalid Echo mode"}},
                                        {"Echo Mode: on", NotMine{}},
                                    });
    using R = KestoV3RecordMarkerMode;
    // The marker parser does not claim an echo reply even though the value part is the same. Each
    // parser owns only its own prefix.
    check<R>(parse_record_marker_reply, {
                                            {"Marker Mode now set to off", R::Disabled},
                                            {"Marker Mode = on.", R::Enabled},
                                            {"Marker Mode = yes", Fails{"Invalid Record marker mode"}},
                                            {"Echo Mode = on", NotMine{}},
                                        });
}

// Terminator names must match one of six exact spellings, uppercase and without a trailing dot.
// "<CR>." and "<cr>" both fail, while a reply missing " = " is NotMine.
TEST(KestoV3ParsersTest, TerminatorNamesAreExact) {
    using T = KestoV3TerminatorChar;
    // ";" and "*" are single-character terminators, matched as whole values, like the bracketed
    // names.
    check<T>(parse_terminator_reply, {
                                         {"Terminator = <CR/LF>", T::CrLf},
                                         {"Terminator = <CR>", T::Cr},
                                         {"Terminator now set to <LF/CR>", T::LfCr},
                                         {"Terminator = <CR/CR>", T::CrCr},
                                         {"Terminator = ;", T::Semicolon},
                                         {"Terminator now set to *", T::Asterisk},
                                         {"Terminator = <CR>.", Fails{"Invalid Terminator mode"}},
                                         {"Terminator = <cr>", Fails{"Invalid Terminator mode"}},
                                         {"Terminator <CR>", NotMine{}},
                                     });
}

// The channel must be a plain decimal number from 0 to 15 followed by a required dot. "07" fails
// on its leading zero, "16." and "100." fail as out of range, "-1." fails, and an empty number
// fails. A missing dot fails too.
TEST(KestoV3ParsersTest, RfChannelIsZeroToFifteenWithADot) {
    using F = KestoV3RfChannelSelection;
    // Two different sentence prefixes are claimed: "RF channel selection is" and "New RF channel
    // being set to". A shortened "RF channel is" is NotMine.
    check<F>(parse_rf_channel_reply, {
                                         {"RF channel selection is 0.", F{0}},
                                         {"RF channel selection is 9.", F{9}},
                                         {"New RF channel being set to 15.", F{15}},
                                         {"New RF channel being set to 10.", F{10}},
                                         {"RF channel selection is 16.", Fails{"Invalid Channel Selection"}},
                                         {"RF channel selection is 07.", Fails{"Invalid Channel Selection"}},
                                         {"RF channel selection is 3", Fails{"Invalid Channel Selection"}},
                                         {"RF channel selection is 100.", Fails{"Invalid Channel Selection"}},
                                         {"RF channel selection is -1.", Fails{"Invalid Channel Selection"}},
                                         {"RF channel selection is .", Fails{"Invalid Channel Selection"}},
                                         {"RF channel is 3.", NotMine{}},
                                     });
}

// The association reply must end in "enabled." or "disabled." with the dot. Without the dot it
// fails rather than being NotMine. Dropping "(Learning)" from the prefix makes it NotMine.
TEST(KestoV3ParsersTest, AssociationModeNeedsTheDot) {
    using A = KestoV3TransmitterAssociationMode;
    // The values are lowercase here, unlike the capitalised "Enabled" of the long-scale reply.
    check<A>(parse_association_mode_reply,
             {
                 {"Associate Transmitters (Learning) is enabled.", A::Enabled},
                 {"Associate Transmitters (Learning) is disabled.", A::Disabled},
                 {"Associate Transmitters (Learning) is enabled", Fails{"Association mode invalid"}},
                 {"Associate Transmitters is enabled.", NotMine{}},
             });
}

// Slot replies carry a 1-based axis digit from 1 to 8, which becomes a 0-based slot, so "Axis 3"
// gives slot 2. Digits 0 and 9 fail as an invalid index.
TEST(KestoV3ParsersTest, UnitsReportedNamesTheSlot) {
    using U = KestoV3UnitsReported;
    using R = SlotReply<U>;
    // For "Axis 0 … bogus", the index error is reported rather than the units error, as the
    // existing note records. Units must be "MM", "Inches" or "DRO defined units" with exact case
    // and the final dot.
    check<R>(parse_units_reported_reply,
             {
                 {"Axis 1 reports position in MM.", R{0, U::MM}},
                 {"Axis 3 reports position in Inches.", R{2, U::Inches}},
                 {"Axis 8 reports position in DRO defined units.", R{7, U::DroDefined}},
                 {"Axis 9 reports position in MM.", Fails{"Invalid Axis Index"}},
                 {"Axis 0 reports position in bogus", Fails{"Invalid Axis Index"}},  // digit checked first
                 {"Axis 1 reports position in mm.", Fails{"Invalid Units Reported"}},
                 {"Axis 1 reports position in MM", Fails{"Invalid Units Reported"}},
                 {"Axis 1 SPC Type", NotMine{}},
             });
}

// The direction is the last character and must be 0 or 1, with no trailing dot. "axis 2" maps to
// slot 1, and an axis digit of 9 fails before the direction is looked at.
TEST(KestoV3ParsersTest, ScaleDirectionIsOneDigitAtTheEnd) {
    using S = KestoV3ScaleDirectionMode;
    using R = SlotReply<S>;
    // A reply that ends right after "is", with no digit at all, is NotMine rather than Fails.
    check<R>(parse_scale_direction_reply,
             {
                 {"Scale direction for axis 2 is 1", R{1, S::Reversed}},
                 {"Scale direction for axis 5 is 0", R{4, S::Default}},
                 {"Scale direction for axis 2 is 1.", Fails{"Invalid Scale Direction Mode"}},
                 {"Scale direction for axis 2 is 2", Fails{"Invalid Scale Direction Mode"}},
                 {"Scale direction for axis 9 is 1", Fails{"Invalid Axis Index"}},
                 {"Scale direction for axis 2 is", NotMine{}},
             });
}

// "Enabled" and "Disabled" must be capitalised, with no dot. A non-digit axis character such as
// ':' fails as an invalid index instead of being NotMine.
TEST(KestoV3ParsersTest, LongScaleUsageIsCapitalisedWithoutDot) {
    using L = KestoV3LongScaleUsageMode;
    using R = SlotReply<L>;
    // Dropping "operation" from the prefix makes the reply NotMine.
    check<R>(parse_long_scale_usage_reply,
             {
                 {"Long scale operation for axis 4 is Enabled", R{3, L::Enabled}},
                 {"Long scale operation for axis 8 is Disabled", R{7, L::Disabled}},
                 {"Long scale operation for axis 4 is Enabled.", Fails{"Invalid Long Scale Usage Mode"}},
                 {"Long scale operation for axis 4 is enabled", Fails{"Invalid Long Scale Usage Mode"}},
                 {"Long scale operation for axis : is Enabled", Fails{"Invalid Axis Index"}},
                 {"Long scale for axis 4 is Enabled", NotMine{}},
             });
}

// The transmitter-type prefix is just "Axis ", a digit and a blank. So any reply with that start
// is claimed, including a units reply, which then fails.
TEST(KestoV3ParsersTest, TransmitterTypeClaimsEveryAxisDigitBlankLine) {
    using K = KestoV3Transmitter;
    using R = SlotReply<K>;
    // Encoder types 1 and 2 both map to EncoderTransmitter, while 3 fails. "unprogrammed" means an
    // empty slot. "Axis5" without the blank, and a bare "Axis 5", are NotMine.
    check<R>(parse_transmitter_type_reply,
             {
                 {"Axis 5 SPC Type", R{4, K::SPCTransmitter}},
                 {"Axis 1 Encoder Type: 1", R{0, K::EncoderTransmitter}},
                 {"Axis 2 Encoder Type: 2", R{1, K::EncoderTransmitter}},
                 {"Axis 8 unprogrammed", R{7, K::None}},
                 {"Axis 5 Encoder Type: 3", Fails{"Invalid Transmitter Type"}},
                 // Its prefix is short, so a units reply is this parser's too, and an invalid one.
                 {"Axis 5 reports position in MM.", Fails{"Invalid Transmitter Type"}},
                 {"Axis 0 unprogrammed", Fails{"Invalid Axis Index"}},
                 {"Axis5 unprogrammed", NotMine{}},
                 {"Axis 5", NotMine{}},
             });
}

}  // namespace
}  // namespace qorv_hardware::devices::kesto_v3
