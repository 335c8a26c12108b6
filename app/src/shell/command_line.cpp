#include "shell/command_line.hpp"

#include <glib.h>

#include <optional>

namespace app_lib::shell {

namespace {

constexpr std::string_view kUsage = "usage: tarvexon-config [--help | --version]";

std::string refusal(std::string_view argument) {
    return "tarvexon-config: unknown argument '" + std::string(argument) + "'\n" + std::string(kUsage);
}

struct Parsed {
    std::optional<CommandLineAction> action;
    std::string second;  // an option after the first one, which the program does not take
};

// Both options end the program with a text, so a second one is refused like an unknown word.
gboolean take_option(const gchar* name, const gchar*, gpointer data, GError** error) {
    auto* parsed = static_cast<Parsed*>(data);
    const std::string_view option(name);
    if (parsed->action) {
        parsed->second = option;
        g_set_error_literal(error, G_OPTION_ERROR, G_OPTION_ERROR_FAILED, name);
        return FALSE;
    }
    parsed->action = option == "--version" ? CommandLineAction::Version : CommandLineAction::Help;
    return TRUE;
}

bool plain_shell_word(std::string_view word) {
    if (word.empty()) {
        return false;
    }
    for (const char c : word) {
        const bool plain = g_ascii_isalnum(c) || std::string_view("_./-+=:,@%").find(c) != std::string_view::npos;
        if (!plain) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::expected<CommandLineAction, std::string> parse_command_line(std::span<const char* const> args) {
    Parsed parsed;
    // GLib's own --help would print its generated text: the program prints its own.
    static const GOptionEntry kEntries[] = {
        {"help", 'h', G_OPTION_FLAG_NO_ARG, G_OPTION_ARG_CALLBACK, reinterpret_cast<gpointer>(take_option), nullptr,
         nullptr},
        {"version", 0, G_OPTION_FLAG_NO_ARG, G_OPTION_ARG_CALLBACK, reinterpret_cast<gpointer>(take_option), nullptr,
         nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},  // G_OPTION_ENTRY_NULL is C only
    };
    g_autoptr(GOptionContext) context = g_option_context_new(nullptr);
    g_option_context_set_help_enabled(context, FALSE);
    // Unknown words stay in the vector, so the refusal names the word as it was given.
    g_option_context_set_ignore_unknown_options(context, TRUE);
    GOptionGroup* group = g_option_group_new("tarvexon-config", "", "", &parsed, nullptr);
    g_option_group_add_entries(group, kEntries);
    g_option_context_set_main_group(context, group);  // the context owns the group

    // The parser takes a vector with the program's name first and removes what it has read.
    g_auto(GStrv) words = nullptr;
    words = g_new0(gchar*, args.size() + 2);
    words[0] = g_strdup("tarvexon-config");
    for (std::size_t i = 0; i < args.size(); ++i) {
        words[i + 1] = g_strdup(args[i] != nullptr ? args[i] : "");
    }
    g_autoptr(GError) error = nullptr;
    if (g_option_context_parse_strv(context, &words, &error) == FALSE) {
        if (!parsed.second.empty()) {
            return std::unexpected(refusal(parsed.second));
        }
        return std::unexpected("tarvexon-config: " + std::string(error->message) + "\n" + std::string(kUsage));
    }
    if (words[0] != nullptr && words[1] != nullptr) {
        return std::unexpected(refusal(words[1]));
    }
    return parsed.action.value_or(CommandLineAction::Run);
}

std::string virtual_display_command(std::string_view program) {
    std::string word(program.empty() ? std::string_view("tarvexon-config") : program);
    // A name without a slash was found on PATH and is found there again; a relative path holds
    // only in the directory the program was started in.
    if (word.find('/') != std::string::npos && !g_path_is_absolute(word.c_str())) {
        g_autofree gchar* absolute = g_canonicalize_filename(word.c_str(), nullptr);
        word = absolute;
    }
    if (!plain_shell_word(word)) {
        g_autofree gchar* quoted = g_shell_quote(word.c_str());
        word = quoted;
    }
    return "xvfb-run -a " + word;
}

}  // namespace app_lib::shell
