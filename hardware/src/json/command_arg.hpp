#pragma once

// Reading one named argument of a page command from its JSON argument object, with the
// invocation frame's failure texts:
//   absent key   -> "invalid args `mode` for command `x`: command x missing required key mode"
//   unreadable   -> "invalid args `mode` for command `x`: <the reader's failure text>"

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace qorv_hardware::json {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);
// "command {command} missing required key {key}"
std::string missing_key_text(std::string_view command, std::string_view key);
// "command {command} expected a value for key {key} but the IPC call used a bytes payload"
std::string bytes_payload_text(std::string_view command, std::string_view key);

// The value under `key` (exact, case-sensitive) when `args` is an object that has it; else null.
const nlohmann::json* find_arg(const nlohmann::json& args, std::string_view key);

// Looks `key` up in `args` and reads it with `read` (a callable taking `const nlohmann::json&`
// and returning std::expected<T, std::string>); every failure comes back in the frame's text.
template <class Read>
auto read_command_arg(const nlohmann::json& args, std::string_view command, std::string_view key, Read&& read)
    -> decltype(read(args)) {
    const nlohmann::json* value = find_arg(args, key);
    if (value == nullptr) return std::unexpected(invalid_args_text(key, command, missing_key_text(command, key)));
    auto result = read(*value);
    if (!result) return std::unexpected(invalid_args_text(key, command, result.error()));
    return result;
}

}  // namespace qorv_hardware::json
