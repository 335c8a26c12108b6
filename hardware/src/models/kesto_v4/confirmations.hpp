#pragma once

// The Kesto V4's confirmations beyond its settings rows (settings_table.hpp).

#include <tuple>

#include "models/kesto_v4/types.hpp"
#include "models/model/confirmation.hpp"

namespace qorv_hardware::devices::kesto_v4::rows {

// The keyboard delimiters are asked and set one at a time ("kd n i"), and each answer confirms
// all three of the axis (see KestoV4Protocol::claimed_reply).
inline constexpr auto AXIS_CONFIRMATIONS_BEYOND_ROWS = std::tuple{
    model::confirmation<KestoV4AxisMessage::KeyboardDelimitersSet>(&KestoV4AxisSettings::keyboard_delimiters)};

}  // namespace qorv_hardware::devices::kesto_v4::rows
