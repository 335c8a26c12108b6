#pragma once

// What a model is to the shared device object (model/device.hpp): a protocol record, a struct of
// types, constants and static functions. ProtocolRecord spells the contract out one member a
// line, so a record that lacks a member, or has it in another shape, is refused at the line that
// names it.

#include <concepts>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "link/errors.hpp"
#include "link/line_buffer.hpp"
#include "link/query.hpp"
#include "link/serial_port.hpp"
#include "models/model/messages.hpp"
#include "models/model/setting_rows.hpp"
#include "protocol/echo_rules.hpp"
#include "protocol/poll_step.hpp"

namespace qorv_hardware::devices::model {

// What a record's connect reads: the settings and the poll's own state.
template <class P>
struct Connected {
    typename P::Settings settings;
    typename P::State state;
};

// The record's types, constants and functions. `State` is what the poll keeps besides the
// settings; WAIT is the reply wait of connect's exchanges, its terminator also ending every
// setter line; AXIS_COUNT is the number of reading requests queued at connect; reading_end(settings)
// says where a reading ends besides a line end (ReadingEnd{} for a device whose readings end at
// the line end only). A record whose setters keep the cache (CachePolicy::Setters) also gives
// cached_axis(settings, axis): the axis's cached record, or null for an axis it keeps none for.
template <class P>
concept ProtocolRecord = requires {
    typename P::Settings;
    typename P::Message;
    typename P::State;
    { P::BANNER } -> std::convertible_to<std::string_view>;
    { P::LINE_ENDS } -> std::convertible_to<std::string_view>;
    { P::WAIT } -> std::convertible_to<ReplyWait>;
    { P::AXIS_COUNT } -> std::convertible_to<std::size_t>;
    { P::PACING } -> std::convertible_to<shared::PacingRule>;
    { P::READ_ERRORS } -> std::convertible_to<shared::ReadErrors>;
    { P::CACHE } -> std::convertible_to<CachePolicy>;
}
&&std::copyable<typename P::Settings>&& std::copyable<typename P::State>&& requires(
    SerialPort& port, LineBuffer& buffer, std::string_view line, const typename P::Settings& settings,
    typename P::Settings& cache, typename P::State& state, const typename P::State& kept_state) {
    { P::read_settings(port, buffer) } -> std::same_as<std::expected<Connected<P>, DeviceError>>;
    { P::status_query_allowed(kept_state) } -> std::same_as<bool>;
    { P::dropped_lines() } -> std::same_as<std::span<const shared::EchoForm>>;
    { P::strip_glued_echo(line) } -> std::same_as<std::string_view>;
    { P::reading_end(settings) } -> std::same_as<ReadingEnd>;
    { P::reading(line, settings) } -> std::same_as<std::optional<std::expected<typename P::Message, DeviceError>>>;
    { P::claimed_reply(line, cache, state) } -> std::same_as<shared::ClaimedReply<typename P::Message>>;
}
&&(P::CACHE != CachePolicy::Setters || requires(typename P::Settings & cache, std::size_t axis) {
    requires std::is_pointer_v<decltype(P::cached_axis(cache, axis))>;
});

// A record of a listed model, which the found-port record and the model list name it by.
template <class P>
concept ModelRecord = ProtocolRecord<P> && requires {
    { P::MODEL } -> std::convertible_to<messages::DeviceModel>;
};

}  // namespace qorv_hardware::devices::model
