#pragma once

// The reader of a plain string argument, with the reader's failure text:
//   read_string(3)  -> "invalid type: integer `3`, expected a string"

#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qorv_hardware::json {

std::expected<std::string, std::string> read_string(const nlohmann::json& value);

}  // namespace qorv_hardware::json
