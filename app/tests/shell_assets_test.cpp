// The embedded page: every file of the page build is in the program, decodes to the same bytes
// and is served with the type a web view needs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "config/embedded_assets.hpp"
#include "shell/asset_server.hpp"

namespace app_config {
// Table built from the fixture folder, used by every test below except the first.
EmbeddedAssetSet fixture_assets();
}

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored, so the comparison with the served body is exact; a file
// that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An independent map from extension to type, so a change in the server's table shows up as a
// mismatch; matching is case-sensitive, so ".HTML" would expect application/octet-stream.
std::string expected_mime(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    if (ext == ".html") return "text/html";
    if (ext == ".js") return "text/javascript";
    if (ext == ".css") return "text/css";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".woff2") return "font/woff2";
    return "application/octet-stream";
}

// Each embedded table against the folder it was made from.
void expect_table_matches_folder(const app_config::EmbeddedAssetSet& assets, const fs::path& folder) {
    // Each path is made relative to the folder, written with forward slashes and given a leading
    // slash, the form the table uses: folder/assets/app.js becomes "/assets/app.js".
    std::set<std::string> on_disk;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            on_disk.insert("/" + fs::relative(entry.path(), folder).generic_string());
        }
    }
    std::set<std::string> embedded;
    for (const auto& asset : assets.files) {
        embedded.insert(std::string(asset.path));
    }
    // Comparing sets reports extra and absent files in one failure; a path listed twice in the
    // table collapses to one entry here.
    EXPECT_EQ(embedded, on_disk);

    for (const auto& path : on_disk) {
        const auto served = app_lib::shell::serve_asset(assets, path);
        ASSERT_TRUE(served) << path << ": " << served.error().reason;
        // The leading slash is stripped first, because joining an absolute path with / would
        // replace the folder instead of appending to it.
        const std::string plain = read_file(folder / path.substr(1));
        EXPECT_EQ(served->body.size(), plain.size()) << path;
        // Sizes are compared on their own and equality is tested as a boolean, so a mismatch
        // reports lengths and the path rather than both bodies.
        EXPECT_TRUE(served->body == plain) << path << " differs from the built file";
        EXPECT_EQ(served->mime_type, expected_mime(path)) << path;
        // Stored compressed: a Brotli stream, not the plain bytes.
        const auto* asset = assets.find(path);
        ASSERT_NE(asset, nullptr);
        // A stored body longer than 64 bytes that equals the plain bytes means the file went in
        // uncompressed; the && order runs std::equal only when the sizes match, so it never reads
        // past plain.
        EXPECT_FALSE(plain.size() > 64 && asset->brotli.size() == plain.size() &&
                     std::equal(asset->brotli.begin(), asset->brotli.end(), plain.begin()))
            << path;
    }
}

TEST(ShellAssets, ThePageBuildIsEmbeddedByteForByte) {
    const auto assets = app_config::page_assets();
    // Without this an empty build folder would match an empty table and pass.
    ASSERT_FALSE(assets.files.empty());
    expect_table_matches_folder(assets, QORV_PAGE_DIST_DIR);
    EXPECT_NE(assets.find("/index.html"), nullptr);
}

TEST(ShellAssets, TheFixturePageIsEmbeddedByteForByte) {
    expect_table_matches_folder(app_config::fixture_assets(), QORV_FIXTURE_DIR);
}

TEST(ShellAssets, TheRootServesTheIndexAndUnknownPathsAreRefused) {
    const auto assets = app_config::fixture_assets();
    const auto root = app_lib::shell::serve_asset(assets, "/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->body, read_file(fs::path(QORV_FIXTURE_DIR) / "index.html"));
    // Lookups are exact: a folder, a path without its leading slash, a parent step, a trailing
    // slash and different letter case all miss and get 404.
    for (const std::string path : {"/missing.js", "/assets", "/assets/", "index.html", "/../index.html",
                                   "/assets/fixture.js/", "/ASSETS/fixture.js"}) {
        const auto served = app_lib::shell::serve_asset(assets, path);
        ASSERT_FALSE(served) << path;
        EXPECT_EQ(served.error().status, 404) << path;
    }
}

TEST(ShellAssets, BytesThatDoNotDecodeAreAnErrorNotAPage) {
    static constexpr std::uint8_t kGarbage[] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11};
    const auto good = app_config::fixture_assets();
    const auto* index = good.find("/index.html");
    ASSERT_NE(index, nullptr);
    const app_config::EmbeddedAsset table[] = {
        {"/bad.js", "text/javascript", kGarbage, 10},
        {"/long.html", "text/html", index->brotli, index->plain_size + 1},   // decodes to less than recorded
        {"/short.html", "text/html", index->brotli, index->plain_size - 1},  // decodes to more than recorded
    };
    app_config::EmbeddedAssetSet broken;
    broken.files = table;
    // Each broken entry must give 500, a server error, rather than a page or a 404, since its path
    // is in the table.
    for (const auto& asset : table) {
        const auto served = app_lib::shell::serve_asset(broken, asset.path);
        ASSERT_FALSE(served) << asset.path;
        EXPECT_EQ(served.error().status, 500) << asset.path;
    }
}

}  // namespace
