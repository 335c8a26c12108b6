/*
 * Converts JSON values to strings, unsigned integers of a given width and doubles, checking the
 * stored JSON kind rather than coercing. Both integer readers share read_unsigned, which reports
 * out-of-range numbers as invalid values and wrong kinds as invalid types.
 */
#include "json/primitive_reader.hpp"

#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/value_description.hpp"

namespace qorv_hardware::json {

namespace {

// A whole number that fits T, only when the parser kept it as an integer (no fraction, no
// exponent): 1.0 and 1e2 are floats and refused, as are negative numbers.
template <class T>
std::expected<T, std::string> read_unsigned(const nlohmann::json& value, std::string_view expected) {
    if (value.is_number_unsigned()) {
        const auto n = value.get_ref<const nlohmann::json::number_unsigned_t&>();
        // For read_byte, 256 is above 255 and gives the invalid-value text with the value's
        // description; where size_t is 64 bits this test never trips for read_index.
        if (n > std::numeric_limits<T>::max()) {
            return std::unexpected(invalid_value(describe_value(value), expected));
        }
        return static_cast<T>(n);
    }
    // Signed storage arises from negatives or values built from signed ints; -1 fails the n < 0
    // test before the cast, which would otherwise wrap it to 2^64-1.
    if (value.is_number_integer()) {
        const auto n = value.get_ref<const nlohmann::json::number_integer_t&>();
        if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<T>::max()) {
            return std::unexpected(invalid_value(describe_value(value), expected));
        }
        return static_cast<T>(n);
    }
    return std::unexpected(invalid_type(value, expected));
}

}  // namespace

std::expected<std::string, std::string> read_string(const nlohmann::json& value) {
    if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
    return value.get<std::string>();
}

std::expected<std::size_t, std::string> read_index(const nlohmann::json& value) {
    return read_unsigned<std::size_t>(value, "usize");
}

std::expected<std::uint8_t, std::string> read_byte(const nlohmann::json& value) {
    return read_unsigned<std::uint8_t>(value, "u8");
}

std::expected<double, std::string> read_number(const nlohmann::json& value) {
    // Floats come back as stored; integers above 2^53 can lose precision in the cast to double.
    if (value.is_number_float()) {
        return value.get_ref<const nlohmann::json::number_float_t&>();
    }
    if (value.is_number_unsigned()) {
        return static_cast<double>(value.get_ref<const nlohmann::json::number_unsigned_t&>());
    }
    if (value.is_number_integer()) {
        return static_cast<double>(value.get_ref<const nlohmann::json::number_integer_t&>());
    }
    return std::unexpected(invalid_type(value, "f64"));
}

}  // namespace qorv_hardware::json
