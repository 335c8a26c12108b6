#pragma once

// The seam between the window shell and the application core. Nothing here touches GTK.

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace app_lib::ipc {

// The answer to one page call: on success `payload` is compact JSON (null for nothing); on
// failure it is the error text itself, which the page's promise rejects with.
struct CommandReply {
    bool ok = false;
    std::string payload;
};

// May be called from any thread, exactly once per call.
using ReplyFn = std::function<void(CommandReply)>;

// Starts the named command with its argument object and returns at once. The arguments are the
// value the shell parsed from the page's message (UTF-8 and nesting already checked); nobody
// writes them out and parses them again.
using CommandHandler = std::function<void(std::string_view command, nlohmann::json args, ReplyFn reply)>;

// Pushes one event with its JSON payload (as text) to every listener of the page; thread-safe.
using EventEmitter = std::function<void(std::string_view event, std::string payload_json)>;

}  // namespace app_lib::ipc
