#pragma once

#include <expected>
#include <string_view>

#include "link/errors.hpp"

namespace qorv_hardware::devices::shared {

// Reads one number field of a device line: optional sign, digits with an optional fraction
// (either side of the point may be empty, not both) and an optional exponent, or "inf",
// "infinity" or "nan" in any case. Nothing else, no blanks. Locale-independent. A magnitude too
// large for a double reads as infinity, one too small as zero.
// Bytes that are not UTF-8 give DeviceError::FromUtf8; anything else that is not such a number
// gives DeviceError::Parse "Invalid floating point number".
[[nodiscard]] std::expected<double, DeviceError> parse_decimal_f64(std::string_view field);

}  // namespace qorv_hardware::devices::shared
