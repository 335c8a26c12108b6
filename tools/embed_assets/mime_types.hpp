#pragma once

#include <string_view>

namespace embed_assets {

// The content type a web view needs for a file, chosen by its extension (case-insensitive).
// Anything unknown is served as opaque bytes.
std::string_view mime_type_for(std::string_view path);

}  // namespace embed_assets
