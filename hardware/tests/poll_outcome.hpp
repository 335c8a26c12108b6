#pragma once

// One poll's outcome as the line tables of the models write it down, and the check of a poll's
// result against it.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <gtest/gtest.h>

#include "link/errors.hpp"
#include "protocol/poll_step.hpp"

namespace qorv_hardware::testing {

// Nothing, the message, or the poll's error.
template <class Message>
using PollOutcome = std::variant<std::monostate, Message, devices::DeviceError>;

// A line the device sends with `in_force` settings at connect, what one poll makes of it, and
// what the line changes in the device's cached settings (none: not checked for a message).
template <class Settings, class Message>
struct LineInForce {
    LineInForce(std::string name_value, std::function<void(Settings&)> in_force_value, std::string bytes_value,
                PollOutcome<Message> expected_value, std::function<void(Settings&)> confirms_value = {})
        : name(std::move(name_value)),
          in_force(std::move(in_force_value)),
          bytes(std::move(bytes_value)),
          expected(std::move(expected_value)),
          confirms(std::move(confirms_value)) {}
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

}  // namespace qorv_hardware::testing
