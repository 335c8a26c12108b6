/*
 * Writes a device's settings as JSON and describes that JSON's shape for the type collection. The
 * settings are nested rather than inlined: serialize writes the model tag under "type" and the
 * variant's settings object under "settings", e.g. {"type": tag, "settings": {...}}. The shape
 * declares a variant tagged by "type" whose alternatives each carry one "settings" field of that
 * model's settings type, and to_json runs the writer into a new string.
 */
#include "device_settings.hpp"

#include <type_traits>

namespace app_lib::commands::connection {

namespace json = qorv_hardware::json;
namespace dravik_v3 = qorv_hardware::devices::dravik_v3;
namespace kesto_v3 = qorv_hardware::devices::kesto_v3;
namespace kesto_v4 = qorv_hardware::devices::kesto_v4;
using qorv_hardware::messages::device_model_tag;
using qorv_hardware::messages::DeviceModel;

// Each DeviceModel value, used as a variant index, must name that model's settings type;
// reordering either the enum or the variant stops the build.
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(DeviceModel::DravikV3), DeviceSettings::Value>,
                   dravik_v3::DravikV3Settings>);
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(DeviceModel::KestoV3), DeviceSettings::Value>,
                   kesto_v3::KestoV3Settings>);
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(DeviceModel::KestoV4), DeviceSettings::Value>,
                   kesto_v4::KestoV4Settings>);

void DeviceSettings::serialize(json::Writer& w) const {
    w.begin_object();
    w.key("type");
    w.string(device_model_tag(model()));
    w.key("settings");
    // Whichever settings type the variant holds writes the value under the "settings" key opened
    // just above.
    std::visit([&](const auto& settings) { settings.serialize(w); }, value);
    w.end_object();
}

std::string DeviceSettings::to_json() const {
    std::string out;
    json::Writer w(out);
    serialize(w);
    return out;
}

// Tags come from device_model_tag, as in serialize, so the described "type" values match what is
// written.
json::NamedShape qorv_type_shape(json::type_tag<DeviceSettings>, json::TypeCollection& c) {
    return json::tagged_variant_shape("type",
                                      {
                                          json::alternative(std::string(device_model_tag(DeviceModel::DravikV3)),
                                                            {json::field<dravik_v3::DravikV3Settings>("settings", c)}),
                                          json::alternative(std::string(device_model_tag(DeviceModel::KestoV3)),
                                                            {json::field<kesto_v3::KestoV3Settings>("settings", c)}),
                                          json::alternative(std::string(device_model_tag(DeviceModel::KestoV4)),
                                                            {json::field<kesto_v4::KestoV4Settings>("settings", c)}),
                                      });
}

// Returns the reference for DeviceSettings; each settings type is reached through its "settings"
// field.
json::TypeReference register_device_settings_types(json::TypeCollection& collection) {
    return json::type_reference<DeviceSettings>(collection);
}

}  // namespace app_lib::commands::connection
