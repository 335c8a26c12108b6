#include "shell/bridge_protocol.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "config/app_config.hpp"

namespace app_lib::shell {

namespace {

using nlohmann::json;

// Deeper nesting than a command's arguments ever need would only cost stack while copying them.
constexpr int kMaxArgsDepth = 64;

// Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    if ((b0 & 0xe0) == 0xc0) {
        len = 2, cp = b0 & 0x1f, min = 0x80;
    } else if ((b0 & 0xf0) == 0xe0) {
        len = 3, cp = b0 & 0x0f, min = 0x800;
    } else if ((b0 & 0xf8) == 0xf0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xc0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
        return 0;
    }
    return len;
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t len = utf8_sequence(text, i, cp);
        if (len == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (cp < 0x20 || cp == 0x2028 || cp == 0x2029) {
                    out += "\\u";
                    out += kHex[(cp >> 12) & 0xf];
                    out += kHex[(cp >> 8) & 0xf];
                    out += kHex[(cp >> 4) & 0xf];
                    out += kHex[cp & 0xf];
                } else {
                    out.append(text.substr(i, len));
                }
        }
        i += len;
    }
    out += '"';
}

template <typename T>
void append_integer(std::string& out, T value) {
    std::array<char, 24> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    out.append(buf.data(), end);
}

// Shortest text that reads back as the same double; whole numbers keep ".0" so they stay
// numbers with a fraction for whoever reads them next.
void append_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    std::array<char, 32> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    const std::string_view text(buf.data(), static_cast<std::size_t>(end - buf.data()));
    out += text;
    if (text.find_first_of(".e") == std::string_view::npos) {
        out += ".0";
    }
}

bool append_value(std::string& out, const json& value, int depth) {
    if (depth > kMaxArgsDepth) {
        return false;
    }
    switch (value.type()) {
        case json::value_t::null: out += "null"; return true;
        case json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return true;
        case json::value_t::number_integer: append_integer(out, value.get<std::int64_t>()); return true;
        case json::value_t::number_unsigned: append_integer(out, value.get<std::uint64_t>()); return true;
        case json::value_t::number_float: append_double(out, value.get<double>()); return true;
        case json::value_t::string: append_json_string(out, value.get_ref<const std::string&>()); return true;
        case json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) {
                    out += ',';
                }
                first = false;
                if (!append_value(out, item, depth + 1)) {
                    return false;
                }
            }
            out += ']';
            return true;
        }
        case json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                if (!first) {
                    out += ',';
                }
                first = false;
                append_json_string(out, key);
                out += ':';
                if (!append_value(out, item, depth + 1)) {
                    return false;
                }
            }
            out += '}';
            return true;
        }
        case json::value_t::binary:
        case json::value_t::discarded: return false;
    }
    return false;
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

std::string json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_json_string(out, text);
    return out;
}

std::expected<IpcRequest, IpcRefusal> parse_request(std::string_view text, std::string_view token) {
    const json message = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) {
        return std::unexpected(IpcRefusal{"message is not a JSON object", std::nullopt});
    }
    const auto token_it = message.find("token");
    if (token_it == message.end() || !token_it->is_string() || token.empty() ||
        token_it->get_ref<const std::string&>() != token) {
        return std::unexpected(IpcRefusal{"message does not come from the program's page", std::nullopt});
    }
    const auto session_it = message.find("session");
    const auto id_it = message.find("id");
    if (session_it == message.end() || !session_it->is_string() || id_it == message.end() ||
        !id_it->is_number_integer() || (!id_it->is_number_unsigned() && id_it->get<std::int64_t>() < 0)) {
        return std::unexpected(IpcRefusal{"message has no session or call id", std::nullopt});
    }
    IpcRequest request;
    request.session = session_it->get<std::string>();
    request.id = id_it->is_number_unsigned() ? id_it->get<std::uint64_t>()
                                             : static_cast<std::uint64_t>(id_it->get<std::int64_t>());
    auto refuse = [&](std::string reason) {
        return std::unexpected(IpcRefusal{std::move(reason), std::pair{request.session, request.id}});
    };

    const auto kind_it = message.find("kind");
    if (kind_it == message.end() || !kind_it->is_string() || kind_it->get_ref<const std::string&>() != "invoke") {
        return refuse("unknown message kind");
    }
    const auto cmd_it = message.find("cmd");
    if (cmd_it == message.end() || !cmd_it->is_string() || cmd_it->get_ref<const std::string&>().empty()) {
        return refuse("message names no command");
    }
    request.cmd = cmd_it->get<std::string>();

    const auto args_it = message.find("args");
    if (args_it == message.end() || args_it->is_null()) {
        request.args_json = "{}";
    } else if (!args_it->is_object()) {
        return refuse("the arguments of command " + request.cmd + " are not a JSON object");
    } else if (!append_value(request.args_json, *args_it, 0)) {
        return refuse("the arguments of command " + request.cmd + " are nested too deeply");
    }
    return request;
}

std::string reply_script(std::string_view session, std::uint64_t id, const ipc::CommandReply& reply) {
    std::string envelope;
    if (reply.ok) {
        const std::string_view value = reply.payload.empty() ? std::string_view("null") : reply.payload;
        if (json::accept(value)) {
            envelope = "{\"ok\":true,\"value\":";
            envelope += value;
            envelope += '}';
        } else {
            envelope = "{\"ok\":false,\"error\":\"the command answered with malformed JSON\"}";
        }
    } else {
        envelope = "{\"ok\":false,\"error\":";
        append_json_string(envelope, reply.payload);
        envelope += '}';
    }
    std::string script = "window.__qorvIpcInternal&&window.__qorvIpcInternal.reply(";
    append_json_string(script, session);
    script += ',';
    append_integer(script, id);
    script += ',';
    append_json_string(script, envelope);
    script += ");";
    return script;
}

std::string event_script(std::string_view event, std::string_view payload_json) {
    std::string script = "window.__qorvIpcInternal&&window.__qorvIpcInternal.event(";
    append_json_string(script, event);
    script += ',';
    append_json_string(script, payload_json);
    script += ");";
    return script;
}

std::optional<std::string> origin_of(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 || uri.substr(colon + 1, 2) != "//") {
        return std::nullopt;
    }
    const auto scheme = uri.substr(0, colon);
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = scheme[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alpha && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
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
    return origin && *origin == app_config::kAppOrigin;
}

bool navigation_allowed(std::string_view uri) {
    return is_app_origin(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

}  // namespace app_lib::shell
