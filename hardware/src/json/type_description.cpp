/*
 * Keeps a registry of named type descriptions and writes it out as JSON. A TypeCollection keeps
 * its entries in a vector, in registration order, with a map from identity to position. An
 * identity is a 64-bit FNV-1a hash of the name and module. A type is first reserved as an empty
 * slot and filled in once its shape is built, so a type that reaches itself again while it is
 * being built gets only a reference. unresolved() walks every finished shape for references that
 * lead nowhere. The writers put each shape and inline type out as an object led by "kind".
 */
#include "json/type_description.hpp"

#include <array>
#include <set>

#include <fmt/format.h>

namespace qorv_hardware::json {

namespace {

// FNV-1a: stable across runs and machines, which keeps generated bindings reproducible.
std::uint64_t fnv1a64(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        // The byte goes through unsigned char so that a character with its high bit set hashes the
        // same whether plain char is signed or not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string_view file_tail(std::string_view path) {
    // Only the path inside the source tree, so the text does not depend on the build machine.
    for (std::string_view root : {"/hardware/", "/app/", "/tools/"}) {
        // The roots are tried in the listed order, and the last place a root occurs wins. For
        // example, "/home/x/repo/hardware/src/a.cpp" gives "hardware/src/a.cpp", and at + 1 drops
        // the leading slash.
        const auto at = path.rfind(root);
        if (at != std::string_view::npos) return path.substr(at + 1);
    }
    // With no known root, only the file name is kept; a path with no slash is returned whole.
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Declared ahead because the Fields overload and the InlineType overload call each other.
void collect_references(const InlineType& type, std::vector<TypeIdentity>& out);

void collect_references(const Fields& fields, std::vector<TypeIdentity>& out) {
    if (const auto* named = std::get_if<NamedFields>(&fields)) {
        for (const Field& f : named->fields) collect_references(f.type, out);
    } else {
        // Fields has only two alternatives, so this branch always holds an UnnamedField.
        collect_references(std::get<UnnamedField>(fields).type, out);
    }
}

void collect_references(const InlineType& type, std::vector<TypeIdentity>& out) {
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            // Duplicates are pushed as found; unresolved() removes them with its set. A primitive
            // adds nothing.
            if constexpr (std::is_same_v<K, TypeReference>) {
                out.push_back(kind.identity);
            } else if constexpr (std::is_same_v<K, FixedList> || std::is_same_v<K, Sequence>) {
                if (kind.element) collect_references(*kind.element, out);
            } else if constexpr (std::is_same_v<K, Nullable>) {
                if (kind.inner) collect_references(*kind.inner, out);
            }
        },
        type.kind);
}

void collect_references(const NamedShape& shape, std::vector<TypeIdentity>& out) {
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, StructShape>) {
                collect_references(s.fields, out);
            } else if constexpr (std::is_same_v<S, TaggedVariantShape>) {
                // A StringEnumShape has no fields, so it adds no references.
                for (const Alternative& a : s.alternatives) collect_references(a.fields, out);
            }
        },
        shape);
}

std::string_view primitive_name(Primitive p) {
    switch (p) {
        case Primitive::U8: return "u8";
        case Primitive::Usize: return "usize";
        case Primitive::F64: return "f64";
        case Primitive::String: return "string";
    }
    // Reached only for a value outside the four enumerators, which is then named "string".
    return "string";
}

void write_fields(Writer& w, const Fields& fields) {
    if (const auto* named = std::get_if<NamedFields>(&fields)) {
        w.key("fields");
        w.begin_array();
        for (const Field& f : named->fields) {
            w.begin_object();
            w.key("name");
            w.string(f.name);
            w.key("type");
            write_inline_type(w, f.type);
            w.end_object();
        }
        w.end_array();
    } else {
        w.key("unnamed");
        write_inline_type(w, std::get<UnnamedField>(fields).type);
    }
}

// Merges the lambdas into one callable, so std::visit picks the overload that matches each
// alternative.
template <class... Visits>
struct overloaded : Visits... {
    using Visits::operator()...;
};

// Every shape and inline type is an object led by "kind", the name of its alternative; `rest`
// writes what the alternative holds.
template <class Variant, class Rest>
void write_kinded(Writer& w, const Variant& value,
                  const std::array<std::string_view, std::variant_size_v<Variant>>& kinds, Rest rest) {
    w.begin_object();
    w.key("kind");
    // The kinds array is indexed by the variant's index, so its order must follow the order of the
    // variant's alternatives. For example, a TaggedVariantShape has index 2 and is written as
    // "taggedVariant".
    w.string(kinds[value.index()]);
    std::visit(rest, value);
    w.end_object();
}

// `"key":` the element or inner type, null where a hand-built description left it out.
void write_inner(Writer& w, std::string_view key, const std::shared_ptr<const InlineType>& inner) {
    w.key(key);
    if (inner)
        write_inline_type(w, *inner);
    else
        w.null();
}

void write_shape(Writer& w, const NamedShape& shape) {
    write_kinded(w, shape, {"struct", "stringEnum", "taggedVariant"},
                 overloaded{
                     [&](const StructShape& s) { write_fields(w, s.fields); },
                     [&](const StringEnumShape& s) {
                         w.key("members");
                         w.begin_array();
                         for (const std::string& m : s.members) w.string(m);
                         w.end_array();
                     },
                     [&](const TaggedVariantShape& s) {
                         w.key("tag");
                         w.string(s.tag);
                         w.key("alternatives");
                         w.begin_array();
                         for (const Alternative& a : s.alternatives) {
                             w.begin_object();
                             w.key("name");
                             w.string(a.name);
                             write_fields(w, a.fields);
                             w.end_object();
                         }
                         w.end_array();
                     },
                 });
}

}  // namespace

bool TypeCollection::reserve(const TypeIdentity& id) {
    if (holds(id)) return false;
    // The slot's position is the vector's size before the push. The index entry is added first and
    // points at the slot about to be appended.
    index_.emplace(id, entries_.size());
    entries_.emplace_back(id, std::nullopt);
    return true;
}

// Filling a reserved slot keeps the position the type got when it was reserved. An identity never
// reserved is appended at the end.
void TypeCollection::store(NamedType type) {
    const auto it = index_.find(type.identity);
    if (it == index_.end()) {
        index_.emplace(type.identity, entries_.size());
        // The identity is copied first because the same call moves out of `type`. Reading
        // type.identity there could see it already moved.
        TypeIdentity id = type.identity;
        entries_.emplace_back(std::move(id), std::move(type));
        return;
    }
    entries_[it->second].second = std::move(type);
}

const NamedType* TypeCollection::find(const TypeIdentity& id) const {
    const auto it = index_.find(id);
    // Null both for an unknown identity and for one that is reserved but not yet stored.
    if (it == index_.end() || !entries_[it->second].second) return nullptr;
    return &*entries_[it->second].second;
}

const NamedType* TypeCollection::find_by_name(std::string_view name) const {
    // This is a linear scan that returns the first match in registration order. Two modules may
    // use the same name under different identities.
    for (const auto& [id, type] : entries_) {
        if (type && type->name == name) return &*type;
    }
    return nullptr;
}

std::vector<const NamedType*> TypeCollection::types() const {
    std::vector<const NamedType*> out;
    out.reserve(entries_.size());
    for (const auto& [id, type] : entries_) {
        if (type) out.push_back(&*type);
    }
    return out;
}

std::vector<TypeIdentity> TypeCollection::unresolved() const {
    // The set removes duplicates and orders identities by name, then hash. The result is therefore
    // sorted, not in registration order.
    std::set<TypeIdentity> missing;
    for (const auto& [id, type] : entries_) {
        if (!type) {
            missing.insert(id);
            continue;
        }
        std::vector<TypeIdentity> refs;
        collect_references(type->shape, refs);
        for (const TypeIdentity& r : refs) {
            // A reference to a reserved but unfinished entry also counts as missing, because
            // find() returns null for it.
            if (find(r) == nullptr) missing.insert(r);
        }
    }
    return {missing.begin(), missing.end()};
}

TypeIdentity make_identity(const TypeMeta& meta) {
    // Name and module only: moving a description to another line or file must not change the
    // identity, or everything generated from the collection would change with it.
    const std::string text = fmt::format("{}::{}", meta.name, meta.module_path);
    // The hash covers "name::module", while the identity stores only the bare name.
    return TypeIdentity{std::string(meta.name), fnv1a64(text)};
}

std::string place_text(const TypeMeta& meta) {
    // For example "hardware/src/json/x.cpp:12:5", using the trimmed path from file_tail.
    return fmt::format("{}:{}:{}", file_tail(meta.place.file_name()), meta.place.line(), meta.place.column());
}

NamedShape string_enum_shape(const EnumFamily& family) {
    StringEnumShape shape;
    shape.members.reserve(family.size());
    // Members keep the family table's order and use each member's JSON name.
    for (const EnumMember& m : family.members) shape.members.emplace_back(m.json_name);
    return shape;
}

NamedShape string_enum_shape(std::initializer_list<std::string_view> members) {
    StringEnumShape shape;
    shape.members.reserve(members.size());
    for (std::string_view m : members) shape.members.emplace_back(m);
    return shape;
}

InlineType fixed_list(InlineType element, std::size_t length) {
    // The element is held through a shared pointer to const, so copies of the InlineType share it
    // rather than duplicate it.
    return InlineType{FixedList{std::make_shared<const InlineType>(std::move(element)), length}};
}

InlineType nullable(InlineType inner) {
    return InlineType{Nullable{std::make_shared<const InlineType>(std::move(inner))}};
}

NamedShape struct_shape(std::vector<Field> fields) { return StructShape{NamedFields{std::move(fields)}}; }

NamedShape newtype_shape(InlineType inner) { return StructShape{UnnamedField{std::move(inner)}}; }

Alternative alternative(std::string name, std::vector<Field> fields) {
    return Alternative{std::move(name), NamedFields{std::move(fields)}};
}

Alternative unnamed_alternative(std::string name, InlineType inner) {
    return Alternative{std::move(name), UnnamedField{std::move(inner)}};
}

NamedShape tagged_variant_shape(std::string tag, std::vector<Alternative> alternatives) {
    return TaggedVariantShape{std::move(tag), std::move(alternatives)};
}

// Zero-padded to 16 digits: 255 gives "00000000000000ff".
std::string hash_text(std::uint64_t hash) { return fmt::format("{:016x}", hash); }

void write_identity(Writer& w, const TypeIdentity& id) {
    w.begin_object();
    w.key("name");
    w.string(id.name);
    w.key("hash");
    w.string(hash_text(id.hash));
    w.end_object();
}

void write_inline_type(Writer& w, const InlineType& type) {
    // These names follow the order of the InlineType variant: Primitive, TypeReference, FixedList,
    // Nullable, Sequence.
    write_kinded(w, type.kind, {"primitive", "reference", "list", "nullable", "sequence"},
                 overloaded{
                     [&](Primitive p) {
                         w.key("primitive");
                         w.string(primitive_name(p));
                     },
                     [&](const TypeReference& r) {
                         w.key("identity");
                         write_identity(w, r.identity);
                     },
                     [&](const FixedList& l) {
                         w.key("length");
                         w.unsigned_integer(l.length);
                         write_inner(w, "element", l.element);
                     },
                     [&](const Nullable& n) { write_inner(w, "inner", n.inner); },
                     [&](const Sequence& q) { write_inner(w, "element", q.element); },
                 });
}

void write_named_type(Writer& w, const NamedType& type) {
    w.begin_object();
    w.key("name");
    w.string(type.name);
    w.key("doc");
    w.string(type.doc);
    w.key("module");
    w.string(type.module_path);
    w.key("identity");
    write_identity(w, type.identity);
    w.key("place");
    w.string(type.place);
    w.key("shape");
    write_shape(w, type.shape);
    w.end_object();
}

void write_type_collection(Writer& w, const TypeCollection& collection) {
    w.begin_object();
    w.key("types");
    w.begin_array();
    // types() skips reserved entries that were never stored, so such an entry leaves no trace
    // here. Only unresolved() reports it.
    for (const NamedType* t : collection.types()) write_named_type(w, *t);
    w.end_array();
    w.end_object();
}

std::string type_collection_json(const TypeCollection& collection) {
    return written([&](Writer& w) { write_type_collection(w, collection); });
}

}  // namespace qorv_hardware::json
