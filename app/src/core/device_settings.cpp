#include "core/device_settings.hpp"

namespace app_lib::commands::connection {

namespace json = qorv_hardware::json;

void DeviceSettings::serialize(json::Writer& w) const {
    begin_tagged(w, "type");
    w.key("settings");
    std::visit([&](const auto& settings) { json::write_value(w, settings); }, value);
    w.end_object();
}

std::string DeviceSettings::to_json() const {
    return json::written([&](json::Writer& w) { serialize(w); });
}

json::NamedShape qorv_type_shape(json::type_tag<DeviceSettings>, json::TypeCollection& c) {
    return json::tagged_variant_shape("type",
                                      qorv_hardware::devices::Models::alternatives<qorv_hardware::devices::SettingsOf>(
                                          [&]<class S>(std::string tag, json::type_tag<S>) {
                                              return json::alternative(std::move(tag), {json::field<S>("settings", c)});
                                          }));
}

json::TypeReference register_device_settings_types(json::TypeCollection& collection) {
    return json::type_reference<DeviceSettings>(collection);
}

}  // namespace app_lib::commands::connection
