#pragma once

// A device message tagged by the model that sent it, and the payload of the event that
// carries one to the page.

#include <string>
#include <string_view>

#include "core/model_value.hpp"
#include "json/type_description.hpp"
#include "json/writer.hpp"

namespace app_lib::state {

inline constexpr std::string_view MODULE_PATH = "app_lib::state";

struct DeviceMessage : core::ModelValue<qorv_hardware::devices::MessageOf> {
    // One object: "deviceType" first, then the model message's "type" and fields in the same object.
    void serialize(qorv_hardware::json::Writer& w) const;

    friend bool operator==(const DeviceMessage&, const DeviceMessage&) = default;
};

// The payload of the event "device-message-received".
struct DeviceMessageReceived {
    DeviceMessage message;

    // {"message":{...}}
    void serialize(qorv_hardware::json::Writer& w) const;
    // The payload as compact JSON text.
    std::string to_json() const;

    friend bool operator==(const DeviceMessageReceived&, const DeviceMessageReceived&) = default;
};

inline constexpr std::string_view DEVICE_MESSAGE_RECEIVED_EVENT = "device-message-received";

constexpr qorv_hardware::json::TypeMeta qorv_type_meta(qorv_hardware::json::type_tag<DeviceMessage>) {
    return {"DeviceMessage", MODULE_PATH};
}
qorv_hardware::json::NamedShape qorv_type_shape(qorv_hardware::json::type_tag<DeviceMessage>,
                                                qorv_hardware::json::TypeCollection& collection);

constexpr qorv_hardware::json::TypeMeta qorv_type_meta(qorv_hardware::json::type_tag<DeviceMessageReceived>) {
    return {"DeviceMessageReceived", MODULE_PATH};
}
qorv_hardware::json::NamedShape qorv_type_shape(qorv_hardware::json::type_tag<DeviceMessageReceived>,
                                                qorv_hardware::json::TypeCollection& collection);

// Registers DeviceMessageReceived and everything it reaches (DeviceMessage and every model's
// message type); answers the reference the event entry needs.
qorv_hardware::json::TypeReference register_device_message_types(qorv_hardware::json::TypeCollection& collection);

}  // namespace app_lib::state
