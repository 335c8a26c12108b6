#pragma once

// Where the Dravik V3 multiplexer's protocol differs from the Kesto V4 receiver's. Everything
// else (the query routine, the firmware query, poll pacing, the four shared setters, the queue
// written out before the port closes) is the shared code; what is listed here is kept apart on
// purpose, since the two models look alike and a shared implementation gets these wrong.
//
// - banner "Dravik 3 " (9 bytes), 3 axes, axis characters "1" to "3";
// - its own error texts, with different wording and capitals;
// - the status reply is one decimal digit ("Axis Status: 5"), the status query is written every
//   110th idle poll without condition, and a connect without a status answer fails;
// - an echoed "LM ", "DR " or "ES " in front of a line of at least 13 bytes loses 6 bytes;
// - "stat" is filtered as a 4-byte prefix, and there are no notice filters;
// - readings are told by the shape of their fields, not by the output settings;
// - every reply parser error in a poll is returned, the status parser's included.

#include <array>
#include <cstddef>
#include <string_view>

#include "link/query.hpp"
#include "models/dravik_v3/lines.hpp"
#include "models/dravik_v3/types.hpp"

namespace qorv_hardware::devices::dravik_v3 {

inline constexpr std::size_t DRAVIK_V3_AXIS_COUNT = AXIS_COUNT;
static_assert(DRAVIK_V3_FIRMWARE_BANNER.size() == 9);

// The multiplexer's error texts (the receiver's differ in capitals and wording).
namespace error_text {
inline constexpr std::string_view INVALID_ECHO_MODE = "Invalid echo mode";
inline constexpr std::string_view INVALID_OUTPUT_MODE = "Invalid Output Mode";
inline constexpr std::string_view INVALID_DELIMITER = "Invalid Delimiter";
inline constexpr std::string_view INVALID_RECORD_MARKER = "Invalid Serial Record Marker Mode";
inline constexpr std::string_view INVALID_TERMINATOR = "Invalid Terminator Mode";
inline constexpr std::string_view INVALID_UNITS = "Invalid Units Reported";
inline constexpr std::string_view INVALID_SCALE_DIRECTION = "Invalid Scale Direction Mode";
inline constexpr std::string_view INVALID_LONG_SCALE = "Invalid Long Scale Usage";
inline constexpr std::string_view INVALID_LINEAR_MULTIPLIER = "Invalid Linear Multiplier";
inline constexpr std::string_view INVALID_DISPLAY_RESOLUTION = "Invalid Display Resolution";
inline constexpr std::string_view INVALID_ENCODER_SENSITIVITY = "Invalid Encoder Sensitivity Mode";
inline constexpr std::string_view INVALID_AXIS_INDEX = "Invalid axis index";
inline constexpr std::string_view INVALID_AXIS_INDEX_STRING = "Invalid axis index string";
inline constexpr std::string_view STATUS_NOT_UTF8 = "Invalid UTF-8 in axis status";
inline constexpr std::string_view STATUS_NOT_DIGIT = "Invalid u8 in axis status";
}  // namespace error_text

// An echoed setting line glued to the front of the next line: with the line (from its first
// non-blank byte, terminator included) at least ECHO_STRIP_MIN_LENGTH long, a line that begins
// with one of these loses its first ECHO_STRIP_LENGTH bytes.
inline constexpr std::array<std::string_view, 3> ECHO_STRIP_PREFIXES{"LM ", "DR ", "ES "};
inline constexpr std::size_t ECHO_STRIP_MIN_LENGTH = 13;
inline constexpr std::size_t ECHO_STRIP_LENGTH = 6;

// The multiplexer is always sent the periodic status query.
inline constexpr bool STATUS_QUERY_ALWAYS = true;

}  // namespace qorv_hardware::devices::dravik_v3
