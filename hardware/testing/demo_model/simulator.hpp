#pragma once

// The simulated Demo gauge: one table over the shared line simulator. It answers "v", the two
// device-wide queries "x" and "p", the per-axis "w n" and "r n", and confirms "X d", "P d" and
// "W n d", keeping what they set. While its echo is on it echoes each line on a line of its own.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "testing/demo_model/types.hpp"
#include "testing/line_simulator.hpp"

namespace qorv_hardware::testing::demo {

struct DemoGaugeState {
    std::string firmware_version;
    DemoSettings settings;
    std::array<std::optional<double>, AXIS_COUNT> readings{};
};

class DemoGauge : public LineSimulator<DemoGaugeState> {
public:
    explicit DemoGauge(std::string firmware_version = "0.9");
};

}  // namespace qorv_hardware::testing::demo
