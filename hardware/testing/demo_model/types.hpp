#pragma once

// Value types of the Demo gauge, a made-up two-axis model that exists only in the tests: it
// shows that a model is its record (protocol.hpp), its settings table and its simulator table,
// and nothing outside its folder. Axes are 0-based here; the gauge's lines number them from 1.

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "protocol/line_messages.hpp"

namespace qorv_hardware::testing::demo {

inline constexpr std::size_t AXIS_COUNT = 2;

enum class DemoEcho : std::uint8_t { Enabled, Disabled };
enum class DemoSeparator : std::uint8_t { Tab, Space, Comma };
enum class DemoUnits : std::uint8_t { MM, Inches };

struct DemoAxisSettings {
    DemoUnits units{};
    friend bool operator==(const DemoAxisSettings&, const DemoAxisSettings&) = default;
};

struct DemoSettings {
    DemoEcho echo{};
    DemoSeparator separator{};
    std::array<DemoAxisSettings, AXIS_COUNT> per_axis_settings{};
    friend bool operator==(const DemoSettings&, const DemoSettings&) = default;
};

// A per-axis change the gauge confirmed; the axis is named by the outer message.
struct DemoAxisMessage {
    struct UnitsSet {
        DemoUnits units{};
        friend bool operator==(const UnitsSet&, const UnitsSet&) = default;
    };
    std::variant<UnitsSet> value;
    friend bool operator==(const DemoAxisMessage&, const DemoAxisMessage&) = default;
};

struct DemoMessage {
    using AxisReading = devices::shared::AxisReading;
    using Unrecognized = devices::shared::Unrecognized;
    struct EchoSet {
        DemoEcho echo{};
        friend bool operator==(const EchoSet&, const EchoSet&) = default;
    };
    struct SeparatorSet {
        DemoSeparator separator{};
        friend bool operator==(const SeparatorSet&, const SeparatorSet&) = default;
    };
    struct AxisMessage {
        std::size_t axis = 0;
        DemoAxisMessage message;
        friend bool operator==(const AxisMessage&, const AxisMessage&) = default;
    };
    std::variant<AxisReading, EchoSet, SeparatorSet, AxisMessage, Unrecognized> value;
    friend bool operator==(const DemoMessage&, const DemoMessage&) = default;
};

// What the poll keeps besides the settings: nothing, the gauge has no status.
struct DemoPollState {
    friend bool operator==(const DemoPollState&, const DemoPollState&) = default;
};

}  // namespace qorv_hardware::testing::demo
