#pragma once

// How a poll hands a line to a model's reply parsers: in the model's order, the first parser
// that claims the line decides (its value becomes a message, its error the poll's result), and
// a line no parser claims becomes the model's Unrecognized message.

#include <expected>
#include <optional>
#include <string_view>
#include <type_traits>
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

    // A reply whose value becomes the message `Set` as it is.
    template <class Set, class Parser>
    void offer_as(Parser&& parser) {
        offer(std::forward<Parser>(parser), [](auto value) { return Message{Set{std::move(value)}}; });
    }

    // A device-wide setting reply, a row of the model's chain: the value is stored in `field`
    // (as the field's type) and becomes the message `Set`.
    template <class Set, class Parser, class Field>
    void offer_setting(Parser&& parser, Field& field) {
        offer(std::forward<Parser>(parser), [&field](auto value) {
            const Field stored{value};
            field = stored;
            return Message{Set{stored}};
        });
    }

    // A per-axis setting reply: the value is stored in the `member` of the axis the reply names,
    // and `wrap` (the model's axis message) makes the message of `Set`.
    template <class Set, class Parser, class Axes, class Member, class Wrap>
    void offer_axis_setting(Parser&& parser, Axes& axes, Member member, const Wrap& wrap) {
        offer(std::forward<Parser>(parser), [&axes, member, &wrap](auto reply) {
            auto& field = axes[reply.axis].*member;
            const std::remove_cvref_t<decltype(field)> stored{reply.value};
            field = stored;
            return wrap(reply.axis, Set{stored});
        });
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
