#pragma once

// The messages every model's poll can yield in the same form: a reading, and a line nothing
// else matched. Each model's message type names them as its own alternatives.

#include <cstddef>
#include <string>
#include <tuple>

#include "json/record.hpp"

namespace qorv_hardware::devices::shared {

// A reading; `position` is in metres (written in millimetres).
struct AxisReading {
    std::size_t axis = 0;
    double position = 0.0;

    static constexpr auto json_fields() {
        return std::tuple{json::member("axis", &AxisReading::axis),
                          json::member("position", &AxisReading::position, json::write_position_value)};
    }

    friend bool operator==(const AxisReading&, const AxisReading&) = default;
};

// A line that matched no known form, kept as its text.
struct Unrecognized {
    std::string message;

    static constexpr auto json_fields() { return std::tuple{json::member("message", &Unrecognized::message)}; }

    friend bool operator==(const Unrecognized&, const Unrecognized&) = default;
};

}  // namespace qorv_hardware::devices::shared
