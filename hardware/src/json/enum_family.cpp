/*
 * Resolves a JSON value to a member index of an enumeration family by exact name, accepting a bare
 * string or a one-key object whose value is the unit. Failures use the unknown-variant,
 * invalid-type and invalid-value texts from value_description; the typed readers in the header
 * then cast the index to the enumeration.
 */
#include "json/enum_family.hpp"

#include <nlohmann/json.hpp>

#include "json/value_description.hpp"

namespace qorv_hardware::json {

namespace {

// Caps how many names a failure text lists; the largest table here has nine. Members past sixteen
// would be left out of the message, though family_index_of still finds them.
constexpr std::size_t max_family_size = 16;

std::string unknown_member(const EnumFamily& family, std::string_view sent) {
    std::array<std::string_view, max_family_size> names{};
    const std::size_t n = std::min(family.size(), names.size());
    for (std::size_t i = 0; i < n; ++i) names[i] = family.members[i].json_name;
    return unknown_variant(sent, std::span<const std::string_view>(names.data(), n));
}

}  // namespace

std::string family_expected_names(const EnumFamily& family) {
    std::array<std::string_view, max_family_size> names{};
    const std::size_t n = std::min(family.size(), names.size());
    for (std::size_t i = 0; i < n; ++i) names[i] = family.members[i].json_name;
    return expected_names(std::span<const std::string_view>(names.data(), n));
}

std::expected<std::size_t, std::string> family_index_of(const EnumFamily& family, std::string_view name) {
    // Exact bytes: no trimming, no case folding, no index.
    for (std::size_t i = 0; i < family.size(); ++i) {
        const std::string_view candidate = family.members[i].json_name;
        if (candidate.size() == name.size() && candidate == name) return i;
    }
    return std::unexpected(unknown_member(family, name));
}

std::expected<std::size_t, std::string> read_family_name(const EnumFamily& family, std::string_view text) {
    return family_index_of(family, text);
}

std::expected<std::size_t, std::string> read_family_map(const EnumFamily& family, const nlohmann::json& object,
                                                        ReadOptions options) {
    if (!object.is_object()) return std::unexpected(invalid_type(object, "map"));
    // The key count is checked before the key itself, so {"tab":null,"space":null} fails on count
    // even though both names are members.
    if (object.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
    const auto entry = object.begin();
    auto index = family_index_of(family, entry.key());
    if (!index) return index;
    const nlohmann::json& unit = entry.value();
    // For example, in serial_delimiter {"tab": null} gives index 0, while {"tab": {}} is a unit
    // only with empty_object_is_unit set and otherwise fails as invalid type, expected unit.
    const bool is_unit = unit.is_null() || (options.empty_object_is_unit && unit.is_object() && unit.empty());
    if (!is_unit) return std::unexpected(invalid_type(unit, "unit"));
    return index;
}

std::expected<std::size_t, std::string> read_family_value(const EnumFamily& family, const nlohmann::json& value,
                                                          ReadOptions options) {
    if (value.is_string()) return read_family_name(family, value.get_ref<const std::string&>());
    if (value.is_object()) return read_family_map(family, value, options);
    return std::unexpected(invalid_type(value, "string or map"));
}

}  // namespace qorv_hardware::json
