/*
 * Turns the JSON text posted by the page into an IpcRequest or a refusal, writes the scripts that
 * carry replies and events back into the page, and reduces URIs to lower-cased origins for
 * navigation checks. parse_request drives a SAX MessageReader that builds the JSON tree as it
 * reads. If parsing stops part-way, the members read so far are still there. The token is compared
 * first; only once session and id are known does a refusal carry `reply_to` and get answered. The
 * reply and event scripts pass every argument through the JSON writer as a string or number
 * literal.
 */
#include "shell/bridge_protocol.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "config/app_config.hpp"
#include "json/writer.hpp"

namespace app_lib::shell {

namespace {

using nlohmann::json;
using qorv_hardware::json::Writer;

// Builds the message as the parser reads it, so that what came before a fault is still known:
// the injected script writes token, session, id, kind and cmd before the arguments. Refuses
// nesting deeper than the arguments may have.
class MessageReader {
public:
    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(json::number_integer_t value) { return put(value); }
    bool number_unsigned(json::number_unsigned_t value) { return put(value); }
    bool number_float(json::number_float_t value, const json::string_t&) { return put(value); }
    bool string(json::string_t& value) { return put(std::move(value)); }
    // Returning false stops the parse, as does every fault handler here.
    bool binary(json::binary_t&) { return false; }  // JSON text has none
    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& name) {
        // A stack of one means this key belongs to the message object itself. `in_args_` is set
        // only while the value of "args" is read.
        if (stack_.size() == 1) {
            in_args_ = name == "args";
        }
        // `operator[]` creates the member as null and `slot_` points at it for `place` to fill. A
        // repeated key reuses the member, so the later value replaces the earlier.
        slot_ = &(*stack_.back())[std::move(name)];
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception& error) {
        // The parser's own words never reach the page; only the kind of fault is kept.
        lone_surrogate_ = std::string_view(error.what()).find("surrogate") != std::string_view::npos;
        return false;
    }

    json& message() { return root_; }
    bool too_deep() const { return too_deep_; }
    bool lone_surrogate() const { return lone_surrogate_; }
    // Whether reading stopped inside the value of "args".
    bool in_args() const { return in_args_; }

private:
    // The message object, then the arguments' own levels.
    static constexpr std::size_t kMaxLevels = 1 + kMaxArgsDepth;

    // The first value becomes the root, array elements are appended, and object members go into
    // `slot_`. Pointers kept in `stack_` stay valid because nothing is appended to a container
    // while one of its elements is still open.
    json* place(json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }
    template <class V>
    bool put(V&& value) {
        place(json(std::forward<V>(value)));
        // A scalar at stack size one is a whole member value of the message, so reading is no
        // longer inside "args".
        if (stack_.size() == 1) {
            in_args_ = false;
        }
        return true;
    }
    bool open(json::value_t type) {
        // kMaxLevels is 65: the message object plus 64 levels, the args object counting as the
        // first. Opening a 66th level sets `too_deep_` and stops the parse.
        if (stack_.size() >= kMaxLevels) {
            too_deep_ = true;
            return false;
        }
        stack_.push_back(place(json(type)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        // Returning to stack size one means a member value of the message has just ended.
        if (stack_.size() == 1) {
            in_args_ = false;
        }
        return true;
    }

    json root_;
    std::vector<json*> stack_;
    json* slot_ = nullptr;
    bool in_args_ = false;
    bool too_deep_ = false;
    bool lone_surrogate_ = false;
};

const std::string* string_member(const json& object, std::string_view key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

}  // namespace

std::expected<IpcRequest, IpcRefusal> parse_request(std::string_view text, std::string_view token) {
    MessageReader reader;
    // The whole text must parse as exactly one value, and the text must hold no NUL byte.
    // Otherwise the message is treated as partly read.
    const bool whole = json::sax_parse(text.begin(), text.end(), &reader) && text.find('\0') == std::string_view::npos;
    json& message = reader.message();
    // A parse that failed before the outer object opened, or a root that is not an object, leaves
    // nothing to trust.
    if (!message.is_object()) {
        return std::unexpected(IpcRefusal{"message is not a JSON object", std::nullopt});
    }
    const std::string* sent_token = string_member(message, "token");
    // An empty expected token refuses every message, so a page sending "" never matches an unset
    // token.
    if (sent_token == nullptr || token.empty() || *sent_token != token) {
        return std::unexpected(IpcRefusal{"message does not come from the program's page", std::nullopt});
    }
    const std::string* session = string_member(message, "session");
    const auto id_it = message.find("id");
    // The id must be an integer and not negative. For example, 7 is accepted and -1 is refused.
    if (session == nullptr || id_it == message.end() || !id_it->is_number_integer() ||
        (!id_it->is_number_unsigned() && id_it->get<std::int64_t>() < 0)) {
        return std::unexpected(IpcRefusal{"message has no session or call id", std::nullopt});
    }
    IpcRequest request;
    request.session = *session;
    request.id = id_it->is_number_unsigned() ? id_it->get<std::uint64_t>()
                                             : static_cast<std::uint64_t>(id_it->get<std::int64_t>());
    // Every refusal from here on names the session and id, so the page's pending call is answered.
    auto refuse = [&](std::string reason) {
        return std::unexpected(IpcRefusal{std::move(reason), std::pair{request.session, request.id}});
    };
    const std::string* cmd = string_member(message, "cmd");
    const auto arguments_of = [&] { return "the arguments of command " + *cmd; };

    if (!whole) {
        // A partial message is answered specifically only when it named a command and the fault
        // lay inside "args" or hit the depth limit. Depth is reported before a lone surrogate.
        if (cmd == nullptr || cmd->empty() || !(reader.in_args() || reader.too_deep())) {
            return refuse("the message from the page is not valid JSON");
        }
        if (reader.too_deep()) {
            return refuse(arguments_of() + " are nested too deeply");
        }
        if (reader.lone_surrogate()) {
            return refuse(arguments_of() + " are not valid JSON: a string holds a lone UTF-16 surrogate");
        }
        return refuse(arguments_of() + " are not valid JSON");
    }

    const std::string* kind = string_member(message, "kind");
    // The kind and the command are checked only for a message that parsed whole.
    if (kind == nullptr || *kind != "invoke") {
        return refuse("unknown message kind");
    }
    if (cmd == nullptr || cmd->empty()) {
        return refuse("message names no command");
    }
    request.cmd = *cmd;

    const auto args_it = message.find("args");
    // An absent or null "args" keeps the default empty object.
    if (args_it != message.end() && !args_it->is_null()) {
        if (!args_it->is_object()) {
            return refuse(arguments_of() + " are not a JSON object");
        }
        request.args = std::move(*args_it);
    }
    return request;
}

std::string reply_script(std::string_view session, std::uint64_t id, const ipc::CommandReply& reply) {
    std::string envelope;
    Writer w(envelope);
    w.begin_object();
    w.key("ok");
    // A successful payload is JSON text by its making (ipc::CommandReply): it goes in as it is.
    w.boolean(reply.ok);
    w.key(reply.ok ? "value" : "error");
    if (reply.ok) {
        // An empty payload becomes null so that the envelope stays valid JSON. An error payload is
        // written as a JSON string.
        w.raw(reply.payload.empty() ? std::string_view("null") : std::string_view(reply.payload));
    } else {
        w.string(reply.payload);
    }
    w.end_object();

    // If the page has no `__qorvIpcInternal`, the `&&` makes the script do nothing instead of
    // throwing.
    std::string script = "window.__qorvIpcInternal&&window.__qorvIpcInternal.reply(";
    Writer arguments(script);
    arguments.string(session);
    arguments.unsigned_integer(id);
    // The envelope goes in as a string literal, so the page receives it as text, not as an object
    // literal.
    arguments.string(envelope);
    script += ");";
    return script;
}

std::string event_script(std::string_view event, std::string_view payload_json) {
    std::string script = "window.__qorvIpcInternal&&window.__qorvIpcInternal.event(";
    Writer arguments(script);
    arguments.string(event);
    arguments.string(payload_json);
    script += ");";
    return script;
}

std::optional<std::string> origin_of(std::string_view uri) {
    const auto colon = uri.find(':');
    // A non-empty scheme followed by "://" is required. "about:blank" has no "//" and yields
    // nullopt.
    if (colon == std::string_view::npos || colon == 0 || uri.substr(colon + 1, 2) != "//") {
        return std::nullopt;
    }
    const auto scheme = uri.substr(0, colon);
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = scheme[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // The first scheme character must be a letter; later ones may also be digits, '+', '-' or
        // '.'.
        const bool later = i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
        if (!alpha && !later) {
            return std::nullopt;
        }
    }
    auto authority = uri.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    if (authority.empty()) {
        return std::nullopt;
    }
    return lower_ascii(scheme) + "://" + lower_ascii(authority);
}

bool is_app_origin(std::string_view uri) {
    const auto origin = origin_of(uri);
    // The comparison is an exact string match against the configured origin.
    return origin && *origin == app_config::kAppOrigin;
}

bool navigation_allowed(std::string_view uri) {
    // The about: addresses must match exactly, so "about:blank#x" is refused.
    return is_app_origin(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

}  // namespace app_lib::shell
