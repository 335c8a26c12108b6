#pragma once

// Enumeration families: enumerations of different models with the same members share one table
// of names and one mechanism for writing, reading and the debug form.
//
// A model enumeration joins a family next to its declaration, with one hook (found by
// argument-dependent lookup, so it stays in the enumeration's own namespace) that gives its
// family, its final member and the name of its type description (type_description.hpp):
//
//   enum class KestoV4SerialEchoMode : std::uint8_t { Enabled, Disabled };
//   constexpr json::EnumType<KestoV4SerialEchoMode> qorv_enum_type(KestoV4SerialEchoMode) {
//       return {json::two_state_switch, KestoV4SerialEchoMode::Disabled, {"KestoV4SerialEchoMode", MODULE_PATH}};
//   }
//
// Its members must be declared in the family's index order, and the final one must close the
// family's table (checked where the family is attached). An enumeration without a description
// joins with `constexpr const json::EnumFamily& qorv_enum_family(E) { return json::two_state_switch; }`.
// It then has:
//
//   json::write_enum_field(w, "serialEcho", mode);        // "serialEcho":"enabled"
//   json::from_command_arg<KestoV4SerialEchoMode>(args, "kesto_v4_set_serial_echo", "mode");
//   json::enumerator_name(mode);                          // "Enabled" (the debug form)
//   fmt::format("{}", mode);                              // "Enabled"
//   json::enum_from_index<KestoV4SerialEchoMode>(1);      // Disabled
//
// and the family's named entries below (write_enabled_disabled_field and so on) accept it.
// A type description built with string_enum_shape (type_description.hpp) uses the same table.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json_fwd.hpp>

#include "json/command_arg.hpp"
#include "json/type_meta.hpp"
#include "json/writer.hpp"

namespace qorv_hardware::json {

struct EnumMember {
    std::string_view json_name;        // camelCase, as in JSON and type descriptions
    std::string_view enumerator_name;  // PascalCase, the debug form
};

struct EnumFamily {
    std::string_view label;
    std::span<const EnumMember> members;

    constexpr std::size_t size() const { return members.size(); }
};

namespace family_tables {
inline constexpr EnumMember two_state_switch[] = {{"enabled", "Enabled"}, {"disabled", "Disabled"}};
inline constexpr EnumMember scale_direction[] = {{"default", "Default"}, {"reversed", "Reversed"}};
inline constexpr EnumMember serial_delimiter[] = {{"tab", "Tab"}, {"space", "Space"}, {"comma", "Comma"}};
// The output modes of four are the first four of five.
inline constexpr EnumMember output_mode_of_five[] = {
    {"position", "Position"},
    {"positionUnits", "PositionUnits"},
    {"positionTx", "PositionTx"},
    {"positionUnitsTx", "PositionUnitsTx"},
    {"positionUnitsTxSignal", "PositionUnitsTxSignal"},
};
inline constexpr EnumMember terminator[] = {
    {"crLf", "CrLf"},         {"cr", "Cr"}, {"lfCr", "LfCr"}, {"crCr", "CrCr"}, {"semicolon", "Semicolon"},
    {"asterisk", "Asterisk"},
};
inline constexpr EnumMember display_resolution[] = {
    {"dp0", "Dp0"}, {"dp1", "Dp1"}, {"dp2", "Dp2"}, {"dp3", "Dp3"}, {"dp4", "Dp4"},
};
inline constexpr EnumMember units_of_two[] = {{"mm", "MM"}, {"inches", "Inches"}};
inline constexpr EnumMember units_of_three[] = {{"mm", "MM"}, {"inches", "Inches"}, {"droDefined", "DroDefined"}};
inline constexpr EnumMember encoder_sensitivity[] = {
    {"sense0", "Sense0"},
    {"sense1", "Sense1"},
    {"sense2", "Sense2"},
    {"sense3", "Sense3"},
};
inline constexpr EnumMember keyboard_delimiter[] = {
    {"none", "None"},
    {"tab", "Tab"},
    {"space", "Space"},
    {"comma", "Comma"},
    {"arrowRight", "ArrowRight"},
    {"arrowLeft", "ArrowLeft"},
    {"arrowUp", "ArrowUp"},
    {"arrowDown", "ArrowDown"},
    {"enter", "Enter"},
};
inline constexpr EnumMember output_ports[] = {
    {"serialAndKeyboard", "SerialAndKeyboard"},
    {"serialOnly", "SerialOnly"},
    {"keyboardOnly", "KeyboardOnly"},
};
}  // namespace family_tables

inline constexpr EnumFamily two_state_switch{"two-state switch", family_tables::two_state_switch};
inline constexpr EnumFamily scale_direction{"scale direction", family_tables::scale_direction};
inline constexpr EnumFamily serial_delimiter{"serial delimiter", family_tables::serial_delimiter};
inline constexpr EnumFamily output_mode_of_four{"output mode of four",
                                                std::span(family_tables::output_mode_of_five).first<4>()};
inline constexpr EnumFamily output_mode_of_five{"output mode of five", family_tables::output_mode_of_five};
inline constexpr EnumFamily terminator{"terminator", family_tables::terminator};
inline constexpr EnumFamily display_resolution{"display resolution", family_tables::display_resolution};
inline constexpr EnumFamily units_of_two{"units of two", family_tables::units_of_two};
inline constexpr EnumFamily units_of_three{"units of three", family_tables::units_of_three};
inline constexpr EnumFamily encoder_sensitivity{"encoder sensitivity", family_tables::encoder_sensitivity};
inline constexpr EnumFamily keyboard_delimiter{"keyboard delimiter", family_tables::keyboard_delimiter};
inline constexpr EnumFamily output_ports{"output ports", family_tables::output_ports};

// ---- The one mechanism, by member index ----------------------------------------------------

struct ReadOptions {
    // Inside a DevicePort, {"b9600": {}} counts as {"b9600": null}.
    bool empty_object_is_unit = false;
};

// The index of the member whose JSON name is exactly `name`, or the unknown-variant failure.
std::expected<std::size_t, std::string> family_index_of(const EnumFamily& family, std::string_view name);
// The string half: same as family_index_of.
std::expected<std::size_t, std::string> read_family_name(const EnumFamily& family, std::string_view text);
// The one-key-object half; `object` must be a JSON object. Checks, in order: exactly one key,
// the key is a member name, its value is null.
std::expected<std::size_t, std::string> read_family_map(const EnumFamily& family, const nlohmann::json& object,
                                                        ReadOptions options = {});
// A string or a one-key object; any other kind fails with "expected string or map".
std::expected<std::size_t, std::string> read_family_value(const EnumFamily& family, const nlohmann::json& value,
                                                          ReadOptions options = {});
// "`enabled` or `disabled`", "one of `tab`, `space`, `comma`"
std::string family_expected_names(const EnumFamily& family);

// ---- Membership hook -----------------------------------------------------------------------

// What a described enumeration states once, beside its declaration: its family, its final
// member and its type description's name.
template <class E>
struct EnumType {
    const EnumFamily& family;
    E last;
    TypeMeta meta;
};

namespace detail {
void qorv_enum_family() = delete;  // only the enumeration's own hook is ever found
void qorv_enum_type() = delete;
template <class E>
concept HasFamilyHook = std::is_enum_v<E> && requires(E e) {
    { qorv_enum_family(e) } -> std::same_as<const EnumFamily&>;
};
template <class E>
concept HasEnumTypeHook = std::is_enum_v<E> && requires(E e) {
    { qorv_enum_type(e) } -> std::same_as<EnumType<E>>;
};
}  // namespace detail

// May also be specialised directly (inside namespace qorv_hardware::json) with a member
// `static constexpr const EnumFamily& family`.
template <class E>
struct enum_family_of {};

template <detail::HasFamilyHook E>
struct enum_family_of<E> {
    static constexpr const EnumFamily& family = qorv_enum_family(E{});
};

template <detail::HasEnumTypeHook E>
struct enum_family_of<E> {
    static constexpr const EnumFamily& family = qorv_enum_type(E{}).family;
    // Every index the family's table gives must be a member of E.
    static_assert(static_cast<std::size_t>(std::to_underlying(qorv_enum_type(E{}).last)) + 1 == family.size(),
                  "an enumeration's members must be the whole of its family's table");
};

template <class E>
concept FamilyEnum = std::is_enum_v<E> && sizeof(E) == 1 && requires {
    { enum_family_of<E>::family } -> std::convertible_to<const EnumFamily&>;
};

// E is an enumeration of the family F (families are told apart by their labels, which are unique).
template <class E, const EnumFamily& F>
concept MemberOf = FamilyEnum<E> &&(enum_family_of<E>::family.label == F.label);

template <FamilyEnum E>
constexpr const EnumFamily& family_of() {
    return enum_family_of<E>::family;
}

// ---- Typed entries over the mechanism ------------------------------------------------------

template <FamilyEnum E>
constexpr std::size_t enum_index(E value) {
    return static_cast<std::size_t>(std::to_underlying(value));
}

template <FamilyEnum E>
constexpr std::optional<E> enum_from_index(std::size_t index) {
    if (index >= family_of<E>().size()) return std::nullopt;
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(index));
}

// Out-of-range values (never made by this code) give an empty name instead of reading past the table.
template <FamilyEnum E>
constexpr std::string_view json_name(E value) {
    const auto i = enum_index(value);
    return i < family_of<E>().size() ? family_of<E>().members[i].json_name : std::string_view{};
}

// The debug form: the enumerator name alone ("Inches", "CrLf").
template <FamilyEnum E>
constexpr std::string_view enumerator_name(E value) {
    const auto i = enum_index(value);
    return i < family_of<E>().size() ? family_of<E>().members[i].enumerator_name : std::string_view{};
}

template <FamilyEnum E>
void write_enum_value(Writer& w, E value) {
    w.string(json_name(value));
}

template <FamilyEnum E>
void write_enum_field(Writer& w, std::string_view key, E value) {
    w.key(key);
    write_enum_value(w, value);
}

namespace detail {
template <FamilyEnum E>
std::expected<E, std::string> to_member(std::expected<std::size_t, std::string> index) {
    if (!index) return std::unexpected(std::move(index.error()));
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(*index));
}
}  // namespace detail

template <FamilyEnum E>
std::expected<E, std::string> read_enum_name(std::string_view text) {
    return detail::to_member<E>(read_family_name(family_of<E>(), text));
}

template <FamilyEnum E>
std::expected<E, std::string> read_enum_map(const nlohmann::json& object, ReadOptions options = {}) {
    return detail::to_member<E>(read_family_map(family_of<E>(), object, options));
}

template <FamilyEnum E>
std::expected<E, std::string> read_enum(const nlohmann::json& value, ReadOptions options = {}) {
    return detail::to_member<E>(read_family_value(family_of<E>(), value, options));
}

// The argument reader a settings command uses: looks `key` up in the call's argument object,
// reads it as E, and answers the frame's "invalid args ..." text on failure.
template <FamilyEnum E>
std::expected<E, std::string> from_command_arg(const nlohmann::json& args, std::string_view command,
                                               std::string_view key) {
    return read_command_arg(args, command, key, [](const nlohmann::json& v) { return read_enum<E>(v); });
}

// ---- The families' named entries -----------------------------------------------------------
// Field writers take (writer, key, value); string readers take the text; map readers the object.

#define QORV_FAMILY_READERS(family, string_reader, map_reader)               \
    template <MemberOf<family> E>                                            \
    std::expected<E, std::string> string_reader(std::string_view text) {     \
        return read_enum_name<E>(text);                                      \
    }                                                                        \
    template <MemberOf<family> E>                                            \
    std::expected<E, std::string> map_reader(const nlohmann::json& object) { \
        return read_enum_map<E>(object);                                     \
    }

#define QORV_FAMILY_FIELD_WRITER(family, writer)            \
    template <MemberOf<family> E>                           \
    void writer(Writer& w, std::string_view key, E value) { \
        write_enum_field(w, key, value);                    \
    }

#define QORV_FAMILY_VALUE_WRITER(family, writer) \
    template <MemberOf<family> E>                \
    void writer(Writer& w, E value) {            \
        write_enum_value(w, value);              \
    }

#define QORV_FAMILY_INDEX(family, lookup)                                          \
    inline std::expected<std::size_t, std::string> lookup(std::string_view name) { \
        return family_index_of(family, name);                                      \
    }

QORV_FAMILY_FIELD_WRITER(two_state_switch, write_enabled_disabled_field)
QORV_FAMILY_READERS(two_state_switch, deserialize_enabled_disabled_variant,
                    deserialize_enabled_disabled_variant_from_map)

QORV_FAMILY_FIELD_WRITER(scale_direction, write_scale_direction_field)
QORV_FAMILY_READERS(scale_direction, deserialize_default_reversed_variant,
                    deserialize_default_reversed_variant_from_map)

QORV_FAMILY_FIELD_WRITER(serial_delimiter, write_serial_delimiter_mode_field)
QORV_FAMILY_READERS(serial_delimiter, deserialize_serial_delimiter_mode_variant,
                    deserialize_serial_delimiter_mode_variant_from_map)

QORV_FAMILY_FIELD_WRITER(output_mode_of_four, write_position_output_mode_field)
QORV_FAMILY_READERS(output_mode_of_four, deserialize_position_output_mode_variant,
                    deserialize_position_output_mode_variant_from_map)
QORV_FAMILY_INDEX(output_mode_of_four, position_output_mode_variant_index)

QORV_FAMILY_VALUE_WRITER(output_mode_of_five, write_kesto_v3_output_mode_value)
QORV_FAMILY_READERS(output_mode_of_five, deserialize_kesto_v3_output_mode_variant,
                    deserialize_kesto_v3_output_mode_variant_from_map)
QORV_FAMILY_INDEX(output_mode_of_five, kesto_v3_output_mode_variant_index)

QORV_FAMILY_VALUE_WRITER(terminator, write_terminator_mode_value)
QORV_FAMILY_VALUE_WRITER(terminator, serialize_terminator_mode)
QORV_FAMILY_READERS(terminator, deserialize_terminator_mode_variant, deserialize_terminator_mode_variant_from_map)
QORV_FAMILY_INDEX(terminator, terminator_mode_variant_index)

QORV_FAMILY_FIELD_WRITER(display_resolution, write_display_resolution_field)
QORV_FAMILY_READERS(display_resolution, deserialize_display_resolution_variant,
                    deserialize_display_resolution_variant_from_map)
QORV_FAMILY_INDEX(display_resolution, display_resolution_variant_index)

QORV_FAMILY_FIELD_WRITER(units_of_two, write_dravik_v3_units_field)
QORV_FAMILY_READERS(units_of_two, deserialize_dravik_v3_units_variant, deserialize_dravik_v3_units_variant_from_map)

// The units of three have one set per model over the same table.
QORV_FAMILY_FIELD_WRITER(units_of_three, write_kesto_v4_units_field)
QORV_FAMILY_FIELD_WRITER(units_of_three, write_kesto_v3_units_field)
QORV_FAMILY_READERS(units_of_three, deserialize_kesto_v4_units_variant, deserialize_kesto_v4_units_variant_from_map)
QORV_FAMILY_READERS(units_of_three, deserialize_kesto_v3_units_variant, deserialize_kesto_v3_units_variant_from_map)

QORV_FAMILY_FIELD_WRITER(encoder_sensitivity, write_encoder_sensitivity_field)
QORV_FAMILY_READERS(encoder_sensitivity, deserialize_encoder_sensitivity_variant,
                    deserialize_encoder_sensitivity_variant_from_map)
QORV_FAMILY_INDEX(encoder_sensitivity, encoder_sensitivity_variant_index)

QORV_FAMILY_VALUE_WRITER(keyboard_delimiter, serialize_keyboard_delimiter)
QORV_FAMILY_READERS(keyboard_delimiter, deserialize_keyboard_delimiter_variant,
                    deserialize_keyboard_delimiter_variant_from_map)
QORV_FAMILY_INDEX(keyboard_delimiter, keyboard_delimiter_variant_index)

QORV_FAMILY_FIELD_WRITER(output_ports, write_kesto_v4_output_ports_field)
QORV_FAMILY_READERS(output_ports, deserialize_kesto_v4_output_ports_variant,
                    deserialize_kesto_v4_output_ports_variant_from_map)

#undef QORV_FAMILY_READERS
#undef QORV_FAMILY_FIELD_WRITER
#undef QORV_FAMILY_VALUE_WRITER
#undef QORV_FAMILY_INDEX

}  // namespace qorv_hardware::json

// Log spans show a family enumeration by its enumerator name.
template <qorv_hardware::json::FamilyEnum E>
struct fmt::formatter<E> : fmt::formatter<std::string_view> {
    template <class FormatContext>
    auto format(E value, FormatContext& ctx) const {
        return fmt::formatter<std::string_view>::format(qorv_hardware::json::enumerator_name(value), ctx);
    }
};
