#pragma once

// Records: a value type lists its fields once, in one table that both its JSON writer and its
// type description (type_description.hpp) read, so the two cannot drift apart.
//
//   struct KestoV4AxisStatus {
//       std::uint8_t ok_byte = 0;
//       std::uint8_t low_battery_byte = 0;
//       static constexpr auto json_fields() {
//           return std::tuple{json::member("okByte", &KestoV4AxisStatus::ok_byte),
//                             json::member("lowBatteryByte", &KestoV4AxisStatus::low_battery_byte)};
//       }
//   };
//   json::write_value(w, status);                 // {"okByte":1,"lowBatteryByte":0}
//
// The other two forms:
//   - a newtype names its one member: `static constexpr auto json_inner() { return &T::value; }`,
//     and is written as that bare value;
//   - a tagged record holds `value`, a std::variant of records, and names one tag per
//     alternative in `static constexpr std::array<std::string_view, N> json_tags`; it is written
//     as "type" with the tag, then the alternative's fields.
//
// A member whose value is not written as its type says (positions, held in metres and written
// in millimetres) names its own writer: `json::member("position", &T::position, write_position_value)`.
// A member whose type description is a list shape that a type builds for itself (and that other
// records share) names that builder: `json::described_member("keyboardDelimiters",
// &T::keyboard_delimiters, &T::keyboard_delimiters_type)`, and may name its writer after it.
// A writer that takes the key as well, `void(Writer&, std::string_view key, const M&)`, writes
// the whole `"key":value` field itself (`json::member("perAxisSettings", &T::per_axis_settings,
// write_dravik_v3_per_axis_settings_field)`); any other writer writes the value behind the key.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/enum_family.hpp"
#include "json/writer.hpp"

namespace qorv_hardware::json {

struct InlineType;
class TypeCollection;
// Builds the description of one field's type (type_description.hpp).
using DescribeField = InlineType (*)(TypeCollection&);

template <class T, class M, class Write = std::nullptr_t, class Describe = std::nullptr_t>
struct Member {
    using value_type = M;

    std::string_view key;
    M T::*pointer;
    Write write{};
    Describe describe{};
};

template <class T, class M>
constexpr Member<T, M> member(std::string_view key, M T::*pointer) {
    return {key, pointer};
}

template <class T, class M, class Write>
constexpr Member<T, M, Write> member(std::string_view key, M T::*pointer, Write write) {
    return {key, pointer, write};
}

template <class T, class M>
constexpr Member<T, M, std::nullptr_t, DescribeField> described_member(std::string_view key, M T::*pointer,
                                                                       DescribeField describe) {
    return {key, pointer, nullptr, describe};
}

template <class T, class M, class Write>
constexpr Member<T, M, Write, DescribeField> described_member(std::string_view key, M T::*pointer,
                                                              DescribeField describe, Write write) {
    return {key, pointer, write, describe};
}

template <class T>
concept Record = requires {
    std::tuple_size<decltype(T::json_fields())>::value;
};

template <class T>
concept Newtype = requires {
    T::json_inner();
};

template <class T>
concept TaggedRecord = requires(const T& record) {
    T::json_tags.size();
    record.value.index();
}
&&(T::json_tags.size() == std::variant_size_v<decltype(T::value)>);

// The key a tagged record writes its tag under.
inline constexpr std::string_view TAG_KEY = "type";

// Calls `visit(member)` for each entry of T's table, in order.
template <Record T, class Visit>
constexpr void for_each_member(Visit&& visit) {
    std::apply([&](const auto&... members) { (visit(members), ...); }, T::json_fields());
}

// The key of the member of T that `pointer` points to; empty when T's table does not list it.
template <Record T, class M>
constexpr std::string_view member_key(M T::*pointer) {
    std::string_view key;
    for_each_member<T>([&](const auto& m) {
        if constexpr (std::is_same_v<decltype(m.pointer), M T::*>) {
            if (m.pointer == pointer) key = m.key;
        }
    });
    return key;
}

// A JSON key given as a template argument, e.g. the `"units_reported"` of a OneFieldMessage.
template <std::size_t N>
struct FieldKey {
    char text[N]{};

    // Implicit, so that a string literal can stand as the argument.
    constexpr FieldKey(const char (&key)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = key[i];
    }

    constexpr std::string_view view() const { return {text, N - 1}; }
};

// A message that carries one value under one key: `using EchoSet = OneFieldMessage<"echo_mode",
// KestoV3EchoMode>;` is written as {"echo_mode":...} (inside a tagged record, after its tag).
template <FieldKey Key, class T>
struct OneFieldMessage {
    T value{};

    static constexpr auto json_fields() { return std::tuple{member(Key.view(), &OneFieldMessage::value)}; }

    friend bool operator==(const OneFieldMessage&, const OneFieldMessage&) = default;
};

// ---- Writing -------------------------------------------------------------------------------

template <class T>
void write_value(Writer& w, const T& value);

// The record's fields as `"key":value` pairs, into an object that is already open.
template <Record T>
void write_members(Writer& w, const T& record) {
    for_each_member<T>([&](const auto& m) {
        const auto& value = record.*(m.pointer);
        if constexpr (std::is_null_pointer_v<decltype(m.write)>) {
            w.key(m.key);
            write_value(w, value);
        } else if constexpr (std::is_invocable_v<decltype(m.write), Writer&, std::string_view, decltype(value)>) {
            m.write(w, m.key, value);
        } else {
            w.key(m.key);
            m.write(w, value);
        }
    });
}

// "type" with the tag, then the alternative's fields, into an object that is already open.
template <TaggedRecord T>
void write_tagged_members(Writer& w, const T& record) {
    w.key(TAG_KEY);
    w.string(T::json_tags[record.value.index()]);
    std::visit([&](const auto& alternative) { write_members(w, alternative); }, record.value);
}

namespace detail {
template <class T>
struct is_std_array : std::false_type {};
template <class T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_std_optional : std::false_type {};
template <class T>
struct is_std_optional<std::optional<T>> : std::true_type {};
}  // namespace detail

// Any value a record may hold, as JSON.
template <class T>
void write_value(Writer& w, const T& value) {
    if constexpr (Record<T>) {
        w.begin_object();
        write_members(w, value);
        w.end_object();
    } else if constexpr (TaggedRecord<T>) {
        w.begin_object();
        write_tagged_members(w, value);
        w.end_object();
    } else if constexpr (Newtype<T>) {
        write_value(w, value.*(T::json_inner()));
    } else if constexpr (FamilyEnum<T>) {
        write_enum_value(w, value);
    } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::size_t>) {
        w.unsigned_integer(value);
    } else if constexpr (std::is_same_v<T, double>) {
        w.floating(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        w.string(value);
    } else if constexpr (detail::is_std_array<T>::value) {
        w.begin_array();
        for (const auto& element : value) write_value(w, element);
        w.end_array();
    } else if constexpr (detail::is_std_optional<T>::value) {
        if (value) {
            write_value(w, *value);
        } else {
            w.null();
        }
    } else {
        static_assert(sizeof(T) == 0, "no JSON form for this value type");
    }
}

// `"key":value`
template <class T>
void write_field(Writer& w, std::string_view key, const T& value) {
    w.key(key);
    write_value(w, value);
}

}  // namespace qorv_hardware::json
