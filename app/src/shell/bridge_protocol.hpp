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

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/ipc.hpp"

namespace app_lib::shell {

inline constexpr std::string_view kMessageHandlerName = "qorv";

struct IpcRequest {
    std::string session;
    std::uint64_t id = 0;
    std::string cmd;
    // The page's argument object, parsed once here and handed on as it is; an empty object
    // when the page sent none.
    nlohmann::json args = nlohmann::json::object();
};

struct IpcRefusal {
    std::string reason;
    // Where to send the refusal; absent when the message is not ours to answer (wrong token, or
    // unreadable before its session and id): such a message is dropped without a word.
    std::optional<std::pair<std::string, std::uint64_t>> reply_to;
};

// Nesting levels the arguments may have, their own object counted: deeper ones only cost stack.
inline constexpr std::size_t kMaxArgsDepth = 64;

// Reads one message, the whole of `text` (a NUL byte is not its end; anything after the one
// JSON value is refused with "the message from the page is not valid JSON"). A message whose
// arguments cannot be read is still answered when its token, session and id came before them,
// as the injected script writes them:
//   lone surrogate ("\ud800")  -> "the arguments of command {cmd} are not valid JSON: a string
//                                  holds a lone UTF-16 surrogate"
//   other unreadable text     -> "the arguments of command {cmd} are not valid JSON"
//   more than kMaxArgsDepth levels -> "the arguments of command {cmd} are nested too deeply"
//   not an object             -> "the arguments of command {cmd} are not a JSON object"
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
