/*
 * Defines the Demo gauge's setting rows and their reply parsers. Each parser accepts both the
 * query's answer and the set's confirmation of one setting, and turns a bad word into that
 * setting's error text. Each row ties a query line, a parser, a settings member and a setting
 * command together. DEVICE_SETTINGS and AXIS_SETTINGS group the rows, and DemoProtocol walks them
 * in tuple order, both to read the settings at connect and to claim replies while polling.
 */
#pragma once

// The Demo gauge's settings, one row each (see models/model/setting_rows.hpp): two device-wide
// ones and one per axis, with the reply parsers the rows name. Its replies are "Echo is on." /
// "Echo now off.", "Separator is <tab>." / "Separator now ,." and "Axis N units MM|IN".

#include <array>
#include <string_view>
#include <tuple>

#include "link/query.hpp"
#include "models/model/setting_rows.hpp"
#include "protocol/common_setters.hpp"
#include "protocol/reply_forms.hpp"
#include "testing/demo_model/types.hpp"

namespace qorv_hardware::testing::demo {

namespace error_text {
inline constexpr std::string_view BAD_ECHO = "Bad echo";
inline constexpr std::string_view BAD_SEPARATOR = "Bad separator";
inline constexpr std::string_view BAD_UNITS = "Bad units";
inline constexpr std::string_view BAD_AXIS = "Bad axis";
}  // namespace error_text

// A reply naming an axis outside the AXIS_COUNT axes fails with BAD_AXIS.
inline constexpr devices::shared::AxisRule AXES{AXIS_COUNT, error_text::BAD_AXIS};
// Only these two words are accepted as units, so "Axis 2 units IN" gives Inches.
inline constexpr std::array<devices::shared::Word<DemoUnits>, 2> UNITS_WORDS{{
    {"MM", DemoUnits::MM},
    {"IN", DemoUnits::Inches},
}};

inline devices::ReplyOutcome<DemoEcho> parse_echo_reply(std::string_view line) {
    return devices::shared::parse_device_reply(line, "Echo now ", "Echo is ", devices::shared::ON_OFF_WORDS<DemoEcho>,
                                               error_text::BAD_ECHO);
}
inline devices::ReplyOutcome<DemoSeparator> parse_separator_reply(std::string_view line) {
    return devices::shared::parse_device_reply(line, "Separator now ", "Separator is ",
                                               devices::shared::DELIMITER_WORDS<DemoSeparator>,
                                               error_text::BAD_SEPARATOR);
}
inline devices::ReplyOutcome<devices::shared::AxisReply<DemoUnits>> parse_units_reply(std::string_view line) {
    // Axis replies give the axis along with the units, checked against AXES.
    return devices::shared::parse_axis_reply(line, "Axis # units ", UNITS_WORDS, AXES, error_text::BAD_UNITS);
}

namespace rows {

using devices::model::axis_setting;
using devices::model::device_setting;
using M = DemoMessage;

// The echo query line "x\n" has its setting command "X", whose digit form is Enabled.
inline constexpr auto ECHO =
    device_setting<M::EchoSet>("x\n", parse_echo_reply, &DemoSettings::echo,
                               devices::shared::SettingRow{"X", devices::shared::DigitForm::Enabled});
inline constexpr auto SEPARATOR = device_setting<M::SeparatorSet>(
    "p\n", parse_separator_reply, &DemoSettings::separator, devices::shared::SettingRow{"P"});
inline constexpr auto UNITS = axis_setting<DemoAxisMessage::UnitsSet>("w", parse_units_reply, &DemoAxisSettings::units,
                                                                      devices::shared::SettingRow{"W"});

// read_settings reads the rows in this tuple order, and claimed_reply offers lines to them in the
// same order.
inline constexpr auto DEVICE_SETTINGS = std::tuple{ECHO, SEPARATOR};
inline constexpr auto AXIS_SETTINGS = std::tuple{UNITS};

}  // namespace rows

}  // namespace qorv_hardware::testing::demo
