#pragma once

// Helpers of the pseudo-terminal suites: polls and waits bounded by count, never by the clock.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace qorv_hardware::testing
