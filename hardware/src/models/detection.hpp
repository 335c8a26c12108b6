#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "link/baud_rate.hpp"
#include "link/errors.hpp"
#include "link/line_buffer.hpp"
#include "link/query.hpp"
#include "link/serial_port.hpp"
#include "models/model/messages.hpp"
#include "models/model_list.hpp"

namespace qorv_hardware::devices {

struct UsbId {
    std::uint16_t vendor;
    std::uint16_t product;
    friend bool operator==(const UsbId&, const UsbId&) = default;
};

// USB adapters whose ports are probed; both numbers must match.
inline constexpr std::array<UsbId, 3> ACCEPTED_USB_IDS{{
    {0x10C4, 0xEA60},
    {0x04D8, 0xC246},
    {0x04D8, 0x0000},
}};

// The order rates are tried in: the common ones first, 1200 baud last.
inline constexpr std::array<SerialBaudRate, 7> PROBE_BAUD_ORDER{
    SerialBaudRate::B9600,  SerialBaudRate::B19200,  SerialBaudRate::B2400, SerialBaudRate::B38400,
    SerialBaudRate::B57600, SerialBaudRate::B115200, SerialBaudRate::B1200,
};

struct DeviceProbe {
    messages::DeviceModel model;
    char terminator;
    std::string_view banner;
};

// The models in the order they are probed at each rate; the first banner that comes back wins,
// so the Kesto V3 (asked with CR) goes before the Kesto V4, which answers with the same banner.
inline constexpr std::array PROBE_ORDER{
    messages::DeviceModel::DravikV3,
    messages::DeviceModel::KestoV3,
    messages::DeviceModel::KestoV4,
};

static_assert(names_each_model_once(PROBE_ORDER), "PROBE_ORDER must name every model of the list once");

// The probes run at each rate, one per model in PROBE_ORDER: each model's reply terminator and
// banner.
inline constexpr auto DEVICE_PROBES = [] {
    const auto by_model = Models::each([]<class Device>(std::type_identity<Device>) {
        using P = typename Device::Protocol;
        return DeviceProbe{P::MODEL, P::WAIT.terminator, P::BANNER};
    });
    std::array<DeviceProbe, PROBE_ORDER.size()> probes{};
    for (std::size_t i = 0; i < PROBE_ORDER.size(); ++i) {
        for (const DeviceProbe& probe : by_model) {
            if (probe.model == PROBE_ORDER[i]) probes[i] = probe;
        }
    }
    return probes;
}();

// Non-USB ports are always probed; USB ports only with an accepted (vendor, product) pair.
[[nodiscard]] bool is_probed_port(const PortInfo& port);

// Why the page could not name the port, or nothing when it can: the page sends the name back as
// a JSON string, so it must be UTF-8 without a NUL byte ("its name is not UTF-8", "its name
// holds a NUL byte").
[[nodiscard]] std::optional<std::string_view> unnameable_port_reason(std::string_view name);

// Why a port that could not be opened is left out, with what the user can do about it; nothing
// for a failure that is not the user's to fix (no device, a rate the port cannot take).
inline constexpr std::string_view PERMISSION_DENIED_REASON =
    "this user may not open it (permission denied): add the user to the group that owns the port, "
    "e.g. dialout, and log in again";
inline constexpr std::string_view BUSY_REASON =
    "another program holds it (a second instance of this one, for example): close that program";
[[nodiscard]] std::optional<std::string_view> unopenable_port_reason(const SerialError& error);

// Told of each listed port that the scan leaves out because the page could not name it or
// because the port refused to open for a reason above.
using SkippedPortFn = std::function<void(const PortInfo& port, std::string_view reason)>;

// Finds the devices on the listed ports: one entry per port at most, in list order, at the first
// rate of PROBE_BAUD_ORDER where a probe succeeds. A port the page could not name is neither
// probed nor listed, and a port refused for a reason of unopenable_port_reason is not tried at
// the other rates; `skipped` hears of both. Only a failed listing is an error.
[[nodiscard]] std::expected<std::vector<messages::DevicePort>, SerialError> detect_device_ports(
    PortLister& lister, const PortOpener& opener, const SkippedPortFn& skipped = {});

// The same over the system's ports and the termios port.
[[nodiscard]] std::expected<std::vector<messages::DevicePort>, SerialError> detect_device_ports(
    const SkippedPortFn& skipped = {});

}  // namespace qorv_hardware::devices
