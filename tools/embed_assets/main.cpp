// embed_assets <input-dir> <output.cpp> <function>
//
// Reads every regular file below <input-dir>, compresses it with Brotli and writes a C++ source
// that defines `app_config::EmbeddedAssetSet app_config::<function>()`: one entry per file, keyed
// by its path below the folder with a leading "/", sorted by path, with its content type, its
// compressed bytes and its plain size. The output is rewritten only when the inputs changed.

#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "mime_types.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFormatVersion = "embed_assets 2";

struct InputFile {
    std::string key;  // "/assets/x.js"
    std::string content;
};

std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return data;
}

std::string sha256_hex(const std::vector<InputFile>& files, std::string_view function) {
    g_autoptr(GChecksum) sum = g_checksum_new(G_CHECKSUM_SHA256);
    auto feed = [sum](std::string_view bytes) {
        const std::string size = std::to_string(bytes.size()) + ":";
        g_checksum_update(sum, reinterpret_cast<const guchar*>(size.data()), static_cast<gssize>(size.size()));
        g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
    };
    feed(kFormatVersion);
    feed(function);
    for (const auto& file : files) {
        feed(file.key);
        feed(file.content);
    }
    return g_checksum_get_string(sum);
}

std::optional<std::string> brotli(std::string_view plain) {
    std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
    size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                               reinterpret_cast<const uint8_t*>(plain.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

// A C++ string literal; octal escapes cannot run into a following digit the way hex ones do.
std::string cpp_string(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '?' || c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

bool valid_identifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    return std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: embed_assets <input-dir> <output.cpp> <function>\n");
        return 2;
    }
    const fs::path input_dir = argv[1];
    const fs::path output = argv[2];
    const std::string function = argv[3];
    if (!valid_identifier(function)) {
        std::fprintf(stderr, "embed_assets: '%s' is not a C++ identifier\n", function.c_str());
        return 2;
    }

    std::error_code ec;
    if (!fs::is_directory(input_dir, ec)) {
        std::fprintf(stderr, "embed_assets: input folder %s does not exist\n", input_dir.c_str());
        return 1;
    }

    std::vector<InputFile> files;
    for (auto it = fs::recursive_directory_iterator(input_dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) {
            continue;
        }
        auto content = read_file(it->path());
        if (!content) {
            std::fprintf(stderr, "embed_assets: cannot read %s\n", it->path().c_str());
            return 1;
        }
        files.push_back({"/" + fs::relative(it->path(), input_dir).generic_string(), std::move(*content)});
    }
    if (ec) {
        std::fprintf(stderr, "embed_assets: cannot list %s: %s\n", input_dir.c_str(), ec.message().c_str());
        return 1;
    }
    std::ranges::sort(files, {}, &InputFile::key);

    const std::string fingerprint_line = "// fingerprint " + sha256_hex(files, function);
    if (auto existing = read_file(output)) {
        std::istringstream lines(*existing);
        std::string first, second;
        std::getline(lines, first);
        std::getline(lines, second);
        if (second == fingerprint_line) {
            return 0;  // unchanged: keep the file's time stamp so nothing rebuilds
        }
    }

    std::ostringstream out;
    out << "// Generated by embed_assets from the page build; do not edit.\n"
        << fingerprint_line << "\n"
        << "#include <cstdint>\n#include <span>\n\n#include \"config/embedded_assets.hpp\"\n\nnamespace {\n\n";

    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto packed = brotli(files[i].content);
        if (!packed) {
            std::fprintf(stderr, "embed_assets: cannot compress %s\n", files[i].key.c_str());
            return 1;
        }
        out << "constexpr std::uint8_t asset_" << i << "[] = {";
        for (std::size_t b = 0; b < packed->size(); ++b) {
            out << (b % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(static_cast<unsigned char>((*packed)[b]))
                << ',';
        }
        out << "\n};\n\n";
    }

    if (files.empty()) {
        out << "constexpr std::span<const app_config::EmbeddedAsset> asset_table{};\n\n";
    } else {
        out << "constexpr app_config::EmbeddedAsset asset_table[] = {\n";
        for (std::size_t i = 0; i < files.size(); ++i) {
            out << "    {" << cpp_string(files[i].key) << ", " << cpp_string(embed_assets::mime_type_for(files[i].key))
                << ", asset_" << i << ", " << files[i].content.size() << "u},\n";
        }
        out << "};\n\n";
    }
    out << "}  // namespace\n\nnamespace app_config {\n\n"
        << "EmbeddedAssetSet " << function << "() {\n"
        << "    EmbeddedAssetSet set;\n"
        << "    set.files = asset_table;\n"
        << "    return set;\n}\n\n}  // namespace app_config\n";

    const fs::path temp = output.string() + ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush()) {
            std::fprintf(stderr, "embed_assets: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    fs::rename(temp, output, ec);
    if (ec) {
        std::fprintf(stderr, "embed_assets: cannot write %s: %s\n", output.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
