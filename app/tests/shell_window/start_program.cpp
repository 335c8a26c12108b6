// Test-only program: the shell as the program runs it (the application, its window and the real
// page), over a stand-in core that prints the name of each command the page calls, one line each
// on standard output, and answers it. It touches no serial port.

#include <cstdio>
#include <string_view>

#include "config/app_config.hpp"
#include "shell/shell.hpp"

int main(int argc, char** argv) {
    using app_lib::ipc::CommandReply;
    using app_lib::ipc::JsonText;
    const auto context = app_config::build_app_context(app_config::page_assets());
    app_lib::shell::ShellHandlers handlers;
    handlers.invoke = [](std::string_view command, nlohmann::json, app_lib::ipc::ReplyFn reply) {
        std::printf("called %.*s\n", static_cast<int>(command.size()), command.data());
        std::fflush(stdout);
        if (command == "get_available_ports") {
            reply(CommandReply::success(JsonText::written([](qorv_hardware::json::Writer& w) { w.raw("[]"); })));
        } else {
            reply(CommandReply::success(JsonText::null()));
        }
    };
    const auto status = app_lib::shell::run(context, std::move(handlers), argc > 0 ? argv[0] : "");
    if (!status) {
        std::fprintf(stderr, "%s\n", status.error().c_str());
        return 101;
    }
    return *status;
}
