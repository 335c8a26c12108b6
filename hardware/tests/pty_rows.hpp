#pragma once

// Helpers of the pseudo-terminal suites: polls and waits bounded by count, never by the clock.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "models/dravik_v3/types.hpp"
#include "testing/dravik_v3_simulator.hpp"

namespace qorv_hardware::testing {

// Polls until `done` holds for the messages so far, at most `max_polls` times.
template <class Device>
auto poll_messages(Device& device, int max_polls,
                   const std::function<bool(const std::vector<typename Device::Message>&)>& done) {
    std::vector<typename Device::Message> messages;
    for (int i = 0; i < max_polls && !done(messages); ++i) {
        auto result = device.poll();
        EXPECT_TRUE(result.has_value()) << (result ? "" : to_string(result.error()));
        if (result && result->has_value()) messages.push_back(**result);
    }
    return messages;
}

// Waits, a bounded number of short sleeps, until `holds()`; the caller asserts what it waited for.
inline void wait_until(const std::function<bool()>& holds) {
    for (int i = 0; i < 400 && !holds(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Waits (bounded) until the simulator has received at least `count` lines.
template <class Simulator>
std::vector<std::string> received_at_least(const Simulator& sim, std::size_t count) {
    wait_until([&] { return sim.received_lines().size() >= count; });
    return sim.received_lines();
}

// Dravik V3 settings away from the factory's in every field.
inline DravikV3Multiplexer::Settings dravik_v3_varied_settings() {
    using namespace devices::dravik_v3;
    auto settings = DravikV3Multiplexer::factory_settings();
    settings.serial_echo = DravikV3SerialEchoMode::Enabled;
    settings.serial_output_mode = DravikV3SerialOutputMode::PositionTx;
    settings.serial_delimiter_char = DravikV3SerialDelimiterMode::Space;
    settings.serial_record_marker = DravikV3SerialRecordMarkerMode::Enabled;
    settings.serial_terminator_char = DravikV3SerialTerminatorMode::Semicolon;
    for (std::size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        auto& a = settings.per_axis_settings[axis];
        a.units_reported = static_cast<DravikV3UnitsReported>(axis % 2);
        a.scale_direction = static_cast<DravikV3ScaleDirectionMode>((axis + 1) % 2);
        a.long_scale_mode = static_cast<DravikV3LongScaleUsage>(axis % 2);
        a.linear_multiplier = DravikV3LinearMultiplier{0.75 + 0.5 * static_cast<double>(axis)};
        a.display_resolution = static_cast<DravikV3DisplayResolution>(axis + 2);
        a.encoder_sensitivity_mode = static_cast<DravikV3EncoderSensitivityMode>(3 - axis);
    }
    return settings;
}

}  // namespace qorv_hardware::testing
