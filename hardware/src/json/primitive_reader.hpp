#pragma once

// The readers of plain arguments, with the reader's failure texts. They check the JSON kind
// explicitly:
//   read_string(3)     -> "invalid type: integer `3`, expected a string"
//   read_index(v)      a JSON integer 0..2^64-1 written without fraction or exponent ("usize")
//   read_byte(v)       the same, 0..255 ("u8")
//   read_number(v)     any JSON number ("f64")

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qorv_hardware::json {

std::expected<std::string, std::string> read_string(const nlohmann::json& value);
std::expected<std::size_t, std::string> read_index(const nlohmann::json& value);
std::expected<std::uint8_t, std::string> read_byte(const nlohmann::json& value);
std::expected<double, std::string> read_number(const nlohmann::json& value);

}  // namespace qorv_hardware::json
