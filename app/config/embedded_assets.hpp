#pragma once

// The page's files as they ship inside the program: Brotli-compressed, decoded when served.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace app_config {

struct EmbeddedAsset {
    std::string_view path;       // begins with "/", e.g. "/assets/index-x.js"
    std::string_view mime_type;  // what the web view is told the content is
    std::span<const std::uint8_t> brotli;
    std::size_t plain_size = 0;
};

// One generated table of the page files, and the look-up into it.
struct EmbeddedAssetSet {
    std::span<const EmbeddedAsset> files;  // sorted by path

    // The entry for `path` (with its leading "/"), or nullptr.
    const EmbeddedAsset* find(std::string_view path) const;
};

// The page build's output, generated at build time by embed_assets.
EmbeddedAssetSet page_assets();

}  // namespace app_config
