#pragma once

// The forms most rows of a simulated model's table take: a query answers one stored value in the
// model's words, a setting line takes one argument, keeps it and confirms it. A row names its
// command word, the scope its value lives in, the member, and the reply form as the device sends
// it, with "{n}" for the axis number and "{v}" for the value's text.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "testing/line_simulator.hpp"
#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing::forms {

// The state itself (its firmware version, say): a query has one word.
struct Whole {
    std::size_t query_words = 1;
    template <class State, class Answer>
    LineReplies reach(State& state, const LineWords&, Answer&& answer) const {
        return answer(state, std::string());
    }
};

// The device-wide settings: a query has one word, a setting line two.
struct Device {
    std::size_t query_words = 1;
    template <class State, class Answer>
    LineReplies reach(State& state, const LineWords&, Answer&& answer) const {
        return answer(state.settings, std::string());
    }
};

// The settings of the axis the second word names ("1".."AXES"); a line naming no axis gets no
// answer.
template <std::size_t AXES>
struct PerAxis {
    std::size_t query_words = 2;
    template <class State, class Answer>
    LineReplies reach(State& state, const LineWords& words, Answer&& answer) const {
        const auto axis = sim_index_of(words[1], AXES);
        if (!axis) return {};
        return answer(state.settings.per_axis_settings[*axis], std::to_string(*axis + 1));
    }
};

// An argument of one digit below `count`, stored as the value of that index.
struct Digits {
    std::uint8_t count;
};
// An argument of 1 (enabled) or 0 (disabled).
struct TwoState {};

template <class Value, class Parse>
std::optional<Value> parse_value(Parse parse, std::string_view word) {
    if constexpr (std::same_as<Parse, TwoState>) {
        return sim_two_state<Value>(word);
    } else {
        const auto digit = sim_digit_below(word, parse.count);
        if (!digit) return std::nullopt;
        return static_cast<Value>(*digit);
    }
}

// "<word> [<axis>]": the form with the member's text.
template <class Scope, class Record, class Value, class Text>
auto query(std::string_view word, Scope scope, Value Record::*member, std::string_view form, Text text) {
    return AnyLineRow{word, scope.query_words, [=](auto& state, const LineWords& words, std::string_view) {
                          return scope.reach(state, words, [&](Record& record, const std::string& number) {
                              return LineReplies{sim_fill(form, number, text(record.*member))};
                          });
                      }};
}

// "<word> [<axis>] <argument>": a taken argument is stored and confirmed in the form; one refused
// gets no answer.
template <class Scope, class Record, class Value, class Parse, class Text>
auto set(std::string_view word, Scope scope, Value Record::*member, Parse parse, std::string_view form, Text text) {
    return AnyLineRow{word, scope.query_words + 1, [=](auto& state, const LineWords& words, std::string_view) {
                          return scope.reach(state, words, [&](Record& record, const std::string& number) {
                              const auto value = parse_value<Value>(parse, words[scope.query_words]);
                              if (!value) return LineReplies{};
                              record.*member = *value;
                              return LineReplies{sim_fill(form, number, text(*value))};
                          });
                      }};
}

// A row of the scope's record that answers in a way of its own: `answer(record, number, words)`
// gives the reply lines.
template <class Scope, class Answer>
auto custom(std::string_view word, std::size_t words, Scope scope, Answer answer) {
    return AnyLineRow{word, words, [=](auto& state, const LineWords& w, std::string_view) {
                          return scope.reach(state, w, [&](auto& record, const std::string& number) {
                              return LineReplies{answer(record, number, w)};
                          });
                      }};
}

// Texts of values that several models print alike.
inline constexpr auto as_is = [](const std::string& text) { return text; };
inline constexpr auto digit_dot = [](auto mode) { return sim_digit_text(mode); };
inline constexpr auto number = [](auto mode) { return std::to_string(static_cast<unsigned>(mode)); };

}  // namespace qorv_hardware::testing::forms
