/*
 * Looks up a page file by exact path with a binary search over the path-sorted table.
 */
#include "config/embedded_assets.hpp"

#include <algorithm>

namespace app_config {

const EmbeddedAsset* EmbeddedAssetSet::find(std::string_view path) const {
    const auto it = std::ranges::lower_bound(files, path, {}, &EmbeddedAsset::path);
    if (it == files.end() || it->path != path) {
        return nullptr;
    }
    return &*it;
}

}  // namespace app_config
