#include "testing/banner_device.hpp"

#include <vector>

#include "devices/line_buffer.hpp"
#include "devices/query.hpp"

namespace qorv_hardware::testing {

std::string firmware_reply_line(messages::DeviceModel model, std::string_view version) {
    const std::string_view banner =
        model == messages::DeviceModel::DravikV3 ? devices::DRAVIK_V3_FIRMWARE_BANNER : devices::KESTO_FIRMWARE_BANNER;
    return std::string(banner) + std::string(version);
}

char model_terminator(messages::DeviceModel model) {
    return model == messages::DeviceModel::KestoV3 ? devices::CR : devices::LF;
}

std::unique_ptr<PtyHarness> make_banner_device(messages::DeviceModel model, devices::SerialBaudRate baud_rate,
                                               std::string version) {
    auto device = std::make_unique<PtyHarness>(
        PtyHarness::Options{baud_rate, model_terminator(model), LineEnd::CrLf});
    device->set_line_handler([reply = firmware_reply_line(model, version)](std::string_view line) {
        if (devices::trim_blanks(line) == "v") {
            return std::vector<std::string>{reply};
        }
        return std::vector<std::string>{};
    });
    device->start();
    return device;
}

}  // namespace qorv_hardware::testing
