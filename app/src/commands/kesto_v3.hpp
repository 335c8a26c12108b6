#pragma once

// The nine Kesto V3 settings commands: six device-wide, three per transmitter slot. Each checks
// the model, then the slot, then its value, and has the connected KestoV3Device record the new
// value in its settings and queue one command line. A transmitter command for a slot without
// a learned transmitter changes nothing and still answers null.

#include <cstdint>
#include <string_view>
#include <vector>

#include "commands/command_module.hpp"
#include "commands/frame.hpp"
#include "core/state.hpp"
#include "models/kesto_v3/device.hpp"

namespace app_lib::commands::kesto_v3 {

inline constexpr std::string_view MODULE = "app_lib::commands::kesto_v3";
inline constexpr std::string_view NOT_CONNECTED = "Not connected to KestoV3 device";
inline constexpr std::string_view INVALID_DELIMITER = "Invalid delimiter character";
inline constexpr std::string_view INVALID_RF_CHANNEL = "Invalid RF channel";

// Delimiters are 7-bit ASCII codes: 0 to 127, control characters included.
inline constexpr std::uint8_t DELIMITER_CODE_LIMIT = 128;

// The nine entries in table order, each made from the model's settings rows.
std::vector<CommandEntry> commands();

}  // namespace app_lib::commands::kesto_v3

namespace app_lib::commands {

template <>
inline constexpr ModelCommandsFn model_commands<qorv_hardware::devices::kesto_v3::KestoV3Device> = &kesto_v3::commands;

}  // namespace app_lib::commands
