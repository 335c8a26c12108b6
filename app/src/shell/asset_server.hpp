#pragma once

// Looks up and decodes the embedded page assets for the web view; free of any toolkit.

#include <expected>
#include <string>
#include <string_view>

#include "config/embedded_assets.hpp"

namespace app_lib::shell {

struct ServedAsset {
    std::string mime_type;
    std::string body;
};

struct AssetFailure {
    int status = 404;  // 404: no such asset; 500: the stored bytes do not decode
    std::string reason;
};

// The plain content for the request path of an asset-scheme URI ("/" means the index page).
std::expected<ServedAsset, AssetFailure> serve_asset(const app_config::EmbeddedAssetSet& assets,
                                                     std::string_view request_path);

}  // namespace app_lib::shell
