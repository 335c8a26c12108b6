#pragma once

// The Kesto V4 receiver's protocol as lists of its own lines, each written once and as the
// receiver has them: the banner, the lines a poll drops, the order a poll offers a line to the
// reply parsers, connect's queries and the setter lines. The settings rows
// (settings_table.hpp) are held to these lists at compile time; nothing here is built from them.

#include <array>
#include <string_view>

#include "protocol/common_setters.hpp"
#include "protocol/echo_rules.hpp"

namespace qorv_hardware::devices::kesto_v4 {

// The firmware reply's start (21 bytes, ending in a blank). The Kesto V3 answers with the same
// banner; only the line terminator of the exchange tells the two apart.
inline constexpr std::string_view KESTO_FIRMWARE_BANNER = "Tarvexon RF Receiver ";

// Lines a poll drops, compared byte for byte from the line's first non-blank byte, terminator
// included ('#' is the one digit from `low` to `high`).
inline constexpr std::array<shared::EchoForm, 31> DROPPED_LINES{{
    {"stat\n"},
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
    {"ko "},
    {"kd "},
    {"lm "},
    {"dr "},
    {"op "},
    // echoes of setting commands
    {"E "},
    {"O "},
    {"D "},
    {"M "},
    {"T "},
    {"U "},
    {"S "},
    {"G "},
    {"KO "},
    {"KD "},
    {"LM "},
    {"DR "},
    {"OP "},
    // notices (two blanks after the first period)
    {"Cannot complete command.  RF Axis has not yet reported."},
    {"Axis # has not reported", '0', '8'},
    {"Axis # is an SPC transmitter.  This command not allowed.", '1', '8'},
}};

// The message of each reply parser, in the order a poll offers a line to them.
inline constexpr std::array<std::string_view, 14> REPLY_PARSER_ORDER{
    "axisStatusUpdated",      "serialEchoModeSet",         "serialOutputModeSet",     "keyboardOutputModeSet",
    "serialDelimiterModeSet", "serialRecordMarkerModeSet", "serialTerminatorModeSet", "unitsReportedSet",
    "scaleDirectionModeSet",  "longScaleUsageSet",         "outputPortsSet",          "linearMultiplierSet",
    "displayResolutionSet",   "keyboardDelimitersSet",
};

// Connect's queries after the firmware query: the device-wide ones, then for each axis
// (n = axis + 1) its own, then the status query.
inline constexpr std::array<std::string_view, 6> DEVICE_QUERIES{"e\n", "o\n", "ko\n", "d\n", "m\n", "t\n"};
inline constexpr std::array<std::string_view, 9> AXIS_QUERIES{"u n\n",  "s n\n",    "g n\n",    "op n\n",  "lm n\n",
                                                              "dr n\n", "kd n 1\n", "kd n 2\n", "kd n 3\n"};
inline constexpr std::string_view STATUS_QUERY = "stat\n";

// The setter lines (each ends in LF): n is the axis number, d the member's index, or 1 for
// enabled and 0 for disabled; m the multiplier with five decimals; i the delimiter number.
inline constexpr std::array<shared::SetterForm, 13> SETTER_LINES{{
    {"E d", shared::DigitForm::Enabled},
    {"O d"},
    {"KO d"},
    {"D d"},
    {"M d", shared::DigitForm::Enabled},
    {"T d"},
    {"U n d"},
    {"S n d"},
    {"G n d", shared::DigitForm::Enabled},
    {"OP n d"},
    {"LM n m"},
    {"DR n d"},
    {"KD n i d"},
}};

// The letters of the receiver's own settings (the others are shared::*_SETTING).
inline constexpr shared::SettingRow KEYBOARD_OUTPUT_MODE_SETTING{"KO"};
inline constexpr shared::SettingRow OUTPUT_PORTS_SETTING{"OP"};
inline constexpr shared::SettingRow KEYBOARD_DELIMITER_SETTING{"KD"};

}  // namespace qorv_hardware::devices::kesto_v4
