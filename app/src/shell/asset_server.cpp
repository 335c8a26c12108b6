/*
 * Finds the embedded asset for a request path and Brotli-decompresses it into a body of its
 * recorded plain size. An unknown path gives a 404 failure; a decoding fault or a length mismatch
 * gives a 500.
 */
#include "shell/asset_server.hpp"

#include <brotli/decode.h>

#include <cstdint>

namespace app_lib::shell {

std::expected<ServedAsset, AssetFailure> serve_asset(const app_config::EmbeddedAssetSet& assets,
                                                     std::string_view request_path) {
    // An empty path and "/" both serve "/index.html". Every other path is looked up unchanged.
    const std::string_view path = request_path.empty() || request_path == "/" ? "/index.html" : request_path;
    const app_config::EmbeddedAsset* asset = assets.find(path);
    if (asset == nullptr) {
        return std::unexpected(AssetFailure{404, "Not Found"});
    }
    // The body is sized to `plain_size` up front. `decoded` goes in as that capacity and comes
    // back as the number of bytes written.
    ServedAsset served{std::string(asset->mime_type), std::string(asset->plain_size, '\0')};
    std::size_t decoded = served.body.size();
    const auto result = BrotliDecoderDecompress(asset->brotli.size(), asset->brotli.data(), &decoded,
                                                reinterpret_cast<std::uint8_t*>(served.body.data()));
    // Output shorter than `plain_size` also counts as failure, so a body never ends in unfilled
    // zero bytes.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset->plain_size) {
        return std::unexpected(AssetFailure{500, "the embedded asset " + std::string(path) + " does not decode"});
    }
    return served;
}

}  // namespace app_lib::shell
