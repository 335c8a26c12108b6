#pragma once

// The command table and the handler that routes a page call to its command by name.
//
// The table is the concatenation of each command module's entries, in this order:
// connection::commands() (5), then each model's module (commands/model_commands.hpp) in the
// order of COMMAND_MODULE_ORDER (registry.cpp), which must name every model of the list:
// dravik_v3::commands() (12), kesto_v3::commands() (9), kesto_v4::commands() (14). Each module
// declares in its own header
//
//   namespace app_lib::commands::kesto_v4 {
//   std::vector<CommandEntry> commands();   // its entries in table order, built with make_command
//   }
//
// The order of the table is the order of the command descriptions (and so of the page's
// bindings); the handler does not depend on it.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/frame.hpp"
#include "core/ipc.hpp"
#include "core/state.hpp"
#include "json/type_description.hpp"

namespace app_lib::commands {

// Every command module's entries, in table order.
std::vector<CommandEntry> command_table();

class CommandRegistry {
public:
    explicit CommandRegistry(std::vector<CommandEntry> entries);

    // Exact, case-sensitive match; no trimming.
    const CommandEntry* find(std::string_view name) const;
    std::span<const CommandEntry> entries() const { return entries_; }

private:
    std::vector<CommandEntry> entries_;
    std::unordered_map<std::string_view, std::size_t> by_name_;
};

// One call of the page as the shell hands it over: the command's name as sent, its argument
// object and the reply through which the call is answered.
struct CommandRequest {
    std::string_view name;
    nlohmann::json args;
    ipc::ReplyFn reply;
};

// Starts the command that `request` names (exact, case-sensitive match) with its arguments and
// returns true at once; the command answers through the request's reply, once, later. With no
// command of that name it answers nothing and returns false, the reply left in `request` for the
// caller to reject the call with.
bool dispatch_command(const CommandRegistry& registry, state::AppState& state, CommandRequest& request);

// The shell's command handler over `registry` and `state` (both must outlive it): each call goes
// through dispatch_command; a name that matches no command is answered with
// ipc::command_not_found at once.
ipc::CommandHandler make_command_handler(std::shared_ptr<const CommandRegistry> registry, state::AppState& state);

// ---- Descriptions for the page's typed bindings ---------------------------------------------

struct ArgumentDescription {
    std::string name;  // declared name (snake_case)
    qorv_hardware::json::InlineType type;
};

struct CommandDescription {
    std::string name;
    bool asynchronous = true;
    std::vector<ArgumentDescription> arguments;
    // The success type; nothing is the empty tuple. The error type is always a string.
    std::optional<qorv_hardware::json::InlineType> result;
    std::string doc;
    bool deprecated = false;
};

struct EventDescription {
    std::string name;
    qorv_hardware::json::TypeReference payload;
};

// The command descriptions in table order; registers every type they use in `collection`.
std::vector<CommandDescription> collect_command_types(const CommandRegistry& registry,
                                                      qorv_hardware::json::TypeCollection& collection);

// The commands, the one event and every type they reach.
struct BindingsRegistry {
    qorv_hardware::json::TypeCollection types;
    std::vector<CommandDescription> commands;
    std::vector<EventDescription> events;
};

BindingsRegistry build_bindings_registry(const CommandRegistry& registry);

// {"commands":[...],"events":[...],"types":[...]} for the bindings generator.
std::string bindings_json(const BindingsRegistry& bindings);

}  // namespace app_lib::commands
