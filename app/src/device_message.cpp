/*
 * Writes a received device message as JSON and describes that JSON's shape for the type
 * collection. DeviceMessage::serialize opens one object, writes the model's tag under
 * "deviceType", and lets the held message write its members into that same object, so they sit
 * beside the tag. DeviceMessageReceived wraps that object under "message", and to_json runs the
 * writer into a fresh string. The shape functions mirror the layout: a variant tagged by
 * "deviceType" whose alternatives inline each message type, and a struct with one "message" field.
 */
#include "device_message.hpp"

#include <type_traits>

namespace app_lib::state {

namespace json = qorv_hardware::json;
namespace dravik_v3 = qorv_hardware::devices::dravik_v3;
namespace kesto_v3 = qorv_hardware::devices::kesto_v3;
namespace kesto_v4 = qorv_hardware::devices::kesto_v4;
using qorv_hardware::messages::device_model_tag;
using qorv_hardware::messages::DeviceModel;

// Each DeviceModel value, taken as a variant index, must select that model's message type;
// reordering either the enum or the variant stops the build here.
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(DeviceModel::DravikV3), DeviceMessage::Value>,
                   dravik_v3::DravikV3Message>);
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(DeviceModel::KestoV3), DeviceMessage::Value>,
                   kesto_v3::KestoV3Message>);
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(DeviceModel::KestoV4), DeviceMessage::Value>,
                   kesto_v4::KestoV4Message>);

void DeviceMessage::serialize(json::Writer& w) const {
    w.begin_object();
    w.key("deviceType");
    w.string(device_model_tag(model()));
    // The visited message writes its members after the tag, inside the object opened above, giving
    // {"deviceType": tag, ...members}; the inline alternatives in the shape describe this flat
    // layout.
    std::visit([&](const auto& message) { message.serialize(w); }, value);
    w.end_object();
}

void DeviceMessageReceived::serialize(json::Writer& w) const {
    w.begin_object();
    w.key("message");
    message.serialize(w);
    w.end_object();
}

std::string DeviceMessageReceived::to_json() const {
    std::string out;
    json::Writer w(out);
    serialize(w);
    return out;
}

// The tags come from device_model_tag, the same call serialize uses, so the described tag values
// match the written ones.
json::NamedShape qorv_type_shape(json::type_tag<DeviceMessage>, json::TypeCollection& c) {
    return json::tagged_variant_shape(
        "deviceType", {
                          json::unnamed_alternative(std::string(device_model_tag(DeviceModel::DravikV3)),
                                                    json::inline_type_of<dravik_v3::DravikV3Message>(c)),
                          json::unnamed_alternative(std::string(device_model_tag(DeviceModel::KestoV3)),
                                                    json::inline_type_of<kesto_v3::KestoV3Message>(c)),
                          json::unnamed_alternative(std::string(device_model_tag(DeviceModel::KestoV4)),
                                                    json::inline_type_of<kesto_v4::KestoV4Message>(c)),
                      });
}

json::NamedShape qorv_type_shape(json::type_tag<DeviceMessageReceived>, json::TypeCollection& c) {
    return json::struct_shape({json::field<DeviceMessage>("message", c)});
}

// Returns the reference for the outer payload type; its shape reaches DeviceMessage through the
// "message" field.
json::TypeReference register_device_message_types(json::TypeCollection& collection) {
    return json::type_reference<DeviceMessageReceived>(collection);
}

}  // namespace app_lib::state
