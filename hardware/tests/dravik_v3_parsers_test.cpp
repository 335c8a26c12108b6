// What only the Dravik V3 multiplexer's reply parsers do: its three axes, the units it lacks, the
// ABS-only long-scale form, the encoder sensitivity and the one-digit status. The forms it shares
// with the Kesto V4 (with its own error texts), and its firmware reply, are in model_parsers_test.cpp.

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

// Each check case gives a reply line and its expected outcome: a value, Fails with its error text,
// or NotMine when the parser declines the line. Axis numbers become zero-based indices, and only
// axes 1 to 3 are accepted.
TEST(DravikV3Parsers, UnitsScaleDirectionAndLongScale) {
    using Units = DravikV3UnitsReported;
    // The "by DRO defined" line carries the units prefix, so it is claimed and then fails, rather
    // than being declined.
    check<AxisReply<Units>>(parse_units_reported_reply,
                            {
                                // the receiver's third unit is not the multiplexer's
                                {"Axis 2 reports position by DRO defined", Fails{"Invalid Units Reported"}},
                                {"Axis 4 reports position in MM", Fails{"Invalid axis index"}},
                            });

    using Direction = DravikV3ScaleDirectionMode;
    // Axis 8 is well-formed but beyond the three axes, so it fails rather than being declined.
    check<AxisReply<Direction>>(parse_scale_direction_reply,
                                {
                                    {"Scale direction for axis 8 is 1.", Fails{"Invalid axis index"}},
                                });

    using LongScale = DravikV3LongScaleUsage;
    // The ABS form is claimed even when its value is bad ("On") or its axis is out of range. The
    // same text without "is" is not claimed at all.
    check<AxisReply<LongScale>>(
        parse_long_scale_usage_reply,
        {
            {"Long ABS scale operation for axis 1 is Enabled.", AxisReply<LongScale>{0, LongScale::Enabled}},
            {"Long ABS scale operation for axis 3 is Disabled.", AxisReply<LongScale>{2, LongScale::Disabled}},
            // only the ABS form is the multiplexer's
            {"Long scale operation for axis 1 is Enabled.", NotMine{}},
            {"Long ABS scale operation for axis 1 Enabled.", NotMine{}},
            {"Long ABS scale operation for axis 3 is On.", Fails{"Invalid Long Scale Usage"}},
            {"Long ABS scale operation for axis 4 is Enabled.", Fails{"Invalid axis index"}},
        });
}

TEST(DravikV3Parsers, LinearMultiplier) {
    // The "Scaler" wording is declined, whether "is" or "now". Axis 4 is claimed, then refused.
    check<AxisReply<double>>(parse_linear_multiplier_reply,
                             {
                                 {"Axis 1 Scaler value is 0.50000.", NotMine{}},
                                 {"Axis 1 Scaler value now 0.50000.", NotMine{}},
                                 // 38 bytes: too short to carry a value
                                 {"Axis 1 linear multiplier value is 1.50", NotMine{}},
                                 {"Axis 4 linear multiplier value is 1.00000.", Fails{"Invalid axis index"}},
                             });
}

TEST(DravikV3Parsers, ResolutionAndSensitivity) {
    using Resolution = DravikV3DisplayResolution;
    // Only the out-of-range axis is checked here for resolution.
    check<AxisReply<Resolution>>(parse_display_resolution_reply,
                                 {
                                     {"Axis 4 Resolution is 2.", Fails{"Invalid axis index"}},
                                 });

    using Sensitivity = DravikV3EncoderSensitivityMode;
    // Values 0 to 3 are accepted, and 4 is refused. A resolution reply, even on a valid axis, is
    // declined.
    check<AxisReply<Sensitivity>>(parse_encoder_sensitivity_reply,
                                  {
                                      {"Axis 2 Sensitivity is 3.", AxisReply<Sensitivity>{1, Sensitivity::Sense3}},
                                      {"Axis 3 Sensitivity is 0.", AxisReply<Sensitivity>{2, Sensitivity::Sense0}},
                                      {"Axis 2 Sensitivity is 4.", Fails{"Invalid Encoder Sensitivity Mode"}},
                                      {"Axis 9 Sensitivity is 1.", Fails{"Invalid axis index"}},
                                      {"Axis 1 Resolution is 1.", NotMine{}},
                                  });
}

TEST(DravikV3Parsers, AxisStatusIsOneDecimalDigit) {
    // The prefix must match exactly, with capital S and a space after the colon. Only the first
    // byte after it is read as a digit, so "12" gives 1 and "07 00 FF" gives 0. 'F' is no digit
    // and fails. 0xC3 alone is an incomplete UTF-8 sequence, so it fails with the UTF-8 error.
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
    // The line opens with bytes that are not UTF-8 and carries a resolution reply only after them,
    // not at its start.
    const std::string line = "\xff\xfe Axis 1 Resolution is 2. \x80";
    // Every reply parser of the model must decline this line, rather than claim it or fail on its
    // bytes.
    expect_claimed_by_none(line, parse_firmware_version_reply, parse_serial_echo_reply, parse_serial_output_mode_reply,
                           parse_serial_delimiter_reply, parse_serial_record_marker_reply,
                           parse_serial_terminator_reply, parse_units_reported_reply, parse_scale_direction_reply,
                           parse_long_scale_usage_reply, parse_linear_multiplier_reply, parse_display_resolution_reply,
                           parse_encoder_sensitivity_reply, parse_axis_status_reply);
}
