/*
 * Assembles the command table from the connection commands and each model's module, indexes it by
 * name for dispatch, and describes it for the page's typed bindings. command_table() feeds
 * CommandRegistry, whose find() serves dispatch_command and the handler from make_command_handler.
 * collect_command_types and build_bindings_registry walk the same entries in table order. They
 * register every argument, result and event type in one TypeCollection, and bindings_json writes
 * that collection out last.
 */
#include "commands/registry.hpp"

#include <array>
#include <type_traits>

#include "commands/connection.hpp"
#include "commands/model_commands.hpp"
#include "core/device_message.hpp"
#include "json/writer.hpp"

namespace app_lib::commands {

namespace json = qorv_hardware::json;

namespace {

// Opens an object whose first member is "name", as every entry of the description starts.
void begin_named(json::Writer& w, std::string_view name) {
    w.begin_object();
    w.key("name");
    w.string(name);
}

// Moves each entry of the module's vector into the table, keeping the module's order.
void append(std::vector<CommandEntry>& table, std::vector<CommandEntry> entries) {
    for (auto& entry : entries) {
        table.push_back(std::move(entry));
    }
}

}  // namespace

namespace {

using qorv_hardware::messages::DeviceModel;

// The models' command modules in the order of the command table, after the connection commands.
constexpr std::array COMMAND_MODULE_ORDER{
    DeviceModel::DravikV3,
    DeviceModel::KestoV3,
    DeviceModel::KestoV4,
};
// Fails the build if a model of the list is left out or named twice, which would drop or repeat a
// whole module.
static_assert(qorv_hardware::devices::names_each_model_once(COMMAND_MODULE_ORDER),
              "COMMAND_MODULE_ORDER must name every model of the list once");

}  // namespace

std::vector<CommandEntry> command_table() {
    std::vector<CommandEntry> table;
    append(table, connection::commands());
    for (const DeviceModel model : COMMAND_MODULE_ORDER) {
        // with_model maps the runtime enum value to its device type, and the lambda then calls
        // that type's model_commands specialization from the module header.
        append(table, qorv_hardware::devices::Models::with_model(
                          model, []<class Device>(std::type_identity<Device>) { return model_commands<Device>(); }));
    }
    return table;
}

// by_name_ keys are views of the names held in entries_, which nothing changes after construction,
// so they stay valid. For a repeated name, emplace keeps the first index, so find never reaches
// the later entry.
CommandRegistry::CommandRegistry(std::vector<CommandEntry> entries) : entries_(std::move(entries)) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        by_name_.emplace(entries_[i].info.name, i);
    }
}

const CommandEntry* CommandRegistry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &entries_[it->second];
}

// On a match, the reply is moved into run and leaves request; on a miss, request keeps its reply
// and args untouched.
bool dispatch_command(const CommandRegistry& registry, state::AppState& state, CommandRequest& request) {
    const CommandEntry* entry = registry.find(request.name);
    if (entry == nullptr) {
        return false;
    }
    // Commands without arguments never look at them.
    const CallArgs call_args =
        entry->arguments.empty() ? CallArgs{nlohmann::json::object()} : CallArgs{std::move(request.args)};
    entry->run(state, call_args, std::move(request.reply));
    return true;
}

// The lambda holds its own copy of the shared_ptr, so the registry lives as long as the handler,
// but it holds state only by reference.
ipc::CommandHandler make_command_handler(std::shared_ptr<const CommandRegistry> registry, state::AppState& state) {
    return [registry = std::move(registry), &state](std::string_view name, nlohmann::json args, ipc::ReplyFn reply) {
        CommandRequest request{name, std::move(args), std::move(reply)};
        if (!dispatch_command(*registry, state, request)) {
            ipc::deliver(request.reply, ipc::command_not_found(name));
        }
    };
}

// Each argument's describe and the entry's describe_result add the types they reach to collection
// as they go.
std::vector<CommandDescription> collect_command_types(const CommandRegistry& registry,
                                                      json::TypeCollection& collection) {
    std::vector<CommandDescription> descriptions;
    for (const CommandEntry& entry : registry.entries()) {
        CommandDescription description;
        description.name = entry.info.name;
        for (const ArgumentEntry& argument : entry.arguments) {
            description.arguments.push_back({std::string(argument.name), argument.describe(collection)});
        }
        description.result = entry.describe_result(collection);
        description.doc = entry.info.doc;
        descriptions.push_back(std::move(description));
    }
    return descriptions;
}

BindingsRegistry build_bindings_registry(const CommandRegistry& registry) {
    BindingsRegistry bindings;
    bindings.commands = collect_command_types(registry, bindings.types);
    // The device message event is the only event; its payload type joins the same collection after
    // the command types.
    bindings.events.push_back({std::string(state::DEVICE_MESSAGE_RECEIVED_EVENT),
                               json::type_reference<state::DeviceMessageReceived>(bindings.types)});
    return bindings;
}

std::string bindings_json(const BindingsRegistry& bindings) {
    std::string out;
    json::Writer w(out);
    w.begin_object();
    w.key("commands");
    w.begin_array();
    for (const CommandDescription& command : bindings.commands) {
        begin_named(w, command.name);
        w.key("asynchronous");
        w.boolean(command.asynchronous);
        w.key("arguments");
        w.begin_array();
        for (const ArgumentDescription& argument : command.arguments) {
            begin_named(w, argument.name);
            w.key("type");
            json::write_inline_type(w, argument.type);
            w.end_object();
        }
        w.end_array();
        // null: the command answers nothing (the empty tuple).
        w.key("result");
        if (command.result) {
            json::write_inline_type(w, *command.result);
        } else {
            w.null();
        }
        w.key("error");
        w.string("string");
        w.key("doc");
        w.string(command.doc);
        w.key("deprecated");
        w.boolean(command.deprecated);
        w.end_object();
    }
    w.end_array();
    w.key("events");
    w.begin_array();
    for (const EventDescription& event : bindings.events) {
        begin_named(w, event.name);
        w.key("payload");
        json::write_identity(w, event.payload.identity);
        w.end_object();
    }
    w.end_array();
    w.key("types");
    w.begin_array();
    // Named types come last, in the order the collection lists them, once commands and events have
    // registered all they reference.
    for (const json::NamedType* type : bindings.types.types()) {
        json::write_named_type(w, *type);
    }
    w.end_array();
    w.end_object();
    return out;
}

}  // namespace app_lib::commands
