/*
 * Assembles the program's fixed configuration from the generated identity constants and literals,
 * with the version parser and the page command check it relies on. build_app_context fills one
 * AppContext: the main window, build paths, the drawn 32 x 32 icon, package data with a parsed
 * version, the embedded asset table and the permissions. parse_semantic_version strips build and
 * pre-release text before parse_number reads the three numbers. allows_builtin binary-searches
 * allowed_builtin_commands, so build_app_context sorts that list after filling it.
 */
#include "config/app_config.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "app_identity.hpp"

namespace app_config {

namespace {

// Name, description, version and application id are written once, in the top CMakeLists.txt
// (app_identity.hpp is generated from it); the desktop file, the metainfo and the icon are named
// from the same values.
using generated::kDescription;
using generated::kIdentifier;
using generated::kProductName;
using generated::kVersion;

// The built-in commands this shell answers itself; each is part of the default core set.
constexpr std::array<std::string_view, 3> kCoreDefault{
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|version",
};

// Accepts only decimal digits with no leading zero: "0" and "17" parse, while "017", "", "+1" and
// "1x" give nullopt, as does anything above 2^64-1, which from_chars reports as out of range.
std::optional<std::uint64_t> parse_number(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// True when the text is one or more dot-separated parts, each non-empty and made only of ASCII
// letters, digits and '-': "rc.1" passes, but "rc..1", ".rc", "rc." and "" fail.
bool valid_identifiers(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        const auto part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty() || !std::ranges::all_of(part, [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
            })) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

}  // namespace

// The '+' is split off before the '-' so that a hyphen inside build text is not read as a
// pre-release: "1.2.3-rc.1+b-7" gives build "b-7", pre_release "rc.1", then 1, 2 and 3.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion version;
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        version.build = std::string(text.substr(plus + 1));
        if (!valid_identifiers(version.build)) {
            return std::nullopt;
        }
        text = text.substr(0, plus);
    }
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        version.pre_release = std::string(text.substr(dash + 1));
        if (!valid_identifiers(version.pre_release)) {
            return std::nullopt;
        }
        text = text.substr(0, dash);
    }
    const auto first = text.find('.');
    const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto major = parse_number(text.substr(0, first));
    const auto minor = parse_number(text.substr(first + 1, second - first - 1));
    const auto patch = parse_number(text.substr(second + 1));
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

// The window test and the command test are separate: any capability naming the window is enough,
// and the command is then looked up in the single sorted list by binary search.
bool PagePermissions::allows_builtin(std::string_view window_label, std::string_view command) const {
    const bool window_granted = std::ranges::any_of(capabilities, [&](const Capability& capability) {
        return std::ranges::find(capability.windows, window_label) != capability.windows.end();
    });
    return window_granted && std::ranges::binary_search(allowed_builtin_commands, command);
}

std::span<const std::string_view> core_default_commands() { return kCoreDefault; }

Identity app_identity() { return {std::string(kProductName), std::string(kVersion), std::string(kIdentifier)}; }

std::string_view app_description() { return kDescription; }

AppContext build_app_context(EmbeddedAssetSet assets) {
    AppContext context;

    context.config.identity = app_identity();
    // main_window() returns windows.front(), so this entry must stay first; its label "main" is
    // the one the capability below names.
    context.config.windows.push_back(WindowConfig{
        .label = "main",
        .page = "index.html",
        .title = "Tarvexon Device Configuration",
        .initial_size = {800, 600},
        .min_size = {512, 400},
        .max_size = std::nullopt,
        .resizable = true,
        .center = false,
    });
    context.config.build = {
        "../dist",
        "http://localhost:1420",
        {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"},
    };

    // The pixels are a span over the static icon table, so the context holds no copy of them.
    context.default_window_icon = {32, 32, default_window_icon_rgba()};

    // The version text is a constant that always parses; a zero version would show a broken build.
    context.package = {
        .name = std::string(kProductName),
        .version = parse_semantic_version(kVersion).value_or(SemanticVersion{}),
        .description = std::string(kDescription),
        .package_name = "qorv-configurator",
        .authors = {"Qorv"},
    };

    context.assets = assets;

    context.permissions.capabilities.push_back(Capability{
        .identifier = "main-window",
        .description = "What the page of the main window may call",
        .windows = {"main"},
        .local_only = true,
        .permissions = {"core:default"},
    });
    for (const auto command : kCoreDefault) {
        context.permissions.allowed_builtin_commands.emplace_back(command);
    }
    // allows_builtin's binary_search is only correct on this sorted order.
    std::ranges::sort(context.permissions.allowed_builtin_commands);
    return context;
}

}  // namespace app_config
