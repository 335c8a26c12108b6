/*
 * Writes the connected model's settings as one object holding the model tag under "type" and the
 * settings under "settings". It also describes that shape to the type collection as one
 * alternative per model.
 */
#include "core/device_settings.hpp"

#include <type_traits>
#include <variant>

namespace app_lib::commands::connection {

namespace json = qorv_hardware::json;

void DeviceSettings::serialize(json::Writer& w) const {
    begin_tagged(w, "type");
    w.key("settings");
    // with_model picks the device type from model(), which comes from the held alternative. That
    // device's static writer then formats the matching settings value.
    qorv_hardware::devices::Models::with_model(model(), [&]<class Device>(std::type_identity<Device>) {
        Device::write_settings_value(w, std::get<qorv_hardware::devices::SettingsOf<Device>>(value));
    });
    w.end_object();
}

std::string DeviceSettings::to_json() const {
    return json::written([&](json::Writer& w) { serialize(w); });
}

json::NamedShape qorv_type_shape(json::type_tag<DeviceSettings>, json::TypeCollection& c) {
    return json::tagged_variant_shape("type",
                                      qorv_hardware::devices::Models::alternatives<qorv_hardware::devices::SettingsOf>(
                                          [&]<class S>(std::string tag, json::type_tag<S>) {
                                              // Unlike the message shape, each alternative here
                                              // nests the model's settings under a named
                                              // "settings" field.
                                              return json::alternative(std::move(tag), {json::field<S>("settings", c)});
                                          }));
}

json::TypeReference register_device_settings_types(json::TypeCollection& collection) {
    return json::type_reference<DeviceSettings>(collection);
}

}  // namespace app_lib::commands::connection
