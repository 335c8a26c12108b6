/*
 * Writes a model-tagged device message and the event payload that carries it, and describes both
 * shapes to the type collection. serialize opens one object with "deviceType", and the model's
 * message then writes its own tagged members into that same object. This keeps the tag and the
 * message's fields as siblings. The shape matches this with unnamed alternatives whose member
 * types are inlined.
 */
#include "core/device_message.hpp"

namespace app_lib::state {

namespace json = qorv_hardware::json;

void DeviceMessage::serialize(json::Writer& w) const {
    begin_tagged(w, "deviceType");
    std::visit([&](const auto& message) { json::write_tagged_members(w, message); }, value);
    // Closes the object that begin_tagged opened; the message's members must not close it
    // themselves.
    w.end_object();
}

void DeviceMessageReceived::serialize(json::Writer& w) const {
    w.begin_object();
    w.key("message");
    message.serialize(w);
    w.end_object();
}

std::string DeviceMessageReceived::to_json() const {
    return json::written([&](json::Writer& w) { serialize(w); });
}

json::NamedShape qorv_type_shape(json::type_tag<DeviceMessage>, json::TypeCollection& c) {
    // The model's message continues the object that "deviceType" opens.
    return json::tagged_variant_shape(
        "deviceType", qorv_hardware::devices::Models::alternatives<qorv_hardware::devices::MessageOf>(
                          [&]<class M>(std::string tag, json::type_tag<M>) {
                              return json::unnamed_alternative(std::move(tag), json::inline_type_of<M>(c));
                          }));
}

json::NamedShape qorv_type_shape(json::type_tag<DeviceMessageReceived>, json::TypeCollection& c) {
    return json::struct_shape({json::field<DeviceMessage>("message", c)});
}

// Registering the payload also registers DeviceMessage, which is reached through its "message"
// field.
json::TypeReference register_device_message_types(json::TypeCollection& collection) {
    return json::type_reference<DeviceMessageReceived>(collection);
}

}  // namespace app_lib::state
