#pragma once

// The Kesto V3 receiver's protocol as lists of its own lines, each written once and as the
// receiver has them: the banner, the lines a poll drops, the order a poll offers a line to the
// reply parsers, connect's queries and the setter lines. The settings rows
// (settings_table.hpp) are held to these lists at compile time; nothing here is built from them.

#include <array>
#include <cstddef>
#include <string_view>

#include "protocol/common_setters.hpp"
#include "protocol/echo_rules.hpp"

namespace qorv_hardware::devices::kesto_v3 {

// The firmware reply's start (21 bytes, ending in a blank): the Kesto V4's banner, told apart
// from it only by the CR that ends the exchange.
inline constexpr std::string_view KESTO_FIRMWARE_BANNER = "Tarvexon RF Receiver ";

// The two-byte starts of a line that mark it as an echo of a command line, from the line's first
// non-blank byte.
inline constexpr std::array<std::string_view, 22> KESTO_V3_ECHO_PREFIXES{
    "r ",                                                                // the reading requests
    "o\r", "d\r", "e\r", "m\r", "t\r", "f\r", "a\r", "l\r",              // queries
    "u ",  "s ",  "g ",                                                  // slot queries
    "O ",  "D ",  "E ",  "M ",  "T ",  "F ",  "A ",  "U ",  "S ", "G ",  // setting commands
};
// The notice for an empty slot (34 bytes), dropped whatever follows it.
inline constexpr std::string_view KESTO_V3_NO_TRANSMITTER_TEXT = "No transmitter associated with ID.";

// The same as the forms the poll's matcher reads.
inline constexpr std::array<shared::EchoForm, 23> DROPPED_LINES = [] {
    std::array<shared::EchoForm, 23> forms{};
    for (std::size_t i = 0; i < KESTO_V3_ECHO_PREFIXES.size(); ++i) forms[i] = {KESTO_V3_ECHO_PREFIXES[i]};
    forms.back() = {KESTO_V3_NO_TRANSMITTER_TEXT};
    return forms;
}();

// The message of each reply parser, in the order a poll offers a line to them.
inline constexpr std::array<std::string_view, 11> REPLY_PARSER_ORDER{
    "outputModeSet",     "delimiterSet",       "echoSet",
    "recordMarkerSet",   "terminatorCharSet",  "transmitterAssociationSet",
    "rfChannelSet",      "unitsReportedSet",   "scaleDirectionSet",
    "longScaleUsageSet", "transmitterLearned",
};

// Connect's queries after the firmware query: the device-wide ones, the transmitter list, the
// settings of each learned slot (N = slot + 1), then the learning mode.
inline constexpr std::array<std::string_view, 6> DEVICE_QUERIES{"o\r", "d\r", "e\r", "m\r", "t\r", "f\r"};
inline constexpr std::string_view TRANSMITTER_LIST_QUERY = "l\r";
inline constexpr std::array<std::string_view, 3> SLOT_QUERIES{"u N\r", "s N\r", "g N\r"};
inline constexpr std::string_view ASSOCIATION_QUERY = "a\r";

// The setter lines (each ends in CR): N is the slot number, d the member's index, or 1 for
// enabled and 0 for disabled; c the delimiter byte itself; f the channel text.
inline constexpr std::array<shared::SetterForm, 9> SETTER_LINES{{
    {"O d"},
    {"D c"},
    {"E d", shared::DigitForm::Enabled},
    {"M d", shared::DigitForm::Enabled},
    {"T d"},
    {"F f"},
    {"U N d"},
    {"S N d"},
    {"G N d", shared::DigitForm::Enabled},
}};

// The letters of the receiver's own setting (the others are shared::*_SETTING).
inline constexpr shared::SettingRow RF_CHANNEL_SETTING{"F"};

}  // namespace qorv_hardware::devices::kesto_v3
