#pragma once

// A setting is a row of its model's table: the query connect sends for it, the parser of its
// reply, the settings member the value goes to, the letters and digit form its setter line goes
// out with, and the message a confirmation of it becomes. Connect's queries, the reply chain and
// the setter lines of a model are read from these rows; the lists the protocol states (queries,
// parser order, setter forms, dropped lines) are written out in the model's lines.hpp, and the
// checks below hold the rows to them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>

#include "protocol/common_setters.hpp"
#include "protocol/reply_chain.hpp"

namespace qorv_hardware::devices::model {

// Whether a row holds one device-wide setting or one setting of each axis (slot).
enum class RowScope : std::uint8_t { Device, Axis };

// A setting of `Scope`: for a device-wide one `query` is the whole query line ("e\n"), for a
// per-axis one the letters of "<letters> <axis + 1>" and the line end. `Confirms` is the message
// its reply becomes.
template <RowScope Scope, class Confirms, class Parser, class Field>
struct Setting {
    using Message = Confirms;
    std::string_view query;
    Parser parser;
    Field field;
    shared::SettingRow setter;
};

template <class Confirms, class Parser, class Field>
constexpr Setting<RowScope::Device, Confirms, Parser, Field> device_setting(std::string_view query, Parser parser,
                                                                            Field field, shared::SettingRow setter) {
    return {query, parser, field, setter};
}

template <class Confirms, class Parser, class Field>
constexpr Setting<RowScope::Axis, Confirms, Parser, Field> axis_setting(std::string_view letters, Parser parser,
                                                                        Field field, shared::SettingRow setter) {
    return {letters, parser, field, setter};
}

template <class Row>
inline constexpr bool is_axis_row = false;
template <class Confirms, class Parser, class Field>
inline constexpr bool is_axis_row<Setting<RowScope::Axis, Confirms, Parser, Field>> = true;

template <class Field>
struct field_value;
template <class Owner, class Value>
struct field_value<Value Owner::*> {
    using type = Value;
};

// The value a row's setter takes: the type of the settings member it goes to.
template <const auto& Row>
using RowValue = typename field_value<decltype(Row.field)>::type;

// Who changes a model's cached settings: its confirmations (the poll stores what a reply says),
// or its setters (the value is stored when it is queued; replies only become messages).
enum class CachePolicy : std::uint8_t { Confirmations, Setters };

// Offers the chain's line to the parser of one row.
template <CachePolicy Policy, class Chain, class Settings, class Row>
void offer_device_row(Chain& chain, const Row& row, Settings& settings) {
    if constexpr (Policy == CachePolicy::Confirmations) {
        chain.template offer_setting<typename Row::Message>(row.parser, settings.*(row.field));
    } else {
        chain.template offer_as<typename Row::Message>(row.parser);
    }
}

template <CachePolicy Policy, class Chain, class Axes, class Row>
void offer_axis_row(Chain& chain, const Row& row, Axes& axes) {
    if constexpr (Policy == CachePolicy::Confirmations) {
        chain.template offer_axis_setting<typename Row::Message>(row.parser, axes, row.field);
    } else {
        chain.template offer_axis_as<typename Row::Message>(row.parser);
    }
}

// Offers the chain's line to the parser of every row of `rows`, in table order (see ReplyChain).
template <CachePolicy Policy, class Chain, class Settings, class... Rows>
void offer_device_rows(Chain& chain, const std::tuple<Rows...>& rows, Settings& settings) {
    std::apply([&](const auto&... row) { (offer_device_row<Policy>(chain, row, settings), ...); }, rows);
}

// The same for per-axis rows; with the confirmations policy the value goes to the axis the
// reply names.
template <CachePolicy Policy, class Chain, class Axes, class... Rows>
void offer_axis_rows(Chain& chain, const std::tuple<Rows...>& rows, Axes& axes) {
    std::apply([&](const auto&... row) { (offer_axis_row<Policy>(chain, row, axes), ...); }, rows);
}

// The JSON tag of `Alternative`, one of the confirmations `Owner` (a message type) holds.
template <class Owner, class Alternative>
[[nodiscard]] consteval std::string_view message_tag() {
    return []<class... Alternatives>(std::type_identity<std::variant<Alternatives...>>) {
        std::size_t index = 0;
        (void)((std::is_same_v<Alternative, Alternatives> ? false : (++index, true)) && ...);
        return Owner::json_tags[index];
    }(std::type_identity<typename Owner::Value>{});
}

// Compile-time checks that a table of rows follows a list its protocol states, from entry
// `first` of the list on: the messages the rows' replies become, their queries (a per-axis row's
// query is its letters and `axis_end`, as "u n" + LF is "u" and " n\n"), their setter lines.
template <class Owner, class... Rows, std::size_t N>
[[nodiscard]] consteval bool rows_confirm(const std::tuple<Rows...>&, const std::array<std::string_view, N>& tags,
                                          std::size_t first = 0) {
    std::size_t i = first;
    const auto next_is = [&](std::string_view tag) {
        if (i >= N) return false;
        return tags[i++] == tag;
    };
    return (next_is(message_tag<Owner, typename Rows::Message>()) && ...);
}

template <class... Rows, std::size_t N>
[[nodiscard]] consteval bool rows_query(const std::tuple<Rows...>& rows, const std::array<std::string_view, N>& queries,
                                        std::string_view axis_end = {}, std::size_t first = 0) {
    std::size_t i = first;
    const auto next_asks = [&](std::string_view letters_or_line) {
        if (i >= N) return false;
        const std::string_view query = queries[i++];
        if (axis_end.empty()) return query == letters_or_line;
        return query.starts_with(letters_or_line) && query.substr(letters_or_line.size()) == axis_end;
    };
    return std::apply([&](const auto&... row) { return (next_asks(row.query) && ...); }, rows);
}

template <class... Rows, std::size_t N>
[[nodiscard]] consteval bool rows_set(const std::tuple<Rows...>& rows, const std::array<shared::SetterForm, N>& forms,
                                      std::size_t first = 0) {
    std::size_t i = first;
    const auto next_is = [&](const auto& setter) {
        if (i >= N) return false;
        return shared::is_form_of(forms[i++], setter);
    };
    return std::apply([&](const auto&... row) { return (next_is(row.setter) && ...); }, rows);
}

}  // namespace qorv_hardware::devices::model
