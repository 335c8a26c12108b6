#pragma once

// Readers of plain command arguments, with the reader's failure texts. nlohmann's get<> would
// accept 1.0 for an integer, wrap -1 and truncate 300 into a byte; these refuse instead:
//   read_u8(300)    -> "invalid value: integer `300`, expected u8"
//   read_u8(1.5)    -> "invalid type: floating point `1.5`, expected u8"
//   read_f64("1")   -> "invalid type: string \"1\", expected f64"   (integers are taken as floats)

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qorv_hardware::json {

std::expected<std::uint8_t, std::string> read_u8(const nlohmann::json& value);
std::expected<std::size_t, std::string> read_usize(const nlohmann::json& value);
std::expected<double, std::string> read_f64(const nlohmann::json& value);
// expectation "a string"
std::expected<std::string, std::string> read_string(const nlohmann::json& value);

}  // namespace qorv_hardware::json
