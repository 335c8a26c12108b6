#pragma once

// The program's compiled-in configuration: identity, its one window, the page and what the page
// may call. Nothing here is read from a file or changed while the program runs.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded_assets.hpp"

namespace app_config {

struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier;
};

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;  // empty: none
    std::string build;        // empty: none

    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// "MAJOR.MINOR.PATCH[-pre][+build]" with numbers without leading zeros; nullopt otherwise.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string description;
    std::string package_name;
    std::vector<std::string> authors;
};

struct LogicalSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// Only what differs from the shell's defaults; everything else (resizable, decorated, visible,
// focused, no forced theme, ...) is the default behaviour of the shell's window.
struct WindowConfig {
    std::string label;
    std::string page;  // asset path relative to the program's own origin
    std::string title;
    LogicalSize initial_size;
    LogicalSize min_size;
    std::optional<LogicalSize> max_size;
    bool resizable = true;
    bool center = false;
};

struct BuildConfig {
    std::string frontend_dist;
    std::string dev_url;
    std::vector<std::string> bundle_icons;
};

struct AppConfig {
    Identity identity;
    std::vector<WindowConfig> windows;
    BuildConfig build;
    std::optional<std::string> content_security_policy;  // none is set
};

// One capability: which windows, from which origins, get which permission sets.
struct Capability {
    std::string identifier;
    std::string description;
    std::vector<std::string> windows;
    bool local_only = true;  // applies to the program's own pages, not remote addresses
    std::vector<std::string> permissions;
};

// The capabilities with the built-in shell commands ("plugin:<group>|<command>") they resolve to.
struct PagePermissions {
    std::vector<Capability> capabilities;
    std::vector<std::string> allowed_builtin_commands;  // sorted

    bool allows_builtin(std::string_view window_label, std::string_view command) const;
};

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rgba;  // rows from the top, 4 bytes a pixel
};

struct AppContext {
    AppConfig config;
    WindowIcon default_window_icon;
    PackageInfo package;
    EmbeddedAssetSet assets;
    PagePermissions permissions;

    const WindowConfig& main_window() const { return config.windows.front(); }
};

// The scheme and origin from which the page is served.
inline constexpr std::string_view kAssetScheme = "qorv";
inline constexpr std::string_view kAppOrigin = "qorv://localhost";

// The program's name, version and application id (also its desktop file's and icon's name).
Identity app_identity();
// One line on what the program is.
std::string_view app_description();

// The built-in commands of the default core permission set that this shell implements.
std::span<const std::string_view> core_default_commands();

// The 32 x 32 RGBA default window icon.
std::span<const std::uint8_t> default_window_icon_rgba();
// The same icon drawn `scale` times as large (32 * scale pixels a side, RGBA) for the icon theme.
std::vector<std::uint8_t> window_icon_rgba(int scale);

// Builds the context the shell runs with; the asset set is moved in.
AppContext build_app_context(EmbeddedAssetSet assets);

}  // namespace app_config
