#pragma once

// A setting is a row of its model's table: the query connect sends for it, the parser of its
// reply, the settings member the value goes to, the letters and digit form its setter line goes
// out with, and the message a confirmation of it becomes. Connect's queries, the reply chain, the
// setter lines and the echo list of a model are all read from these rows.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "protocol/common_setters.hpp"
#include "protocol/echo_rules.hpp"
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

// A model's list of dropped lines, built from its tables: each row's query echo (a device-wide
// query as it goes out, a per-axis one as its letters and a blank) and its setter echo (letters
// and a blank), then whatever else the model lists.
class EchoList {
public:
    EchoList& add(std::string form, char low = '1', char high = '8') {
        texts_.push_back(std::move(form));
        forms_.push_back(shared::EchoForm{texts_.back(), low, high});
        return *this;
    }

    template <class... Rows>
    EchoList& device_rows(const std::tuple<Rows...>& rows) {
        std::apply([this](const auto&... row) { (add(std::string(row.query)), ...); }, rows);
        return setters(rows);
    }

    template <class... Rows>
    EchoList& axis_rows(const std::tuple<Rows...>& rows) {
        std::apply([this](const auto&... row) { (add(std::string(row.query) + ' '), ...); }, rows);
        return setters(rows);
    }

    [[nodiscard]] std::span<const shared::EchoForm> forms() const { return forms_; }

private:
    template <class... Rows>
    EchoList& setters(const std::tuple<Rows...>& rows) {
        std::apply([this](const auto&... row) { (add(std::string(row.setter.letters) + ' '), ...); }, rows);
        return *this;
    }

    std::deque<std::string> texts_;  // stays put while forms_ points into it
    std::vector<shared::EchoForm> forms_;
};

}  // namespace qorv_hardware::devices::model
