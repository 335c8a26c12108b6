/*
 * Formats the reply text for a call that ended in an exception.
 */
#include "commands/frame.hpp"

#include <fmt/format.h>

namespace app_lib::commands {

std::string internal_error_text(std::string_view command) {
    return fmt::format("command {} failed unexpectedly", command);
}

}  // namespace app_lib::commands
