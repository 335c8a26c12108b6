#pragma once

// The simulators' own small text handling: how they split the command lines they receive and
// lay out the numbers they send. Kept apart from the program's helpers on purpose, so a fault in
// those cannot hide in a simulator that shares it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace qorv_hardware::testing {

// TAB, LF, FF, CR and space, as the devices skip them around a command.
[[nodiscard]] constexpr bool sim_blank(char byte) {
    return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

[[nodiscard]] inline std::string_view sim_trim_start(std::string_view text) {
    while (!text.empty() && sim_blank(text.front())) text.remove_prefix(1);
    return text;
}

[[nodiscard]] inline std::string_view sim_trim(std::string_view text) {
    text = sim_trim_start(text);
    while (!text.empty() && sim_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The words of a command line: runs of bytes between spaces, with the blanks at both ends gone.
[[nodiscard]] inline std::vector<std::string_view> sim_words(std::string_view line) {
    std::vector<std::string_view> words;
    line = sim_trim(line);
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        if (!word.empty()) words.push_back(word);
        if (space == std::string_view::npos) break;
        line.remove_prefix(space + 1);
    }
    return words;
}

// A one-digit argument below `count`.
[[nodiscard]] inline std::optional<std::uint8_t> sim_digit_below(std::string_view word, std::uint8_t count) {
    if (word.size() != 1 || word[0] < '0' || word[0] >= '0' + count) return std::nullopt;
    return static_cast<std::uint8_t>(word[0] - '0');
}

// A one-based index "1".."count" as a zero-based one.
[[nodiscard]] inline std::optional<std::size_t> sim_index_of(std::string_view word, std::size_t count) {
    if (word.size() != 1 || word[0] < '1' || static_cast<std::size_t>(word[0] - '1') >= count) return std::nullopt;
    return static_cast<std::size_t>(word[0] - '1');
}

// Two-state settings arrive as 1 (enabled, index 0) or 0 (disabled, index 1).
template <class Mode>
[[nodiscard]] std::optional<Mode> sim_two_state(std::string_view word) {
    if (word == "1") return Mode::Enabled;
    if (word == "0") return Mode::Disabled;
    return std::nullopt;
}

template <class Mode>
[[nodiscard]] constexpr bool sim_enabled(Mode mode) {
    return mode == Mode::Enabled;
}

// A setting's index as a digit and a dot ("2.").
template <class Mode>
[[nodiscard]] std::string sim_digit_text(Mode mode) {
    return std::string(1, static_cast<char>('0' + static_cast<std::uint8_t>(mode))) + ".";
}

// A reply form with the axis number put in for "{n}" and the value's text for "{v}".
[[nodiscard]] inline std::string sim_fill(std::string_view form, std::string_view number, std::string_view value) {
    return fmt::format(fmt::runtime(form), fmt::arg("n", number), fmt::arg("v", value));
}

// A linear multiplier as the receivers print it: five decimals ("1.00000").
[[nodiscard]] inline std::string sim_multiplier_text(double multiplier) { return fmt::format("{:.5f}", multiplier); }

}  // namespace qorv_hardware::testing
