#pragma once

// One table form for the reply parsers of every model: a line and what the parser must make of
// it (a value, "not this reply", a parse error with its text, or a line that is not UTF-8).

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "link/errors.hpp"
#include "link/query.hpp"

namespace qorv_hardware::testing {

struct NotMine {};
struct Fails {
    std::string text;  // the parse error's own text
};
struct NotUtf8 {};

template <class T>
using Expectation = std::variant<T, NotMine, Fails, NotUtf8>;

template <class T>
struct Case {
    std::string line;
    Expectation<T> expected;
};

[[nodiscard]] inline bool is_from_utf8(const devices::DeviceError& error) {
    return std::holds_alternative<devices::DeviceError::FromUtf8>(error.cause);
}

template <class T>
void expect_outcome(const devices::ReplyOutcome<T>& outcome, const Expectation<T>& expected) {
    if (const T* value = std::get_if<T>(&expected)) {
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome.value(), *value);
    } else if (std::holds_alternative<NotMine>(expected)) {
        EXPECT_TRUE(outcome.is_not_this_reply());
    } else if (const Fails* fails = std::get_if<Fails>(&expected)) {
        ASSERT_TRUE(outcome.has_error());
        EXPECT_EQ(outcome.error(), devices::DeviceError::parse(fails->text));
        EXPECT_EQ(to_string(outcome.error()), "error parsing message from the device: " + fails->text);
    } else {
        ASSERT_TRUE(outcome.has_error());
        EXPECT_TRUE(is_from_utf8(outcome.error()));
    }
}

template <class T, class Parser>
void check(Parser parser, const std::vector<Case<T>>& cases) {
    for (const Case<T>& c : cases) {
        SCOPED_TRACE("line: \"" + c.line + "\"");
        expect_outcome(parser(c.line), c.expected);
    }
}

// `line` is no reply of any of `parsers`; a failure names the parser by its place in the list.
template <class... Parsers>
void expect_claimed_by_none(const std::string& line, Parsers... parsers) {
    int place = 0;
    const auto not_its_reply = [&](auto parser) {
        ++place;
        EXPECT_TRUE(parser(line).is_not_this_reply()) << "parser " << place;
    };
    (not_its_reply(parsers), ...);
}

}  // namespace qorv_hardware::testing
