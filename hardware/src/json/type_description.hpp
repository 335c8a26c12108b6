#pragma once

// Named type descriptions, from which the page's typed bindings are generated.
//
// A type states its meta (name, module, doc) in one of three places:
//
//   // An enumeration of a family: its hook (enum_family.hpp); its members come from the family's table.
//   constexpr json::EnumType<KestoV4SerialEchoMode> qorv_enum_type(KestoV4SerialEchoMode) {
//       return {json::two_state_switch, KestoV4SerialEchoMode::Disabled, {"KestoV4SerialEchoMode", MODULE_PATH}};
//   }
//
//   // A record (record.hpp): a member beside its field table, which gives its shape.
//   struct KestoV4AxisStatus {
//       static constexpr json::TypeMeta json_type{"KestoV4AxisStatus", MODULE_PATH};
//       ...
//   };
//
//   // Any other type: hooks in its own namespace (found by argument-dependent lookup), the meta
//   // plus its shape, fields in declaration order.
//   constexpr json::TypeMeta qorv_type_meta(json::type_tag<DevicePort>) { return {"DevicePort", "..."}; }
//   json::NamedShape qorv_type_shape(json::type_tag<DevicePort>, json::TypeCollection& c) {
//       return json::struct_shape({json::field<DeviceModel>("type", c), ...});
//   }
//
// Field types are mapped by inline_type_of<T>: std::uint8_t, std::size_t, double, std::string
// are primitives; std::array<T, N> a fixed list; std::optional<T> nullable; std::vector<T> a
// sequence; a described type is a reference (and gets registered, depth first).
// `type_reference<T>(collection)` registers T and everything it reaches.
// A shape hook, where there is one, stands before the record's table or the enumeration's family.
// Alternatively specialise `json::type_descriptor<T>` with static `meta()` and `inline_type(c)`.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/enum_family.hpp"
#include "json/record.hpp"
#include "json/type_meta.hpp"
#include "json/writer.hpp"

namespace qorv_hardware::json {

// A named type's identity: its name and a 64-bit hash of "name::module". Where the description
// is written (the place) plays no part in it.
struct TypeIdentity {
    std::string name;
    std::uint64_t hash = 0;

    friend bool operator==(const TypeIdentity&, const TypeIdentity&) = default;
    friend auto operator<=>(const TypeIdentity&, const TypeIdentity&) = default;
};

enum class Primitive : std::uint8_t { U8, Usize, F64, String };

struct InlineType;

struct TypeReference {
    TypeIdentity identity;
    friend bool operator==(const TypeReference&, const TypeReference&) = default;
};
struct FixedList {
    std::shared_ptr<const InlineType> element;
    std::size_t length = 0;
};
struct Nullable {
    std::shared_ptr<const InlineType> inner;
};
// A list of any length (command results such as the found ports).
struct Sequence {
    std::shared_ptr<const InlineType> element;
};

// What may stand in a field, element or unnamed field.
struct InlineType {
    std::variant<Primitive, TypeReference, FixedList, Nullable, Sequence> kind;
};

struct Field {
    std::string name;
    InlineType type;
};
struct NamedFields {
    std::vector<Field> fields;
};
struct UnnamedField {
    InlineType type;
};
using Fields = std::variant<NamedFields, UnnamedField>;

struct StructShape {
    Fields fields;
};
struct StringEnumShape {
    std::vector<std::string> members;
};
struct Alternative {
    std::string name;
    Fields fields;
};
struct TaggedVariantShape {
    std::string tag;
    std::vector<Alternative> alternatives;
};
using NamedShape = std::variant<StructShape, StringEnumShape, TaggedVariantShape>;

struct NamedType {
    std::string name;
    std::string doc;  // with its leading blank, or empty
    TypeIdentity identity;
    std::string module_path;
    std::string place;  // "file:line:column"
    NamedShape shape;
};

// One entry per identity however often a type is reached; entries keep their registration order.
class TypeCollection {
public:
    bool holds(const TypeIdentity& id) const { return index_.contains(id); }
    // Reserves `id`; false when it is already held (reserved or finished).
    bool reserve(const TypeIdentity& id);
    // Finishes a reserved entry (or adds one).
    void store(NamedType type);
    // A finished entry, or null.
    const NamedType* find(const TypeIdentity& id) const;
    const NamedType* find_by_name(std::string_view name) const;
    std::size_t size() const { return entries_.size(); }
    // Finished entries in registration order.
    std::vector<const NamedType*> types() const;
    // Identities that are reserved but unfinished, or referred to but not held.
    std::vector<TypeIdentity> unresolved() const;

private:
    std::vector<std::pair<TypeIdentity, std::optional<NamedType>>> entries_;
    std::map<TypeIdentity, std::size_t> index_;
};

// ---- Describing a type ---------------------------------------------------------------------

TypeIdentity make_identity(const TypeMeta& meta);
std::string place_text(const TypeMeta& meta);

namespace detail {
void qorv_type_meta() = delete;
void qorv_type_shape() = delete;
template <class T>
concept HasMetaHook = requires {
    { qorv_type_meta(type_tag<T>{}) } -> std::convertible_to<TypeMeta>;
};
template <class T>
concept HasMetaMember = requires {
    { T::json_type } -> std::convertible_to<TypeMeta>;
};
template <class T>
concept HasMeta = HasMetaHook<T> || HasMetaMember<T> || HasEnumTypeHook<T>;

// The type's meta from whichever of the three places states it.
template <HasMeta T>
constexpr TypeMeta meta_of() {
    if constexpr (HasMetaHook<T>) {
        return qorv_type_meta(type_tag<T>{});
    } else if constexpr (HasMetaMember<T>) {
        return T::json_type;
    } else {
        return qorv_enum_type(T{}).meta;
    }
}
template <class T>
concept HasShapeHook = requires(TypeCollection& c) {
    { qorv_type_shape(type_tag<T>{}, c) } -> std::convertible_to<NamedShape>;
};
}  // namespace detail

NamedShape string_enum_shape(const EnumFamily& family);

namespace detail {
template <class T>
concept HasRecordForm = Record<T> || Newtype<T> || TaggedRecord<T>;
template <HasRecordForm T>
NamedShape record_shape(TypeCollection& c);
}  // namespace detail

template <class T>
struct type_descriptor {};

template <detail::HasMeta T>
requires(detail::HasShapeHook<T> || detail::HasRecordForm<T> || FamilyEnum<T>) struct type_descriptor<T> {
    static TypeMeta meta() { return detail::meta_of<T>(); }
    static NamedShape inline_type(TypeCollection& c) {
        if constexpr (detail::HasShapeHook<T>) {
            return qorv_type_shape(type_tag<T>{}, c);
        } else if constexpr (detail::HasRecordForm<T>) {
            return detail::record_shape<T>(c);
        } else {
            (void)c;
            return string_enum_shape(family_of<T>());
        }
    }
};

template <class T>
concept Described = requires(TypeCollection& c) {
    { type_descriptor<T>::meta() } -> std::convertible_to<TypeMeta>;
    { type_descriptor<T>::inline_type(c) } -> std::convertible_to<NamedShape>;
};

// Registers T unless its identity is held already (a type met again while its own shape is
// being built is not built twice), then answers the reference to it.
template <Described T>
TypeReference type_definition(TypeCollection& collection) {
    const TypeMeta meta = type_descriptor<T>::meta();
    TypeIdentity id = make_identity(meta);
    if (collection.reserve(id)) {
        NamedShape shape = type_descriptor<T>::inline_type(collection);
        collection.store(NamedType{std::string(meta.name), std::string(meta.doc), id, std::string(meta.module_path),
                                   place_text(meta), std::move(shape)});
    }
    return TypeReference{std::move(id)};
}

template <Described T>
TypeReference type_reference(TypeCollection& collection) {
    return type_definition<T>(collection);
}

// Registers each of Types, in order.
template <Described... Types>
void type_definitions(TypeCollection& collection) {
    (type_definition<Types>(collection), ...);
}

// ---- Field types ---------------------------------------------------------------------------

namespace detail {
template <class T>
struct inline_type_builder;
}

template <class T>
InlineType inline_type_of(TypeCollection& collection) {
    return detail::inline_type_builder<std::remove_cvref_t<T>>::build(collection);
}

namespace detail {
template <class T>
struct inline_type_builder {
    static InlineType build(TypeCollection& c) {
        if constexpr (Described<T>) {
            return InlineType{type_definition<T>(c)};
        } else if constexpr (std::is_same_v<T, std::uint8_t>) {
            return InlineType{Primitive::U8};
        } else if constexpr (std::is_same_v<T, std::size_t>) {
            return InlineType{Primitive::Usize};
        } else if constexpr (std::is_same_v<T, double>) {
            return InlineType{Primitive::F64};
        } else if constexpr (std::is_same_v<T, std::string>) {
            return InlineType{Primitive::String};
        } else {
            static_assert(sizeof(T) == 0, "no type description for this field type");
        }
    }
};
template <class T, std::size_t N>
struct inline_type_builder<std::array<T, N>> {
    static InlineType build(TypeCollection& c) {
        return InlineType{FixedList{std::make_shared<const InlineType>(inline_type_of<T>(c)), N}};
    }
};
template <class T>
struct inline_type_builder<std::optional<T>> {
    static InlineType build(TypeCollection& c) {
        return InlineType{Nullable{std::make_shared<const InlineType>(inline_type_of<T>(c))}};
    }
};
template <class T>
struct inline_type_builder<std::vector<T>> {
    static InlineType build(TypeCollection& c) {
        return InlineType{Sequence{std::make_shared<const InlineType>(inline_type_of<T>(c))}};
    }
};
}  // namespace detail

// ---- Shape builders ------------------------------------------------------------------------

template <class T>
Field field(std::string name, TypeCollection& collection) {
    return Field{std::move(name), inline_type_of<T>(collection)};
}

InlineType fixed_list(InlineType element, std::size_t length);
InlineType nullable(InlineType inner);

// Structure with named fields, in declaration order.
NamedShape struct_shape(std::vector<Field> fields);
// Structure with one unnamed field.
NamedShape newtype_shape(InlineType inner);
// String-form enumeration with explicit member names (for a type outside the families).
NamedShape string_enum_shape(std::initializer_list<std::string_view> members);

Alternative alternative(std::string name, std::vector<Field> fields);
Alternative unnamed_alternative(std::string name, InlineType inner);
NamedShape tagged_variant_shape(std::string tag, std::vector<Alternative> alternatives);

// ---- Shapes read from record tables -------------------------------------------------------

namespace detail {
// The record's fields, in table order (the order the types they reach are registered in).
template <Record T>
std::vector<Field> record_fields(TypeCollection& c) {
    std::vector<Field> fields;
    for_each_member<T>([&](const auto& m) {
        using M = typename std::remove_cvref_t<decltype(m)>::value_type;
        if constexpr (std::is_null_pointer_v<decltype(m.describe)>) {
            fields.push_back(field<M>(std::string(m.key), c));
        } else {
            fields.push_back(Field{std::string(m.key), m.describe(c)});
        }
    });
    return fields;
}

template <TaggedRecord T, std::size_t... I>
std::vector<Alternative> tagged_alternatives(TypeCollection& c, std::index_sequence<I...>) {
    using Value = decltype(T::value);
    std::vector<Alternative> alternatives;
    (alternatives.push_back(
         alternative(std::string(T::json_tags[I]), record_fields<std::variant_alternative_t<I, Value>>(c))),
     ...);
    return alternatives;
}

template <HasRecordForm T>
NamedShape record_shape(TypeCollection& c) {
    if constexpr (Record<T>) {
        return struct_shape(record_fields<T>(c));
    } else if constexpr (Newtype<T>) {
        using Inner = std::remove_cvref_t<decltype(std::declval<const T&>().*(T::json_inner()))>;
        return newtype_shape(inline_type_of<Inner>(c));
    } else {
        return tagged_variant_shape(
            std::string(TAG_KEY),
            tagged_alternatives<T>(c, std::make_index_sequence<std::variant_size_v<decltype(T::value)>>{}));
    }
}
}  // namespace detail

// ---- Writing descriptions out --------------------------------------------------------------

// "0123456789abcdef": the hash as 16 lower-case hex digits.
std::string hash_text(std::uint64_t hash);

void write_identity(Writer& w, const TypeIdentity& id);
void write_inline_type(Writer& w, const InlineType& type);
void write_named_type(Writer& w, const NamedType& type);
// {"types":[...]} with every finished entry in registration order.
void write_type_collection(Writer& w, const TypeCollection& collection);
std::string type_collection_json(const TypeCollection& collection);

}  // namespace qorv_hardware::json
