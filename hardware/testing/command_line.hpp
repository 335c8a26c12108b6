#pragma once

// Command lines of the development tools (the fuzz runner, the bench): "--flag VALUE" options
// with strict values, --help, and bare operands where a tool takes them. What a tool does not
// take is refused, never guessed at.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qorv_hardware::testing {

// Exit status of a refused command line.
inline constexpr int USAGE_STATUS = 2;

struct ToolOption {
    std::string_view flag;  // "--seconds"
    // Takes the value; the error says what was wrong with it ("not a number").
    std::function<std::expected<void, std::string>(std::string_view value)> take;
};

// Value readers for ToolOption::take: the whole text must be the value.
std::function<std::expected<void, std::string>(std::string_view)> into(double& target);  // finite, >= 0
std::function<std::expected<void, std::string>(std::string_view)> into(std::uint64_t& target);
std::function<std::expected<void, std::string>(std::string_view)> into(int& target);  // >= 0
std::function<std::expected<void, std::string>(std::string_view)> into(std::string& target);

struct ParsedToolLine {
    bool help = false;
    std::vector<std::string> operands;
    std::vector<std::string_view> flags_seen;
};

// Reads the arguments after the program's name (main's argc and argv). --help or -h anywhere asks for help. An unknown
// option, one without its value, a bad value, or an operand where none is taken is the error,
// as the line to print before the usage.
std::expected<ParsedToolLine, std::string> parse_tool_line(int argc, char** argv, std::span<const ToolOption> options,
                                                           bool takes_operands);

// Prints "<program>: <why>" and the usage to standard error; answers USAGE_STATUS.
int refuse_tool_line(std::string_view program, std::string_view why, std::string_view usage);

}  // namespace qorv_hardware::testing
