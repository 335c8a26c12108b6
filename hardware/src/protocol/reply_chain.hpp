#pragma once

// How a poll hands a line to a model's reply parsers: in the model's order, the first parser
// that claims the line decides (its value becomes a message, its error the poll's result); what
// a line no parser claims means is the poll's to say (see reading_or_reply).

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "link/errors.hpp"
#include "link/expected_chain.hpp"
#include "link/query.hpp"
#include "protocol/poll_step.hpp"

namespace qorv_hardware::devices::shared {

// The message of a per-axis change: the model's wrapper (Message::AxisMessage, or the Kesto V3's
// TransmitterMessage) holding the axis and the change.
template <class Message, class Wrapper = typename Message::AxisMessage, class Change>
[[nodiscard]] Message axis_message(std::size_t axis, Change change) {
    return Message{Wrapper{axis, decltype(Wrapper::message){std::move(change)}}};
}

// `AxisWrapper` is the message alternative that carries a per-axis change.
template <class Message, class AxisWrapper = typename Message::AxisMessage>
class ReplyChain {
public:
    using Result = PollResult<Message>;

    explicit ReplyChain(std::string_view line) : line_(line) {}

    // Tries one parser unless an earlier one decided; on a value `on_value` (which may update
    // the model's cache) makes the message.
    template <class Parser, class OnValue>
    void offer(Parser&& parser, OnValue&& on_value) {
        if (decided_) return;
        auto outcome = std::forward<Parser>(parser)(line_);
        if (outcome.is_not_this_reply()) return;
        if (outcome.has_error()) {
            decided_ = failure_of(std::move(outcome));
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

    // A per-axis reply whose value becomes the change `Set` of the axis it names.
    template <class Set, class Parser>
    void offer_axis_as(Parser&& parser) {
        offer(std::forward<Parser>(parser),
              [](auto reply) { return axis_message<Message, AxisWrapper>(reply.axis, Set{reply.value}); });
    }

    // A per-axis setting reply: the value is stored in the `member` of the axis the reply names
    // and becomes the change `Set` of that axis.
    template <class Set, class Parser, class Axes, class Member>
    void offer_axis_setting(Parser&& parser, Axes& axes, Member member) {
        offer(std::forward<Parser>(parser), [&axes, member](auto reply) {
            auto& field = axes[reply.axis].*member;
            const std::remove_cvref_t<decltype(field)> stored{reply.value};
            field = stored;
            return axis_message<Message, AxisWrapper>(reply.axis, Set{stored});
        });
    }

    // The outcome of the parser that claimed the line (its message, or its error), or nothing
    // when none did.
    [[nodiscard]] ClaimedReply<Message> claimed() && { return std::move(decided_); }

private:
    std::string_view line_;
    std::optional<Result> decided_;
};

}  // namespace qorv_hardware::devices::shared
