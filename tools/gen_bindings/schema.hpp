#pragma once

// The page's model schema (app/ui/src/deviceSchema.ts), read from each model's settings rows and
// the JSON descriptions of its messages and settings: which message confirms which setting, and
// which settings keys the page keeps a pending flag for.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace gen_bindings {

// A message tag and, when the message confirms a setting, the message field with the value and
// the settings key it goes to.
struct SchemaMessage {
    std::string tag;
    std::optional<std::string> field;
    std::optional<std::string> setting;
};

// One level of a model: device-wide, or one axis (transmitter slot).
struct SchemaLevel {
    std::vector<SchemaMessage> messages;  // every tag of the level's message variant, in its order
    std::vector<std::string> pending;     // the settings keys with a pending flag, in the page's order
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

std::string render_schema(const std::vector<ModelSchema>& models);

}  // namespace gen_bindings
