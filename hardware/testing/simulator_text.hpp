#pragma once

// The simulators' own small text handling: how they split the command lines they receive and
// lay out the numbers they send. Kept apart from the program's helpers on purpose, so a fault in
// those cannot hide in a simulator that shares it.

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

// A linear multiplier as the receivers print it: five decimals ("1.00000").
[[nodiscard]] inline std::string sim_multiplier_text(double multiplier) { return fmt::format("{:.5f}", multiplier); }

}  // namespace qorv_hardware::testing
