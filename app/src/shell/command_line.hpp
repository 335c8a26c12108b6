#pragma once

// The program's command line, read with GLib's option parser, and the command that starts it on
// a virtual display. Toolkit-free: start-up includes this.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace app_lib::shell {

// What the command line asks for: the window (no arguments), or a text and the exit status 0.
enum class CommandLineAction : std::uint8_t { Run, Help, Version };

// Reads the arguments after the program's name: none, --help (-h) or --version, one at most.
// Anything else is refused with the lines to print.
std::expected<CommandLineAction, std::string> parse_command_line(std::span<const char* const> args);

// "xvfb-run -a" and `program` as the path it was started as (made absolute when it is a
// relative one), quoted for a POSIX shell where it needs it: a line that works as it stands,
// before the program is installed too.
std::string virtual_display_command(std::string_view program);

}  // namespace app_lib::shell
