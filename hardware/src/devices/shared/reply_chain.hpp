#pragma once

// How a poll hands a line to a model's reply parsers: in the model's order, the first parser
// that claims the line decides (its value becomes a message, its error the poll's result), and
// a line no parser claims becomes the model's Unrecognized message.

#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "devices/errors.hpp"
#include "devices/query.hpp"

namespace qorv_hardware::devices::shared {

template <class Message>
class ReplyChain {
public:
    using Result = std::expected<std::optional<Message>, DeviceError>;

    explicit ReplyChain(std::string_view line) : line_(line) {}

    // Tries one parser unless an earlier one decided; on a value `on_value` (which may update
    // the model's cache) makes the message.
    template <class Parser, class OnValue>
    void offer(Parser&& parser, OnValue&& on_value) {
        if (decided_) return;
        auto outcome = std::forward<Parser>(parser)(line_);
        if (outcome.is_not_this_reply()) return;
        if (outcome.has_error()) {
            decided_ = std::unexpected(std::move(outcome).error());
            return;
        }
        decided_ = Result{std::forward<OnValue>(on_value)(std::move(outcome).value())};
    }

    // The decision, or the line as text in Message::Unrecognized (bytes that are not UTF-8 give
    // DeviceError::FromUtf8).
    [[nodiscard]] Result finish() && {
        if (decided_) return std::move(*decided_);
        auto text = utf8_text(line_);
        if (!text) return std::unexpected(std::move(text).error());
        return Message{typename Message::Unrecognized{std::move(*text)}};
    }

private:
    std::string_view line_;
    std::optional<Result> decided_;
};

}  // namespace qorv_hardware::devices::shared
