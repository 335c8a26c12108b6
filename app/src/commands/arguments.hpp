#pragma once

// The argument kinds of page commands: how each is read from the call's JSON arguments, how it
// shows in the command's log span, and which type description it has.
//
//   index        std::size_t     a JSON integer 0..2^64-1 written without fraction or exponent
//   byte         std::uint8_t    the same, 0..255
//   number       double          any JSON number
//   enumeration  a family enum   its JSON name, or {"name": null}
//   DevicePort   messages::DevicePort
//
// The readers of the plain kinds are the device library's (json/primitive_reader.hpp): they check
// the JSON kind explicitly and answer the reader's own failure text; the frame wraps it as
// "invalid args `{key}` for command `{command}`: {reason}".

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/enum_family.hpp"
#include "json/primitive_reader.hpp"
#include "json/type_description.hpp"
#include "logging/logging.hpp"
#include "models/messages.hpp"

namespace app_lib::commands {

// A call's arguments as delivered: a JSON value (normally an object) or a raw byte payload.
struct BytesPayload {
    std::vector<std::uint8_t> bytes;
};
using CallArgs = std::variant<nlohmann::json, BytesPayload>;

// Reads one argument by key with `read`, or fails with the frame's whole text.
template <class Read>
auto read_call_arg(const CallArgs& args, std::string_view command, std::string_view key, Read&& read)
    -> decltype(read(std::declval<const nlohmann::json&>())) {
    if (std::holds_alternative<BytesPayload>(args)) {
        return std::unexpected(qorv_hardware::json::invalid_args_text(
            key, command, qorv_hardware::json::bytes_payload_text(command, key)));
    }
    return qorv_hardware::json::read_command_arg(std::get<nlohmann::json>(args), command, key,
                                                 std::forward<Read>(read));
}

// One specialisation per argument kind.
template <class T>
struct ArgKind;

template <>
struct ArgKind<std::size_t> {
    static std::expected<std::size_t, std::string> read(const nlohmann::json& v) {
        return qorv_hardware::json::read_index(v);
    }
    static logging::FieldValue log_value(std::size_t v) { return static_cast<std::uint64_t>(v); }
};

template <>
struct ArgKind<std::uint8_t> {
    static std::expected<std::uint8_t, std::string> read(const nlohmann::json& v) {
        return qorv_hardware::json::read_byte(v);
    }
    static logging::FieldValue log_value(std::uint8_t v) { return static_cast<std::uint64_t>(v); }
};

template <>
struct ArgKind<double> {
    static std::expected<double, std::string> read(const nlohmann::json& v) {
        return qorv_hardware::json::read_number(v);
    }
    static logging::FieldValue log_value(double v) { return v; }
};

template <qorv_hardware::json::FamilyEnum E>
struct ArgKind<E> {
    static std::expected<E, std::string> read(const nlohmann::json& v) { return qorv_hardware::json::read_enum<E>(v); }
    static logging::FieldValue log_value(E v) { return std::string(qorv_hardware::json::enumerator_name(v)); }
};

template <>
struct ArgKind<qorv_hardware::messages::DevicePort> {
    static std::expected<qorv_hardware::messages::DevicePort, std::string> read(const nlohmann::json& v) {
        return qorv_hardware::messages::read_device_port(v);
    }
    static logging::FieldValue log_value(const qorv_hardware::messages::DevicePort& v) {
        return qorv_hardware::messages::device_port_log_form(v);
    }
};

template <class T>
concept ArgumentKind = requires(const nlohmann::json& json, const T& value) {
    { ArgKind<T>::read(json) } -> std::same_as<std::expected<T, std::string>>;
    { ArgKind<T>::log_value(value) } -> std::convertible_to<logging::FieldValue>;
};

}  // namespace app_lib::commands
