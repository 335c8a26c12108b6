#pragma once

// The seam between the window shell and the application core. Nothing here touches GTK.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "json/writer.hpp"

namespace app_lib::ipc {

// One whole JSON value, as text the core's writer wrote. It has no other maker, so whoever
// holds one may put it into a page's answer as it is, without reading it again.
class JsonText {
public:
    // What `write` (a callable taking qorv_hardware::json::Writer&) writes: one value.
    template <class Write>
    static JsonText written(Write&& write) {
        return JsonText(qorv_hardware::json::written(std::forward<Write>(write)));
    }
    static JsonText null() { return JsonText("null"); }
    // `text` as a JSON string.
    static JsonText string(std::string_view text) { return JsonText(qorv_hardware::json::quote(text)); }

    const std::string& text() const& noexcept { return text_; }
    std::string text() && noexcept { return std::move(text_); }

private:
    explicit JsonText(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

// The answer to one page call: on success `payload` is the value's compact JSON; on failure it
// is the error text itself, which the page's promise rejects with. Only `success` and `failure`
// make one, so a successful payload is always JSON text.
class CommandReply {
public:
    static CommandReply success(JsonText value) { return CommandReply(true, std::move(value).text()); }
    static CommandReply failure(std::string text) { return CommandReply(false, std::move(text)); }

    const bool ok;
    const std::string payload;

private:
    CommandReply(bool is_ok, std::string text) : ok(is_ok), payload(std::move(text)) {}
};

// The failure a call to a name no command has is answered with, by the command handler and by a
// shell that has none.
inline CommandReply command_not_found(std::string_view name) {
    return CommandReply::failure("Command " + std::string(name) + " not found");
}

// Called from any thread, once per call; it only hands the answer on (the shell posts it to
// its main thread), so a command may answer from inside the device lock.
using ReplyFn = std::function<void(CommandReply)>;

// Hands `reply` to `to`, if any; a delivery that throws loses this one answer and nothing else.
inline void deliver(const ReplyFn& to, CommandReply reply) noexcept {
    if (!to) {
        return;
    }
    try {
        to(std::move(reply));
    } catch (...) {
        // Nothing else can carry the answer.
    }
}

// Starts the named command with its argument object and returns at once. The arguments are the
// value the shell parsed from the page's message (UTF-8 and nesting already checked); nobody
// writes them out and parses them again.
using CommandHandler = std::function<void(std::string_view command, nlohmann::json args, ReplyFn reply)>;

// Pushes one event with its JSON payload (as text) to every listener of the page; thread-safe.
using EventEmitter = std::function<void(std::string_view event, std::string payload_json)>;

}  // namespace app_lib::ipc
