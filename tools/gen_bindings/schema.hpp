#pragma once

// The page's model schema (app/ui/src/deviceSchema.ts), read from each model's settings rows and
// the JSON descriptions of its messages and settings: which message confirms which setting, and
// which settings keys the page keeps a pending flag for, and which command sets each key.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/frame.hpp"

namespace gen_bindings {

// A message tag and, when the message confirms a setting, the message field with the value and
// the settings key it goes to.
struct SchemaMessage {
    std::string tag;
    std::optional<std::string> field;
    std::optional<std::string> setting;
};

// A settings key and the page's binding of the command that sets it ("kestoV4SetUnitsReported").
struct SchemaCommand {
    std::string setting;
    std::string method;
};

// One level of a model: device-wide, or one axis (transmitter slot).
struct SchemaLevel {
    std::vector<SchemaMessage> messages;  // every tag of the level's message variant, in its order
    std::vector<std::string> pending;     // the settings keys with a pending flag, in the page's order
    std::vector<SchemaCommand> commands;  // the keys a settings row's command sets, in command table order
};

struct ModelSchema {
    std::string model;    // the model's tag ("kestoV4")
    std::string list;     // the settings key of the per-axis list
    std::size_t entries;  // its length
    SchemaLevel device;
    SchemaLevel entry;
};

// Every model's schema, or why the rows and the descriptions do not fit together.
std::expected<std::vector<ModelSchema>, std::string> device_schema();

// Gives each level of `models` the commands of `entries` (one model's command module, `model` its
// tag) that set one of its settings keys; fails on a key that no level of the model has, or that
// two commands set.
std::expected<void, std::string> add_setting_commands(std::vector<ModelSchema>& models, std::string_view model,
                                                      std::span<const app_lib::commands::CommandEntry> entries);

std::string render_schema(const std::vector<ModelSchema>& models);

}  // namespace gen_bindings
