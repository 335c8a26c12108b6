// The Dravik V3 reply parsers, one table per parser: the forms they claim, what they make of the
// rest, and the multiplexer's own error texts (whose capitals differ from the receiver's).

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "link/errors.hpp"
#include "models/dravik_v3/parsers.hpp"
#include "parser_cases.hpp"

using namespace qorv_hardware::devices;
using namespace qorv_hardware::devices::dravik_v3;
using namespace qorv_hardware::testing;

namespace {

template <class V>
AxisReply<V> on_axis(std::size_t axis, V value) {
    return AxisReply<V>{axis, value};
}

}  // namespace

TEST(DravikV3Parsers, FirmwareVersion) {
    check<std::string>(parse_firmware_version_reply, {
                                                         {"Dravik 3 2.1", std::string("2.1")},
                                                         {"Dravik 3 v3.0 beta", std::string("v3.0 beta")},
                                                         // trimmed, the banner alone is 8 bytes
                                                         {"Dravik 3", NotMine{}},
                                                         {"Tarvexon RF Receiver 4.2", NotMine{}},
                                                         {"dravik 3 2.1", NotMine{}},
                                                         {"Dravik 3 \xff", NotUtf8{}},
                                                     });
}

TEST(DravikV3Parsers, DeviceWideReplies) {
    using Echo = DravikV3SerialEchoMode;
    check<Echo>(parse_serial_echo_reply, {
                                             {"Echo Mode = on.", Echo::Enabled},
                                             {"Echo Mode now set to off.", Echo::Disabled},
                                             {"Echo Mode = maybe.", Fails{"Invalid echo mode"}},
                                             {"Echo Mode = on", Fails{"Invalid echo mode"}},
                                             {"Echo mode = on.", NotMine{}},
                                         });

    using Output = DravikV3SerialOutputMode;
    check<Output>(parse_serial_output_mode_reply, {
                                                      {"Output Mode = 0.", Output::Position},
                                                      {"Output Mode now set to 1.", Output::PositionUnits},
                                                      {"Output Mode = 2.", Output::PositionTx},
                                                      {"Output Mode now set to 3.", Output::PositionUnitsTx},
                                                      {"Output Mode = 4.", Fails{"Invalid Output Mode"}},
                                                      {"Keyboard output mode is 2.", NotMine{}},
                                                  });

    using Delimiter = DravikV3SerialDelimiterMode;
    check<Delimiter>(parse_serial_delimiter_reply, {
                                                       {"Delimiter = <tab>.", Delimiter::Tab},
                                                       {"Delimiter now set to <space>.", Delimiter::Space},
                                                       {"Delimiter = ,.", Delimiter::Comma},
                                                       {"Delimiter = <TAB>.", Fails{"Invalid Delimiter"}},
                                                   });

    using Marker = DravikV3SerialRecordMarkerMode;
    check<Marker>(parse_serial_record_marker_reply,
                  {
                      {"Serial Record Marker is now on.", Marker::Enabled},
                      {"Serial Record Marker is off.", Marker::Disabled},
                      {"Serial Record Marker is now maybe.", Fails{"Invalid Serial Record Marker Mode"}},
                  });

    using Terminator = DravikV3SerialTerminatorMode;
    check<Terminator>(parse_serial_terminator_reply, {
                                                         {"Terminator = <CR/LF>.", Terminator::CrLf},
                                                         {"Terminator now set to <CR>.", Terminator::Cr},
                                                         {"Terminator = <LF/CR>.", Terminator::LfCr},
                                                         {"Terminator = <CR/CR>.", Terminator::CrCr},
                                                         {"Terminator now set to ;.", Terminator::Semicolon},
                                                         {"Terminator = *.", Terminator::Asterisk},
                                                         {"Terminator = <LF>.", Fails{"Invalid Terminator Mode"}},
                                                     });
}

TEST(DravikV3Parsers, UnitsScaleDirectionAndLongScale) {
    using Units = DravikV3UnitsReported;
    check<AxisReply<Units>>(parse_units_reported_reply,
                            {
                                {"Axis 1 reports position in MM", on_axis(0, Units::MM)},
                                {"Axis 3 reports position  in Inches", on_axis(2, Units::Inches)},
                                // the receiver's third unit is not the multiplexer's
                                {"Axis 2 reports position by DRO defined", Fails{"Invalid Units Reported"}},
                                {"Axis 2 reports position in mm", Fails{"Invalid Units Reported"}},
                                {"Axis 4 reports position in MM", Fails{"Invalid axis index"}},
                                {"Axis 0 reports position in MM", Fails{"Invalid axis index"}},
                            });

    using Direction = DravikV3ScaleDirectionMode;
    check<AxisReply<Direction>>(parse_scale_direction_reply,
                                {
                                    {"Scale direction for axis 1 is 0.", on_axis(0, Direction::Default)},
                                    {"Scale direction for axis 2 is 1.", on_axis(1, Direction::Reversed)},
                                    {"Scale direction for axis 2 is 2.", Fails{"Invalid Scale Direction Mode"}},
                                    {"Scale direction for axis 8 is 1.", Fails{"Invalid axis index"}},
                                });

    using LongScale = DravikV3LongScaleUsage;
    check<AxisReply<LongScale>>(
        parse_long_scale_usage_reply,
        {
            {"Long ABS scale operation for axis 1 is Enabled.", on_axis(0, LongScale::Enabled)},
            {"Long ABS scale operation for axis 3 is Disabled.", on_axis(2, LongScale::Disabled)},
            // only the ABS form is the multiplexer's
            {"Long scale operation for axis 1 is Enabled.", NotMine{}},
            {"Long ABS scale operation for axis 1 Enabled.", NotMine{}},
            {"Long ABS scale operation for axis 3 is On.", Fails{"Invalid Long Scale Usage"}},
            {"Long ABS scale operation for axis 4 is Enabled.", Fails{"Invalid axis index"}},
        });
}

TEST(DravikV3Parsers, LinearMultiplier) {
    check<AxisReply<double>>(parse_linear_multiplier_reply,
                             {
                                 {"Axis 1 linear multiplier value now 0.50000.", on_axis(0, 0.5)},
                                 {"Axis 3 linear multiplier value is 4.99999.", on_axis(2, 4.99999)},
                                 // the closing byte is never examined
                                 {"Axis 2 linear multiplier value is 1.25000!", on_axis(1, 1.25)},
                                 {"Axis 1 Scaler value is 0.50000.", NotMine{}},
                                 {"Axis 1 Scaler value now 0.50000.", NotMine{}},
                                 // 38 bytes: too short to carry a value
                                 {"Axis 1 linear multiplier value is 1.50", NotMine{}},
                                 {"Axis 1 linear multiplier value is 0.05000.", Fails{"Invalid Linear Multiplier"}},
                                 {"Axis 1 linear multiplier value is 0.10000.", Fails{"Invalid Linear Multiplier"}},
                                 {"Axis 1 linear multiplier value is 5.00000.", Fails{"Invalid Linear Multiplier"}},
                                 {"Axis 1 linear multiplier value is +nan.", Fails{"Invalid Linear Multiplier"}},
                                 {"Axis 1 linear multiplier value is x.xxxx.", Fails{"Invalid floating point number"}},
                                 {"Axis 4 linear multiplier value is 1.00000.", Fails{"Invalid axis index"}},
                                 {"Axis 1 linear multiplier value is \xff\xfe\xfd\xfc.", NotUtf8{}},
                             });
}

TEST(DravikV3Parsers, ResolutionAndSensitivity) {
    using Resolution = DravikV3DisplayResolution;
    check<AxisReply<Resolution>>(parse_display_resolution_reply,
                                 {
                                     {"Axis 3 Resolution is 2.", on_axis(2, Resolution::Dp2)},
                                     {"Axis 1 Resolution is 4.", on_axis(0, Resolution::Dp4)},
                                     {"Axis 4 Resolution is 2.", Fails{"Invalid axis index"}},
                                     {"Axis 1 Resolution is 5.", Fails{"Invalid Display Resolution"}},
                                 });

    using Sensitivity = DravikV3EncoderSensitivityMode;
    check<AxisReply<Sensitivity>>(parse_encoder_sensitivity_reply,
                                  {
                                      {"Axis 2 Sensitivity is 3.", on_axis(1, Sensitivity::Sense3)},
                                      {"Axis 3 Sensitivity is 0.", on_axis(2, Sensitivity::Sense0)},
                                      {"Axis 2 Sensitivity is 4.", Fails{"Invalid Encoder Sensitivity Mode"}},
                                      {"Axis 9 Sensitivity is 1.", Fails{"Invalid axis index"}},
                                      {"Axis 1 Resolution is 1.", NotMine{}},
                                  });
}

TEST(DravikV3Parsers, AxisStatusIsOneDecimalDigit) {
    check<DravikV3AxisStatus>(parse_axis_status_reply,
                              {
                                  {"Axis Status: 5", DravikV3AxisStatus{5}},
                                  {"Axis Status: 0", DravikV3AxisStatus{0}},
                                  {"Axis Status: 9", DravikV3AxisStatus{9}},
                                  // only the first byte counts
                                  {"Axis Status: 12", DravikV3AxisStatus{1}},
                                  {"Axis Status: 07 00 FF", DravikV3AxisStatus{0}},
                                  {"Axis Status: x", Fails{"Invalid u8 in axis status"}},
                                  {"Axis Status: FF", Fails{"Invalid u8 in axis status"}},
                                  {"Axis Status: \xc3\xa9", Fails{"Invalid UTF-8 in axis status"}},
                                  {"Axis status: 5", NotMine{}},
                                  {"Axis Status:5", NotMine{}},
                              });
}

TEST(DravikV3Parsers, BytesThatAreNotUtf8AndCarryNoPrefixAreNobodysReply) {
    const std::string line = "\xff\xfe Axis 1 Resolution is 2. \x80";
    EXPECT_TRUE(parse_firmware_version_reply(line).is_not_this_reply());
    EXPECT_TRUE(parse_serial_echo_reply(line).is_not_this_reply());
    EXPECT_TRUE(parse_serial_output_mode_reply(line).is_not_this_reply());
    EXPECT_TRUE(parse_serial_delimiter_reply(line).is_not_this_reply());
    EXPECT_TRUE(parse_serial_record_marker_reply(line).is_not_this_reply());
    EXPECT_TRUE(parse_serial_terminator_reply(line).is_not_this_reply());
    EXPECT_TRUE(parse_units_reported_reply(line).is_not_this_reply());
    EXPECT_TRUE(parse_scale_direction_reply(line).is_not_this_reply());
    EXPECT_TRUE(parse_long_scale_usage_reply(line).is_not_this_reply());
    EXPECT_TRUE(parse_linear_multiplier_reply(line).is_not_this_reply());
    EXPECT_TRUE(parse_display_resolution_reply(line).is_not_this_reply());
    EXPECT_TRUE(parse_encoder_sensitivity_reply(line).is_not_this_reply());
    EXPECT_TRUE(parse_axis_status_reply(line).is_not_this_reply());
}

TEST(DravikV3Parsers, NumberReader) {
    struct NumberCase {
        std::string field;
        std::variant<double, Fails, NotUtf8> expected;
    };
    const std::vector<NumberCase> cases{
        {"1.5", 1.5},
        {"-2.5e1", -25.0},
        {".5", 0.5},
        {"1,5", Fails{"Invalid floating point number"}},
        {"", Fails{"Invalid floating point number"}},
        {" 1.5", Fails{"Invalid floating point number"}},
        {"1.5\xff", NotUtf8{}},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE("field: " + c.field);
        const auto read = parse_f64(c.field);
        if (const auto* value = std::get_if<double>(&c.expected)) {
            ASSERT_TRUE(read.has_value());
            EXPECT_DOUBLE_EQ(*read, *value);
        } else if (const auto* parse = std::get_if<Fails>(&c.expected)) {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), DeviceError::parse(parse->text));
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_TRUE(std::holds_alternative<DeviceError::FromUtf8>(read.error().cause));
        }
    }
}
