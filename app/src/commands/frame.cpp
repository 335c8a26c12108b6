#include "commands/frame.hpp"

#include <atomic>

#include <fmt/format.h>

namespace app_lib::commands {

std::string internal_error_text(std::string_view command) {
    return fmt::format("command {} failed unexpectedly", command);
}

namespace detail {

struct ReplyOnce::Shared {
    std::atomic<bool> answered{false};
    ipc::ReplyFn reply;
};

ReplyOnce::ReplyOnce(ipc::ReplyFn reply) : shared_(std::make_shared<Shared>()) { shared_->reply = std::move(reply); }

void ReplyOnce::operator()(ipc::CommandReply answer) const noexcept {
    if (shared_->answered.exchange(true)) {
        return;
    }
    try {
        if (shared_->reply) {
            shared_->reply(std::move(answer));
        }
    } catch (...) {
        // The shell's delivery failed; nothing else can carry the answer.
    }
}

}  // namespace detail

}  // namespace app_lib::commands
