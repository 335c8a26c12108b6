#pragma once

// Failure texts of the JSON readers. Every reader returns std::expected<T, std::string> whose
// error is one of the frames below; nlohmann's own messages never reach a caller.
//
//   describe_value(1.5)                    -> "floating point `1.5`"
//   invalid_type(value, "string or map")   -> "invalid type: integer `0`, expected string or map"
//   unknown_variant("Tab", names)          -> "unknown variant `Tab`, expected one of `tab`, `space`, `comma`"

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace qorv_hardware::json {

// "null", "boolean `true`", "integer `-3`", "floating point `100.0`", "string \"a\\\"b\"",
// "sequence", "map". A number is an integer only when the parser kept it as one (written
// without fraction or exponent and fitting 64 bits).
std::string describe_value(const nlohmann::json& value);

// "`a` or `b`" for two names; "one of `a`, `b`, `c`" for three or more; "`a`" for one.
std::string expected_names(std::span<const std::string_view> names);
std::string expected_names(std::initializer_list<std::string_view> names);

// "invalid type: {description}, expected {expected}"
std::string invalid_type(const nlohmann::json& value, std::string_view expected);
// "invalid value: {description}, expected {expected}"
std::string invalid_value(std::string_view description, std::string_view expected);
// "invalid length {length}, expected {expected}"
std::string invalid_length(std::size_t length, std::string_view expected);
// "unknown variant `{sent}`, expected {names}" (the sent text unchanged)
std::string unknown_variant(std::string_view sent, std::span<const std::string_view> names);
// "missing field `{name}`"
std::string missing_field(std::string_view name);

}  // namespace qorv_hardware::json
