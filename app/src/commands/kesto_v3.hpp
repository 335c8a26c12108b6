#pragma once

// The nine Kesto V3 settings commands: six device-wide, three per transmitter slot. Each checks
// the model, then the slot, then its value, and has the connected KestoV3Device record the new
// value in its settings and queue one command line. A transmitter command for a slot without
// a learned transmitter changes nothing and still answers null.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "commands/frame.hpp"
#include "core/state.hpp"
#include "models/kesto_v3/types.hpp"

namespace app_lib::commands::kesto_v3 {

using qorv_hardware::devices::kesto_v3::KestoV3EchoMode;
using qorv_hardware::devices::kesto_v3::KestoV3LongScaleUsageMode;
using qorv_hardware::devices::kesto_v3::KestoV3OutputMode;
using qorv_hardware::devices::kesto_v3::KestoV3RecordMarkerMode;
using qorv_hardware::devices::kesto_v3::KestoV3ScaleDirectionMode;
using qorv_hardware::devices::kesto_v3::KestoV3TerminatorChar;
using qorv_hardware::devices::kesto_v3::KestoV3UnitsReported;

inline constexpr std::string_view MODULE = "app_lib::commands::kesto_v3";
inline constexpr std::string_view NOT_CONNECTED = "Not connected to KestoV3 device";
inline constexpr std::string_view INVALID_DELIMITER = "Invalid delimiter character";
inline constexpr std::string_view INVALID_RF_CHANNEL = "Invalid RF channel";

// Delimiters are 7-bit ASCII codes: 0 to 127, control characters included.
inline constexpr std::uint8_t DELIMITER_CODE_LIMIT = 128;

// Bodies, in table order, as the frame runs them on the device strand.
CommandResult<void> kesto_v3_set_output_mode(state::AppState& state, KestoV3OutputMode mode);
CommandResult<void> kesto_v3_set_delimiter_char(state::AppState& state, std::uint8_t delimiter);
CommandResult<void> kesto_v3_set_echo_mode(state::AppState& state, KestoV3EchoMode mode);
CommandResult<void> kesto_v3_set_record_marker_mode(state::AppState& state, KestoV3RecordMarkerMode mode);
CommandResult<void> kesto_v3_set_terminator_char(state::AppState& state, KestoV3TerminatorChar terminator);
CommandResult<void> kesto_v3_set_rf_channel_selection(state::AppState& state, std::uint8_t channel);
CommandResult<void> kesto_v3_set_transmitter_units_reported(state::AppState& state, std::size_t axis,
                                                            KestoV3UnitsReported units);
CommandResult<void> kesto_v3_set_transmitter_scale_direction(state::AppState& state, std::size_t axis,
                                                             KestoV3ScaleDirectionMode direction);
CommandResult<void> kesto_v3_set_transmitter_long_scale_usage(state::AppState& state, std::size_t axis,
                                                              KestoV3LongScaleUsageMode mode);

// The nine entries in table order.
std::vector<CommandEntry> commands();

}  // namespace app_lib::commands::kesto_v3
