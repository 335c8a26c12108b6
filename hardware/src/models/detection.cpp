/*
 * Finds known devices on the serial ports a lister reports. Each port must pass the USB filter and
 * the name check. It is then opened at each rate of PROBE_BAUD_ORDER in turn and offered the
 * probes of DEVICE_PROBES until a banner comes back. An opened port is closed before the next
 * open. A port dropped for its name, or for a permission or busy failure, is reported to the
 * optional skipped callback.
 */
#include "models/detection.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "json/writer.hpp"
#include "link/serialport_lister.hpp"

namespace qorv_hardware::devices {

namespace {

struct Identified {
    messages::DeviceModel model;
    std::string fw_version;
};

// Runs the three probes on one freshly opened port; the first banner wins.
std::optional<Identified> identify(SerialPort& port) {
    LineBuffer buffer;
    for (const DeviceProbe& probe : DEVICE_PROBES) {
        // A probe without a matching reply is passed over, its error is dropped, and the next
        // probe is asked.
        auto version = query_firmware_version(port, buffer, probe.terminator, probe.banner);
        if (version) {
            return Identified{probe.model, std::move(*version)};
        }
    }
    // No probe answered, so the caller closes the port and tries the next rate.
    return std::nullopt;
}

}  // namespace

bool is_probed_port(const PortInfo& port) {
    if (port.kind != PortKind::Usb) {
        return true;
    }
    const UsbId id{port.usb_vendor_id, port.usb_product_id};
    // Both numbers must match: (0x04D8, 0x0000) matches the third entry, while (0x04D8, 0x1234)
    // matches none and that port is not probed.
    return std::ranges::find(ACCEPTED_USB_IDS, id) != ACCEPTED_USB_IDS.end();
}

std::optional<std::string_view> unnameable_port_reason(std::string_view name) {
    // This check comes first, so a name with both faults is reported for its NUL byte.
    if (name.find('\0') != std::string_view::npos) {
        return "its name holds a NUL byte";
    }
    if (!json::is_utf8(name)) {
        return "its name is not UTF-8";
    }
    return std::nullopt;
}

std::optional<std::string_view> unopenable_port_reason(const SerialError& error) {
    switch (error.kind) {
        case SerialErrorKind::PermissionDenied: return PERMISSION_DENIED_REASON;
        case SerialErrorKind::Busy: return BUSY_REASON;
        // Any other failure gives nothing, and the caller tries the port again at the next rate.
        default: return std::nullopt;
    }
}

std::expected<std::vector<messages::DevicePort>, SerialError> detect_device_ports(PortLister& lister,
                                                                                  const PortOpener& opener,
                                                                                  const SkippedPortFn& skipped) {
    auto ports = lister.list_ports();
    if (!ports) {
        // A failed listing is the only error this function returns.
        return std::unexpected(std::move(ports).error());
    }
    std::vector<messages::DevicePort> found;
    for (const PortInfo& info : *ports) {
        if (!is_probed_port(info)) {
            continue;
        }
        if (const auto reason = unnameable_port_reason(info.name)) {
            if (skipped) {
                skipped(info, *reason);
            }
            continue;
        }
        // A port that fails to open for other reasons, or answers no probe, at every rate is left
        // out without a callback.
        for (const SerialBaudRate rate : PROBE_BAUD_ORDER) {
            auto port = opener(info.name, rate);
            if (!port) {
                // Neither a permission nor another holder changes with the rate.
                if (const auto reason = unopenable_port_reason(port.error())) {
                    if (skipped) {
                        skipped(info, *reason);
                    }
                    break;
                }
                continue;
            }
            auto identified = identify(**port);
            port->reset();  // close before anything else opens it again
            if (identified) {
                found.push_back(
                    messages::DevicePort{identified->model, info.name, rate, std::move(identified->fw_version)});
                // The loop stops at the first rate that identifies the device, so each port gives
                // one entry at most.
                break;
            }
        }
    }
    return found;
}

std::expected<std::vector<messages::DevicePort>, SerialError> detect_device_ports(const SkippedPortFn& skipped) {
    SystemPortLister lister;
    return detect_device_ports(lister, system_port_opener(), skipped);
}

}  // namespace qorv_hardware::devices
