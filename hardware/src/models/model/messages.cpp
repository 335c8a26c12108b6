/*
 * Converts a DevicePort to and from JSON and gives its log text and its type shape. Writing always
 * gives an object tagged under "type", with comPort, baudRate and fwVersion. Reading takes either
 * that object or an array whose first element is the tag and whose next elements are the three
 * fields in that order. Both read paths end in read_fields, so a present value of the wrong form
 * is reported before any missing field.
 */
#include "models/model/messages.hpp"

#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "json/primitive_reader.hpp"
#include "json/value_description.hpp"

namespace qorv_hardware::messages {

namespace {

// The key that holds the model name, and also the field name reported when the tag is absent.
constexpr std::string_view tag_key = "type";
constexpr std::string_view expected_port = "internally tagged enum DevicePort";
constexpr std::string_view expected_tag = "variant identifier";

std::expected<DeviceModel, std::string> read_tag(const nlohmann::json& value) {
    // The tag must be a JSON string; its text is then read as a DeviceModel name, which fails for
    // a name that is not listed.
    if (!value.is_string()) return std::unexpected(json::invalid_type(value, expected_tag));
    return json::read_enum_name<DeviceModel>(value.get_ref<const std::string&>());
}

std::expected<devices::SerialBaudRate, std::string> read_port_baud_rate(const nlohmann::json& value) {
    return devices::read_baud_rate(value, json::ReadOptions{.empty_object_is_unit = true});
}

// The three fields, given in declaration order (null where absent). A value of the wrong form
// is reported before a missing field.
std::expected<DevicePort, std::string> read_fields(DeviceModel model, const nlohmann::json* com_port,
                                                   const nlohmann::json* baud_rate, const nlohmann::json* fw_version) {
    DevicePort port;
    port.type = model;
    if (com_port != nullptr) {
        auto text = json::read_string(*com_port);
        if (!text) return std::unexpected(std::move(text.error()));
        port.com_port = std::move(*text);
    }
    if (baud_rate != nullptr) {
        auto rate = read_port_baud_rate(*baud_rate);
        if (!rate) return std::unexpected(std::move(rate.error()));
        port.baud_rate = *rate;
    }
    if (fw_version != nullptr) {
        auto text = json::read_string(*fw_version);
        if (!text) return std::unexpected(std::move(text.error()));
        port.fw_version = std::move(*text);
    }
    // Example: an object whose comPort is a number and which has no baudRate reports the comPort
    // type error, not the missing baudRate.
    if (com_port == nullptr) return std::unexpected(json::missing_field("comPort"));
    if (baud_rate == nullptr) return std::unexpected(json::missing_field("baudRate"));
    if (fw_version == nullptr) return std::unexpected(json::missing_field("fwVersion"));
    return port;
}

// The pointer points into `object` and is null when the key is absent, which read_fields takes as
// a missing field.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::expected<DevicePort, std::string> read_object(const nlohmann::json& object) {
    const nlohmann::json* tag = member(object, tag_key);
    if (tag == nullptr) return std::unexpected(json::missing_field(tag_key));
    auto model = read_tag(*tag);
    if (!model) return std::unexpected(std::move(model.error()));
    return read_fields(*model, member(object, "comPort"), member(object, "baudRate"), member(object, "fwVersion"));
}

std::expected<DevicePort, std::string> read_array(const nlohmann::json& array) {
    // An empty array has no tag, so it is reported like an object without "type".
    if (array.empty()) return std::unexpected(json::missing_field(tag_key));
    auto model = read_tag(array[0]);
    if (!model) return std::unexpected(std::move(model.error()));
    // `fields` counts the elements after the tag. For example, ["Model","COM3"] gives fields = 1,
    // so values[1] and values[2] stay null.
    const std::size_t fields = array.size() - 1;
    std::array<const nlohmann::json*, 3> values{};
    // Elements after the third field are never read, so their form is not checked.
    for (std::size_t i = 0; i < values.size() && i < fields; ++i) values[i] = &array[i + 1];
    // Element values are read in order before the length is judged.
    const DeviceModel m = *model;
    auto port = read_fields(m, values[0], values[1], values[2]);
    // In a short array, a missing-field error becomes a length error that names the variant. A
    // wrong-form error from an element that is present is returned as it is.
    if (fields < 3) {
        if (!port && port.error().starts_with("missing field")) {
            return std::unexpected(json::invalid_length(
                fields, fmt::format("struct variant DevicePort::{} with 3 elements", device_model_name(m))));
        }
        return port;
    }
    if (!port) return port;
    // An array that is too long is only reported after all three fields have been read without
    // error.
    if (fields > 3) return std::unexpected(json::invalid_length(fields, "3 elements in sequence"));
    return port;
}

}  // namespace

void write_device_port(json::Writer& w, const DevicePort& port) {
    // The keys go out in the same order read_fields reads them, and under the same names
    // read_object looks up.
    w.begin_object();
    json::write_enum_field(w, tag_key, port.type);
    w.key("comPort");
    w.string(port.com_port);
    w.key("baudRate");
    devices::write_baud_rate_value(w, port.baud_rate);
    w.key("fwVersion");
    w.string(port.fw_version);
    w.end_object();
}

std::string device_port_json(const DevicePort& port) {
    return json::written([&](json::Writer& w) { write_device_port(w, port); });
}

std::expected<DevicePort, std::string> read_device_port(const nlohmann::json& value) {
    if (value.is_object()) return read_object(value);
    if (value.is_array()) return read_array(value);
    return std::unexpected(json::invalid_type(value, expected_port));
}

// This text is not JSON: the model name, then the fields in braces, with the two strings quoted.
std::string device_port_log_form(const DevicePort& port) {
    std::string out(device_model_name(port.type));
    out.append(" { com_port: ");
    json::append_quoted(out, port.com_port);
    out.append(", baud_rate: ");
    out.append(devices::baud_rate_log_name(port.baud_rate));
    out.append(", fw_version: ");
    json::append_quoted(out, port.fw_version);
    out.append(" }");
    return out;
}

json::NamedShape qorv_type_shape(json::type_tag<DevicePort>, json::TypeCollection& collection) {
    std::vector<json::Alternative> alternatives;
    // There is one tagged alternative for each entry of DEVICE_MODEL_NAMES, and every alternative
    // has the same three fields.
    for (const json::EnumMember& model : DEVICE_MODEL_NAMES) {
        alternatives.push_back(json::alternative(std::string(model.json_name),
                                                 {
                                                     json::field<std::string>("comPort", collection),
                                                     json::field<devices::SerialBaudRate>("baudRate", collection),
                                                     json::field<std::string>("fwVersion", collection),
                                                 }));
    }
    return json::tagged_variant_shape(std::string(tag_key), std::move(alternatives));
}

}  // namespace qorv_hardware::messages
