/*
 * Parses a test tool's command line, where every option is a flag followed by one value handed to
 * that option's take function. The into overloads build take functions that check the text and
 * store it in a caller's variable, and that variable must outlive the function. refuse_tool_line
 * prints the error with the usage text.
 */
#include "testing/command_line.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qorv_hardware::testing {

namespace {

template <class Number>
std::expected<Number, std::string> number_of(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    // A partial parse counts as a failure, so "12x" is refused, as is a value out of the type's
    // range.
    if (text.empty() || ec != std::errc{} || stop != end) {
        return std::unexpected(std::string("not a number"));
    }
    return value;
}

}  // namespace

std::function<std::expected<void, std::string>(std::string_view)> into(double& target) {
    return [&target](std::string_view text) -> std::expected<void, std::string> {
        auto value = number_of<double>(text);
        if (!value) return std::unexpected(value.error());
        // The double parse also accepts "inf" and "nan", which the finiteness test refuses.
        if (!std::isfinite(*value) || *value < 0) return std::unexpected(std::string("not a number of 0 or more"));
        target = *value;
        return {};
    };
}

std::function<std::expected<void, std::string>(std::string_view)> into(std::uint64_t& target) {
    return [&target](std::string_view text) -> std::expected<void, std::string> {
        auto value = number_of<std::uint64_t>(text);
        // Every failure gets this one message, including a leading minus sign, which the unsigned
        // parse refuses.
        if (!value) return std::unexpected(std::string("not a whole number of 0 or more"));
        target = *value;
        return {};
    };
}

std::function<std::expected<void, std::string>(std::string_view)> into(int& target) {
    return [&target](std::string_view text) -> std::expected<void, std::string> {
        auto value = number_of<int>(text);
        if (!value || *value < 0) return std::unexpected(std::string("not a whole number of 0 or more"));
        target = *value;
        return {};
    };
}

std::function<std::expected<void, std::string>(std::string_view)> into(std::string& target) {
    return [&target](std::string_view text) -> std::expected<void, std::string> {
        target = std::string(text);
        return {};
    };
}

std::expected<ParsedToolLine, std::string> parse_tool_line(int argc, char** argv, std::span<const ToolOption> options,
                                                           bool takes_operands) {
    // argv[0] is skipped, and an argc of 0 or 1 gives an empty span.
    const std::span<char* const> args(argv + (argc > 0 ? 1 : 0), argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    ParsedToolLine parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Help is noted without stopping, so a later bad argument is still reported.
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            continue;
        }
        // A lone "-" is not an option and falls through to the operand path.
        if (arg.starts_with("-") && arg != "-") {
            const ToolOption* option = nullptr;
            // The loop keeps the last match, so when two options share a flag, the later one wins.
            for (const ToolOption& candidate : options) {
                if (candidate.flag == arg) option = &candidate;
            }
            if (option == nullptr) {
                return std::unexpected("unknown option '" + std::string(arg) + "'");
            }
            if (i + 1 == args.size()) {
                return std::unexpected(std::string(arg) + " needs a value");
            }
            // The next argument is always the value, even when it begins with '-'.
            const std::string_view value = args[++i];
            if (auto taken = option->take(value); !taken) {
                return std::unexpected(std::string(arg) + " " + std::string(value) + ": " + taken.error());
            }
            // Each use is recorded, repeats included; a repeated flag's later value overwrites the
            // earlier one.
            parsed.flags_seen.push_back(option->flag);
            continue;
        }
        if (!takes_operands) {
            return std::unexpected("unexpected argument '" + std::string(arg) + "'");
        }
        parsed.operands.emplace_back(arg);
    }
    return parsed;
}

int refuse_tool_line(std::string_view program, std::string_view why, std::string_view usage) {
    // The precision arguments bound each string_view, since none of them need end in a null byte;
    // no newline is added after the usage.
    std::fprintf(stderr, "%.*s: %.*s\n%.*s", static_cast<int>(program.size()), program.data(),
                 static_cast<int>(why.size()), why.data(), static_cast<int>(usage.size()), usage.data());
    return USAGE_STATUS;
}

}  // namespace qorv_hardware::testing
