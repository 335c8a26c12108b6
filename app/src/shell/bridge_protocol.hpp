#pragma once

// The page <-> shell wire protocol, free of any toolkit: what the injected script posts, how
// answers and events are written back into the page, and which addresses count as the
// program's own.
//
// The page posts JSON text {"token","session","id","cmd","kind":"invoke","args"} to the script
// message handler "qorv". The token is known only to the script that the shell injects into the
// program's own top-level documents, so a frame that merely reaches the handler cannot call. The
// session tells apart the documents of one window, so a late answer meant for a page that was
// since reloaded is not taken by its successor.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ipc.hpp"

namespace app_lib::shell {

inline constexpr std::string_view kMessageHandlerName = "qorv";

// A JSON string literal of `text`. Invalid UTF-8 becomes U+FFFD; U+2028 and U+2029 are escaped
// too, so the result is safe to put into a script as well.
std::string json_string(std::string_view text);

struct IpcRequest {
    std::string session;
    std::uint64_t id = 0;
    std::string cmd;
    std::string args_json;  // compact JSON object, "{}" when the page sent no arguments
};

struct IpcRefusal {
    std::string reason;
    // Where to send the refusal; absent when the message is not ours to answer (wrong token,
    // unreadable envelope): such a message is dropped without a word.
    std::optional<std::pair<std::string, std::uint64_t>> reply_to;
};

std::expected<IpcRequest, IpcRefusal> parse_request(std::string_view text, std::string_view token);

// The script that hands one answer to the page's pending call.
std::string reply_script(std::string_view session, std::uint64_t id, const ipc::CommandReply& reply);

// The script that hands one event to every listener of `event`, in the order they subscribed.
std::string event_script(std::string_view event, std::string_view payload_json);

// The user script injected at document start into the program's own top-level documents.
std::string bridge_script(std::string_view token);

// "scheme://host[:port]" of an absolute URI with an authority, lower-cased; nullopt otherwise.
std::optional<std::string> origin_of(std::string_view uri);

bool is_app_origin(std::string_view uri);

// Whether the web view may navigate a frame to `uri`: the program's own origin, or an empty
// document that takes its origin from the page that made it.
bool navigation_allowed(std::string_view uri);

}  // namespace app_lib::shell
