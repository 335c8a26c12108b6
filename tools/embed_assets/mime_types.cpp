/*
 * Picks a file's content type from the extension of its last path segment, lowercased and looked
 * up in a fixed table, and falls back to opaque bytes when nothing matches.
 */
#include "mime_types.hpp"

#include <array>
#include <string>
#include <utility>

namespace embed_assets {

namespace {

// Module scripts are refused by the web view unless they carry a JavaScript type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
    {"html", "text/html"},        {"htm", "text/html"},         {"js", "text/javascript"},
    {"mjs", "text/javascript"},   {"css", "text/css"},          {"svg", "image/svg+xml"},
    {"png", "image/png"},         {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},         {"webp", "image/webp"},       {"ico", "image/vnd.microsoft.icon"},
    {"woff2", "font/woff2"},      {"woff", "font/woff"},        {"ttf", "font/ttf"},
    {"otf", "font/otf"},          {"json", "application/json"}, {"map", "application/json"},
    {"wasm", "application/wasm"}, {"txt", "text/plain"},
}};

}  // namespace

std::string_view mime_type_for(std::string_view path) {
    const auto slash = path.find_last_of('/');
    // Only the part after the last slash counts, so "/v1.2/readme" yields no extension rather than
    // "2/readme".
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // A name without a dot, or ending in one such as "notes.", gets the fallback type.
    if (dot == std::string_view::npos || dot + 1 == name.size()) {
        return "application/octet-stream";
    }
    std::string ext{name.substr(dot + 1)};
    // Only ASCII A–Z are folded, so "APP.JS" matches "js".
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // Linear scan of the table, comparing whole extensions; the first equal entry wins.
    for (const auto& [known, type] : kTypes) {
        if (known == ext) {
            return type;
        }
    }
    return "application/octet-stream";
}

}  // namespace embed_assets
