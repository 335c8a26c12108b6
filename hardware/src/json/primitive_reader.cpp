#include "json/primitive_reader.hpp"

#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/value_description.hpp"

namespace qorv_hardware::json {

namespace {

template <class T>
std::expected<T, std::string> read_unsigned(const nlohmann::json& value, std::string_view expected) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > std::numeric_limits<T>::max()) return std::unexpected(invalid_value(describe_value(value), expected));
        return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
        // A negative integer (non-negative ones are kept unsigned by the parser, but a value
        // built in code may hold a non-negative signed one).
        const auto v = value.get<std::int64_t>();
        if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max()) {
            return std::unexpected(invalid_value(describe_value(value), expected));
        }
        return static_cast<T>(v);
    }
    return std::unexpected(invalid_type(value, expected));
}

}  // namespace

std::expected<std::uint8_t, std::string> read_u8(const nlohmann::json& value) {
    return read_unsigned<std::uint8_t>(value, "u8");
}

std::expected<std::size_t, std::string> read_usize(const nlohmann::json& value) {
    return read_unsigned<std::size_t>(value, "usize");
}

std::expected<double, std::string> read_f64(const nlohmann::json& value) {
    if (value.is_number_float()) return value.get<double>();
    if (value.is_number_unsigned()) return static_cast<double>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<double>(value.get<std::int64_t>());
    return std::unexpected(invalid_type(value, "f64"));
}

std::expected<std::string, std::string> read_string(const nlohmann::json& value) {
    if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
    return value.get<std::string>();
}

}  // namespace qorv_hardware::json
