#pragma once

// The range check that both linear-multiplier commands (Kesto V4, Dravik V3) make.

#include <expected>
#include <string>
#include <string_view>

namespace app_lib::commands {

// Exclusive bounds: the devices refuse both of them.
inline constexpr double LINEAR_MULTIPLIER_MIN = 0.1;
inline constexpr double LINEAR_MULTIPLIER_MAX = 5.0;

inline constexpr std::string_view INVALID_MULTIPLIER_PREFIX = "Invalid multiplier: ";

// The multiplier as given, shortest round-trip decimal in plain notation: "5", "0.05".
std::string multiplier_text(double multiplier);

// Accepts a multiplier whose line will carry a value strictly between the bounds. The device
// receives the value rounded to five decimals, so the check is made on that value: 4.999999
// would go out as 5.00000 and be refused by the device, and is refused here instead. The
// refusal is "Invalid multiplier: " and the value as given.
std::expected<void, std::string> check_linear_multiplier(double multiplier);

}  // namespace app_lib::commands
