#pragma once

// The page's files as they ship inside the program: Brotli-compressed, decoded when served.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app_config {

struct EmbeddedAsset {
    std::string_view path;       // begins with "/", e.g. "/assets/index-x.js"
    std::string_view mime_type;  // what the web view is told the content is
    std::span<const std::uint8_t> brotli;
    std::size_t plain_size = 0;
};

// The asset table with the content-security hashes that go with it. The hashes are only used
// under a content-security policy, and the configuration sets none.
struct EmbeddedAssetSet {
    std::span<const EmbeddedAsset> files;                         // sorted by path
    std::vector<std::string> script_hashes;                       // "'sha256-<base64>'" of each plain script
    std::map<std::string, std::vector<std::string>> page_hashes;  // page path -> its own hashes

    // The entry for `path` (with its leading "/"), or nullptr.
    const EmbeddedAsset* find(std::string_view path) const;
};

// The page build's output, generated at build time by embed_assets.
EmbeddedAssetSet page_assets();

}  // namespace app_config
