#pragma once

// One poll's outcome as the line tables of the models write it down, and the check of a poll's
// result against it.

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "link/errors.hpp"
#include "protocol/poll_step.hpp"
#include "testing/in_memory_port.hpp"

namespace qorv_hardware::testing {

// Nothing, the message, or the poll's error.
template <class Message>
using PollOutcome = std::variant<std::monostate, Message, devices::DeviceError>;

// A line the device sends with `in_force` settings at connect, what one poll makes of it, and
// what the line changes in the device's cached settings.
template <class Settings, class Message>
struct LineInForce {
    std::string name;
    std::function<void(Settings&)> in_force;
    std::string bytes;
    PollOutcome<Message> expected;
    std::function<void(Settings&)> confirms;
};

template <class Message>
void expect_poll_outcome(const devices::shared::PollResult<Message>& result, const PollOutcome<Message>& expected) {
    if (const auto* message = std::get_if<Message>(&expected)) {
        ASSERT_TRUE(result.has_value()) << to_string(result.error());
        ASSERT_TRUE(result->has_value()) << "no message";
        EXPECT_EQ(**result, *message);
    } else if (const auto* error = std::get_if<devices::DeviceError>(&expected)) {
        ASSERT_FALSE(result.has_value()) << "no error";
        EXPECT_EQ(result.error(), *error) << to_string(result.error());
    } else {
        ASSERT_TRUE(result.has_value()) << to_string(result.error());
        EXPECT_FALSE(result->has_value());
    }
}

// Sends the case's line to `device` (connected with `settings` in force) through `port` and
// checks the poll's outcome, the cached settings after it and that the line left the buffer.
template <class Settings, class Message, class Device>
void expect_line_in_force(const LineInForce<Settings, Message>& c, Settings settings, Device& device,
                          InMemoryPort& port) {
    port.queue_chunk(c.bytes);
    expect_poll_outcome(device.poll(), c.expected);
    c.confirms(settings);
    EXPECT_EQ(device.settings(), settings);
    EXPECT_TRUE(device.line_buffer().empty());
}

}  // namespace qorv_hardware::testing
