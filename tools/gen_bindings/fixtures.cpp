#include "fixtures.hpp"

#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/device_message.hpp"
#include "core/device_settings.hpp"
#include "models/dravik_v3/page_samples.hpp"
#include "models/kesto_v3/page_samples.hpp"
#include "models/kesto_v4/page_samples.hpp"
#include "models/messages.hpp"
#include "models/model_list.hpp"

namespace gen_bindings {

namespace {

using app_lib::commands::connection::DeviceSettings;
using app_lib::state::DeviceMessage;
using app_lib::state::DeviceMessageReceived;
using qorv_hardware::messages::DevicePort;

// The file is named after the tags the writer put in: model, message type and, for a per-axis or
// per-transmitter message, the inner message's type, so that a renamed tag renames the file.
FixtureFile message_fixture(DeviceMessage message) {
    const std::string text = DeviceMessageReceived{std::move(message)}.to_json();
    const auto parsed = nlohmann::json::parse(text);
    const auto& body = parsed.at("message");
    std::string name =
        fmt::format("{}.{}", body.at("deviceType").get<std::string>(), body.at("type").get<std::string>());
    if (const auto inner = body.find("message"); inner != body.end() && inner->is_object()) {
        name += "." + inner->at("type").get<std::string>();
    }
    return {name + ".json", text + "\n"};
}

FixtureFile settings_fixture(const DeviceSettings& settings) {
    return {fmt::format("{}.deviceSettings.json", qorv_hardware::messages::device_model_tag(settings.model())),
            settings.to_json() + "\n"};
}

FixtureFile port_fixture(const DevicePort& port) {
    return {fmt::format("{}.devicePort.json", qorv_hardware::messages::device_model_tag(port.type)),
            qorv_hardware::messages::device_port_json(port) + "\n"};
}

// A model's samples (its page_samples.hpp) as fixtures: each message, then the settings and the port.
template <class Device>
void model_fixtures(std::vector<FixtureFile>& out) {
    auto samples = page_samples(std::type_identity<Device>{});
    for (auto& message : samples.messages) out.push_back(message_fixture(DeviceMessage{std::move(message)}));
    out.push_back(settings_fixture(DeviceSettings{std::move(samples.settings)}));
    out.push_back(port_fixture(samples.port));
}

}  // namespace

std::vector<FixtureFile> fixture_files() {
    std::vector<FixtureFile> out;
    static constexpr auto per_model = qorv_hardware::devices::Models::each(
        []<class Device>(std::type_identity<Device>) { return &model_fixtures<Device>; });
    for (const auto add : per_model) add(out);
    return out;
}

}  // namespace gen_bindings
