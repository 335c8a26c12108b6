#pragma once

// The settings of the connected device, tagged by its model.

#include <string>
#include <string_view>

#include "core/model_value.hpp"
#include "json/type_description.hpp"
#include "json/writer.hpp"

namespace app_lib::commands::connection {

inline constexpr std::string_view MODULE_PATH = "app_lib::commands::connection";

struct DeviceSettings : core::ModelValue<qorv_hardware::devices::SettingsOf> {
    // {"type":<model>,"settings":<the model's settings object>}
    void serialize(qorv_hardware::json::Writer& w) const;
    std::string to_json() const;

    friend bool operator==(const DeviceSettings&, const DeviceSettings&) = default;
};

constexpr qorv_hardware::json::TypeMeta qorv_type_meta(qorv_hardware::json::type_tag<DeviceSettings>) {
    return {"DeviceSettings", MODULE_PATH};
}
qorv_hardware::json::NamedShape qorv_type_shape(qorv_hardware::json::type_tag<DeviceSettings>,
                                                qorv_hardware::json::TypeCollection& collection);

// Registers DeviceSettings and every model's settings types it reaches.
qorv_hardware::json::TypeReference register_device_settings_types(qorv_hardware::json::TypeCollection& collection);

}  // namespace app_lib::commands::connection
