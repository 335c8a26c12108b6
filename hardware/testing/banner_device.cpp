/*
 * Builds simulated devices for detection tests that answer the firmware query with a model banner
 * plus version and stay silent on every other line.
 */
#include "testing/banner_device.hpp"

#include <vector>

#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing {

std::string firmware_reply_line(messages::DeviceModel model, std::string_view version) {
    // Only the Dravik V3 gets its own banner; every other model shares the receiver banner.
    const std::string_view banner = model == messages::DeviceModel::DravikV3 ? "Dravik 3 " : "Tarvexon RF Receiver ";
    return std::string(banner) + std::string(version);
}

char model_terminator(messages::DeviceModel model) { return model == messages::DeviceModel::KestoV3 ? '\r' : '\n'; }

std::unique_ptr<PtyHarness> make_banner_device(messages::DeviceModel model, devices::SerialBaudRate baud_rate,
                                               std::string version) {
    // The device splits incoming lines on the model's terminator but always ends its own lines
    // with CR LF.
    auto device = std::make_unique<PtyHarness>(PtyHarness::Options{baud_rate, model_terminator(model), LineEnd::CrLf});
    // The reply is built once and held by the handler, so it no longer depends on the `version`
    // argument.
    device->set_line_handler([reply = firmware_reply_line(model, version)](std::string_view line) {
        if (sim_trim(line) == "v") {
            return std::vector<std::string>{reply};
        }
        return std::vector<std::string>{};
    });
    device->start();
    return device;
}

}  // namespace qorv_hardware::testing
