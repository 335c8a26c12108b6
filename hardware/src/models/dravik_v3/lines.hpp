#pragma once

// The Dravik V3 multiplexer's protocol as lists of its own lines, each written once and as the
// multiplexer has them: the banner, the lines a poll drops, the order a poll offers a line to
// the reply parsers, connect's queries and the setter lines. The settings rows
// (settings_table.hpp) are held to these lists at compile time; nothing here is built from them.

#include <array>
#include <string_view>

#include "protocol/common_setters.hpp"
#include "protocol/echo_rules.hpp"

namespace qorv_hardware::devices::dravik_v3 {

// The firmware reply's start (9 bytes, ending in a blank).
inline constexpr std::string_view DRAVIK_V3_FIRMWARE_BANNER = "Dravik 3 ";

// Lines a poll drops, compared byte for byte from the line's first non-blank byte (after a glued
// echo is cut off), terminator included. "stat" is a plain four-byte prefix; there are no
// notices.
inline constexpr std::array<shared::EchoForm, 24> DROPPED_LINES{{
    {"stat"},
    // echoes of queries
    {"r "},
    {"e\n"},
    {"o\n"},
    {"d\n"},
    {"m\n"},
    {"t\n"},
    {"u "},
    {"s "},
    {"g "},
    {"lm "},
    {"dr "},
    {"es "},
    // echoes of setting commands
    {"E "},
    {"O "},
    {"D "},
    {"M "},
    {"T "},
    {"U "},
    {"S "},
    {"G "},
    {"LM "},
    {"DR "},
    {"ES "},
}};

// The message of each reply parser, in the order a poll offers a line to them.
inline constexpr std::array<std::string_view, 12> REPLY_PARSER_ORDER{
    "axisStatusUpdate",          "serialEchoModeSet",       "serialOutputModeSet",  "serialDelimiterModeSet",
    "serialRecordMarkerModeSet", "serialTerminatorModeSet", "unitsReportedSet",     "scaleDirectionModeSet",
    "longScaleUsageSet",         "linearMultiplierSet",     "displayResolutionSet", "encoderSensitivityModeSet",
};

// Connect's queries after the firmware query: the device-wide ones, then for each axis
// (n = axis + 1) its own, then the status query.
inline constexpr std::array<std::string_view, 5> DEVICE_QUERIES{"e\n", "o\n", "d\n", "m\n", "t\n"};
inline constexpr std::array<std::string_view, 6> AXIS_QUERIES{"u n\n", "s n\n", "g n\n", "lm n\n", "dr n\n", "es n\n"};
inline constexpr std::string_view STATUS_QUERY = "stat\n";

// The setter lines (each ends in LF): n is the axis number, d the member's index, or 1 for
// enabled and 0 for disabled; m the multiplier with five decimals.
inline constexpr std::array<shared::SetterForm, 11> SETTER_LINES{{
    {"E d", shared::DigitForm::Enabled},
    {"O d"},
    {"D d"},
    {"M d", shared::DigitForm::Enabled},
    {"T d"},
    {"U n d"},
    {"S n d"},
    {"G n d", shared::DigitForm::Enabled},
    {"LM n m"},
    {"DR n d"},
    {"ES n d"},
}};

// The letters of the multiplexer's own setting (the others are shared::*_SETTING).
inline constexpr shared::SettingRow ENCODER_SENSITIVITY_SETTING{"ES"};

}  // namespace qorv_hardware::devices::dravik_v3
