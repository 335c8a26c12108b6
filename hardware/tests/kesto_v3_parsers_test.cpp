#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "devices/errors.hpp"
#include "devices/kesto_v3/parsers.hpp"

namespace qorv_hardware::devices::kesto_v3 {
namespace {

template <class T>
struct Case {
    std::string_view line;
    ReplyOutcome<T> expected;
};

DeviceError error(std::string_view text) { return DeviceError::parse(std::string(text)); }

template <class T>
std::string describe(const ReplyOutcome<T>& outcome) {
    if (outcome.is_not_this_reply()) return "not this reply";
    if (outcome.has_error()) return "error: " + to_string(outcome.error());
    return "a value";
}

template <class T, class Parser>
void check_table(Parser parser, const std::vector<Case<T>>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("line: \"") + std::string(c.line) + "\"");
        const ReplyOutcome<T> actual = parser(c.line);
        EXPECT_EQ(actual, c.expected) << "got " << describe(actual) << ", expected " << describe(c.expected);
    }
}

TEST(KestoV3ParsersTest, FirmwareVersionIsTheRestBehindTheBanner) {
    check_table<std::string>(parse_firmware_version_reply, {
        {"Tarvexon RF Receiver 2.10", std::string("2.10")},
        {"Tarvexon RF Receiver", NOT_THIS_REPLY},   // the banner alone (trimmed) is too short
        {"Tarvexon RF Receiver ", NOT_THIS_REPLY},  // no version behind it
        {"tarvexon RF Receiver 2.10", NOT_THIS_REPLY},
        {"Dravik 3 1.0", NOT_THIS_REPLY},
    });
    const auto bad = parse_firmware_version_reply("Tarvexon RF Receiver \xff");
    ASSERT_TRUE(bad.has_error());
    EXPECT_TRUE(std::holds_alternative<DeviceError::FromUtf8>(bad.error().cause));
}

TEST(KestoV3ParsersTest, OutputModeLooksOnlyAtTheFirstDigit) {
    using M = KestoV3OutputMode;
    check_table<M>(parse_output_mode_reply, {
        {"Output Mode = 3", M::PositionUnitsTx},
        {"Output Mode now set to 3.", M::PositionUnitsTx},
        {"Output Mode = 0", M::Position},
        {"Output Mode now set to 4 (position, units, tx, signal)", M::PositionUnitsTxSignal},
        {"Output Mode = 5", error("Invalid Output Mode")},
        {"Output Mode = x1", error("Invalid Output Mode")},
        {"Output Mode =", NOT_THIS_REPLY},  // shorter than the prefix once trimmed
        {"output Mode = 1", NOT_THIS_REPLY},
    });
}

TEST(KestoV3ParsersTest, DelimiterIsTheFirstByteOrANamedBlank) {
    using D = KestoV3DelimiterChar;
    check_table<D>(parse_delimiter_reply, {
        {"Delimiter = ,", D{44}},
        {"Delimiter now set to ;", D{';'}},
        {"Delimiter = <tab>", D{9}},
        {"Delimiter = <space>", D{32}},
        {"Delimiter = <tab>.", D{'<'}},  // not exactly the name: its first byte
        {"Delimiter = abc", D{97}},
        {"Delimiter =", NOT_THIS_REPLY},
        {"Delimiter: ,", NOT_THIS_REPLY},
    });
}

TEST(KestoV3ParsersTest, EchoAndMarkerTakeOnOffWithOrWithoutDot) {
    using E = KestoV3EchoMode;
    check_table<E>(parse_echo_mode_reply, {
        {"Echo Mode = on", E::Enabled},
        {"Echo Mode = on.", E::Enabled},
        {"Echo Mode now set to off", E::Disabled},
        {"Echo Mode now set to off.", E::Disabled},
        {"Echo Mode = ON", error("Invalid Echo mode")},
        {"Echo Mode = on..", error("Invalid Echo mode")},
        {"Echo Mode: on", NOT_THIS_REPLY},
    });
    using R = KestoV3RecordMarkerMode;
    check_table<R>(parse_record_marker_reply, {
        {"Marker Mode now set to off", R::Disabled},
        {"Marker Mode = on.", R::Enabled},
        {"Marker Mode = yes", error("Invalid Record marker mode")},
        {"Echo Mode = on", NOT_THIS_REPLY},
    });
}

TEST(KestoV3ParsersTest, TerminatorNamesAreExact) {
    using T = KestoV3TerminatorChar;
    check_table<T>(parse_terminator_reply, {
        {"Terminator = <CR/LF>", T::CrLf},
        {"Terminator = <CR>", T::Cr},
        {"Terminator now set to <LF/CR>", T::LfCr},
        {"Terminator = <CR/CR>", T::CrCr},
        {"Terminator = ;", T::Semicolon},
        {"Terminator now set to *", T::Asterisk},
        {"Terminator = <CR>.", error("Invalid Terminator mode")},
        {"Terminator = <cr>", error("Invalid Terminator mode")},
        {"Terminator <CR>", NOT_THIS_REPLY},
    });
}

TEST(KestoV3ParsersTest, RfChannelIsZeroToFifteenWithADot) {
    using F = KestoV3RfChannelSelection;
    check_table<F>(parse_rf_channel_reply, {
        {"RF channel selection is 0.", F{0}},
        {"RF channel selection is 9.", F{9}},
        {"New RF channel being set to 15.", F{15}},
        {"New RF channel being set to 10.", F{10}},
        {"RF channel selection is 16.", error("Invalid Channel Selection")},
        {"RF channel selection is 07.", error("Invalid Channel Selection")},
        {"RF channel selection is 3", error("Invalid Channel Selection")},
        {"RF channel selection is 100.", error("Invalid Channel Selection")},
        {"RF channel selection is -1.", error("Invalid Channel Selection")},
        {"RF channel selection is .", error("Invalid Channel Selection")},
        {"RF channel is 3.", NOT_THIS_REPLY},
    });
}

TEST(KestoV3ParsersTest, AssociationModeNeedsTheDot) {
    using A = KestoV3TransmitterAssociationMode;
    check_table<A>(parse_association_mode_reply, {
        {"Associate Transmitters (Learning) is enabled.", A::Enabled},
        {"Associate Transmitters (Learning) is disabled.", A::Disabled},
        {"Associate Transmitters (Learning) is enabled", error("Association mode invalid")},
        {"Associate Transmitters is enabled.", NOT_THIS_REPLY},
    });
}

TEST(KestoV3ParsersTest, UnitsReportedNamesTheSlot) {
    using U = KestoV3UnitsReported;
    using R = SlotReply<U>;
    check_table<R>(parse_units_reported_reply, {
        {"Axis 1 reports position in MM.", R{0, U::MM}},
        {"Axis 3 reports position in Inches.", R{2, U::Inches}},
        {"Axis 8 reports position in DRO defined units.", R{7, U::DroDefined}},
        {"Axis 9 reports position in MM.", error("Invalid Axis Index")},
        {"Axis 0 reports position in bogus", error("Invalid Axis Index")},  // digit checked first
        {"Axis 1 reports position in mm.", error("Invalid Units Reported")},
        {"Axis 1 reports position in MM", error("Invalid Units Reported")},
        {"Axis 1 SPC Type", NOT_THIS_REPLY},
    });
}

TEST(KestoV3ParsersTest, ScaleDirectionIsOneDigitAtTheEnd) {
    using S = KestoV3ScaleDirectionMode;
    using R = SlotReply<S>;
    check_table<R>(parse_scale_direction_reply, {
        {"Scale direction for axis 2 is 1", R{1, S::Reversed}},
        {"Scale direction for axis 5 is 0", R{4, S::Default}},
        {"Scale direction for axis 2 is 1.", error("Invalid Scale Direction Mode")},
        {"Scale direction for axis 2 is 2", error("Invalid Scale Direction Mode")},
        {"Scale direction for axis 9 is 1", error("Invalid Axis Index")},
        {"Scale direction for axis 2 is", NOT_THIS_REPLY},
    });
}

TEST(KestoV3ParsersTest, LongScaleUsageIsCapitalisedWithoutDot) {
    using L = KestoV3LongScaleUsageMode;
    using R = SlotReply<L>;
    check_table<R>(parse_long_scale_usage_reply, {
        {"Long scale operation for axis 4 is Enabled", R{3, L::Enabled}},
        {"Long scale operation for axis 8 is Disabled", R{7, L::Disabled}},
        {"Long scale operation for axis 4 is Enabled.", error("Invalid Long Scale Usage Mode")},
        {"Long scale operation for axis 4 is enabled", error("Invalid Long Scale Usage Mode")},
        {"Long scale operation for axis : is Enabled", error("Invalid Axis Index")},
        {"Long scale for axis 4 is Enabled", NOT_THIS_REPLY},
    });
}

TEST(KestoV3ParsersTest, TransmitterTypeClaimsEveryAxisDigitBlankLine) {
    using K = KestoV3Transmitter;
    using R = SlotReply<K>;
    check_table<R>(parse_transmitter_type_reply, {
        {"Axis 5 SPC Type", R{4, K::SPCTransmitter}},
        {"Axis 1 Encoder Type: 1", R{0, K::EncoderTransmitter}},
        {"Axis 2 Encoder Type: 2", R{1, K::EncoderTransmitter}},
        {"Axis 8 unprogrammed", R{7, K::None}},
        {"Axis 5 Encoder Type: 3", error("Invalid Transmitter Type")},
        // Its prefix is short, so a units reply is this parser's too, and an invalid one.
        {"Axis 5 reports position in MM.", error("Invalid Transmitter Type")},
        {"Axis 0 unprogrammed", error("Invalid Axis Index")},
        {"Axis5 unprogrammed", NOT_THIS_REPLY},
        {"Axis 5", NOT_THIS_REPLY},
    });
}

TEST(KestoV3ParsersTest, ParseF64AcceptsPlainDecimalsAndTheNamedValues) {
    const std::vector<std::pair<std::string_view, double>> numbers{
        {"12.5", 12.5}, {"-0.001", -0.001}, {"+3", 3.0}, {".5", 0.5}, {"1e-3", 0.001}, {"2.", 2.0}, {"1E+2", 100.0},
    };
    for (const auto& [text, value] : numbers) {
        SCOPED_TRACE(std::string(text));
        const auto parsed = parse_f64(text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_DOUBLE_EQ(*parsed, value);
    }
    EXPECT_EQ(parse_f64("inf"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse_f64("-Infinity"), -std::numeric_limits<double>::infinity());
    const auto nan = parse_f64("NaN");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));

    for (const std::string_view text : {"", "1,5", " 1.5", "1.5 ", "1.5mm", ".", "1.2.3", "e5", "1e", "--1", "0x10"}) {
        SCOPED_TRACE(std::string("\"") + std::string(text) + "\"");
        EXPECT_EQ(parse_f64(text), std::unexpected(error("Invalid floating point number")));
    }
    const auto not_text = parse_f64("1\xc3");
    ASSERT_FALSE(not_text.has_value());
    EXPECT_TRUE(std::holds_alternative<DeviceError::FromUtf8>(not_text.error().cause));
}

}  // namespace
}  // namespace qorv_hardware::devices::kesto_v3
