/*
 * Builds the failure texts that the JSON readers return. describe_value names a value's kind and,
 * for scalars, its exact text, and expected_names joins the allowed names into a phrase. The
 * invalid_*, unknown_variant and missing_field helpers set those pieces into fixed frames. Floats
 * and strings are shown through format_double and append_quoted from the writer, so a described
 * value reads as the writer would emit it.
 */
#include "json/value_description.hpp"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "json/writer.hpp"

namespace qorv_hardware::json {

std::string describe_value(const nlohmann::json& value) {
    using Kind = nlohmann::json::value_t;
    switch (value.type()) {
        case Kind::null: return "null";
        case Kind::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        // Signed and unsigned integers are separate kinds in the parsed value. Reading each with
        // its own type prints a value above INT64_MAX, e.g. 18446744073709551615, without
        // wrapping.
        case Kind::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
        case Kind::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case Kind::number_float: {
            const double d = value.get<double>();
            // A parsed text is always finite; a value built in code may not be.
            if (std::isnan(d)) return "floating point `NaN`";
            if (std::isinf(d)) return d > 0 ? "floating point `inf`" : "floating point `-inf`";
            // format_double keeps ".0" on whole numbers, so 100.0 reads "floating point `100.0`"
            // and stays apart from the integer 100.
            return fmt::format("floating point `{}`", format_double(d));
        }
        case Kind::string: {
            std::string out = "string ";
            // The text is quoted and escaped, so a string holding a quote, a newline or a
            // non-UTF-8 byte still describes as one printable line.
            append_quoted(out, value.get_ref<const std::string&>());
            return out;
        }
        case Kind::array: return "sequence";
        case Kind::object: return "map";
        case Kind::binary: return "byte array";
        // A discarded value, and any kind not matched above, is described as null.
        case Kind::discarded: return "null";
    }
    return "null";
}

std::string expected_names(std::span<const std::string_view> names) {
    if (names.empty()) return "no variants";
    if (names.size() == 1) return fmt::format("`{}`", names[0]);
    // With three or more names the loop joins them all, e.g. tab, space, comma gives "one of
    // `tab`, `space`, `comma`".
    if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out.append(", ");
        out.push_back('`');
        out.append(names[i]);
        out.push_back('`');
    }
    return out;
}

std::string expected_names(std::initializer_list<std::string_view> names) {
    return expected_names(std::span<const std::string_view>(names.begin(), names.size()));
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe_value(value), expected);
}

std::string invalid_value(std::string_view description, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", description, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string unknown_variant(std::string_view sent, std::span<const std::string_view> names) {
    return fmt::format("unknown variant `{}`, expected {}", sent, expected_names(names));
}

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }

}  // namespace qorv_hardware::json
