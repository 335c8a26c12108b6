/*
 * Builds the invocation frame's failure texts for command arguments and finds one argument by
 * exact key; read_command_arg wraps the missing-key text or the reader's own text in
 * invalid_args_text.
 */
#include "json/command_arg.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace qorv_hardware::json {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string missing_key_text(std::string_view command, std::string_view key) {
    return fmt::format("command {} missing required key {}", command, key);
}

std::string bytes_payload_text(std::string_view command, std::string_view key) {
    return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command, key);
}

const nlohmann::json* find_arg(const nlohmann::json& args, std::string_view key) {
    // An args value that is not an object (array, null, string) counts as having no keys, so
    // callers report a missing key rather than a type error.
    if (!args.is_object()) return nullptr;
    const auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

}  // namespace qorv_hardware::json
