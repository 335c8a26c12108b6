#include "json/primitive_reader.hpp"

#include <nlohmann/json.hpp>

#include "json/value_description.hpp"

namespace qorv_hardware::json {

std::expected<std::string, std::string> read_string(const nlohmann::json& value) {
    if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
    return value.get<std::string>();
}

}  // namespace qorv_hardware::json
