#pragma once

// Renders the page's bindings module (app/ui/src/bindings.ts) from the command table and the
// descriptions it registers. The text depends only on names, shapes and the table's order.

#include <expected>
#include <string>

#include "commands/registry.hpp"

namespace gen_bindings {

// "kesto_v4_set_units_reported" -> "kestoV4SetUnitsReported"; "device-message-received" ->
// "deviceMessageReceived".
std::string camel_case(std::string_view name);

// The whole module, or why it cannot be written (a shape TypeScript cannot express, a
// reference to a type that is not described, two types of one name).
std::expected<std::string, std::string> render_bindings(const app_lib::commands::CommandRegistry& registry);

}  // namespace gen_bindings
