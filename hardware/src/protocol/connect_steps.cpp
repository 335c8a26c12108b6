/*
 * Opens the port and identifies the device by its firmware query, then turns the identified port
 * into the link a connected device polls through. into_link consumes the IdentifiedPort, so it can
 * only follow a successful open_and_identify; its queue starts with one reading request per axis.
 */
#include "protocol/connect_steps.hpp"

namespace qorv_hardware::devices::shared {

std::expected<IdentifiedPort, ConnectError> open_and_identify(const std::string& port_name, SerialBaudRate baud_rate,
                                                              const PortOpener& opener, char terminator,
                                                              std::string_view banner, std::string_view line_ends) {
    auto opened = opener(port_name, baud_rate);
    if (!opened) {
        return std::unexpected(ConnectError::connection_failed(port_name, std::move(opened).error(), baud_rate));
    }
    // The buffer exists before the query so that any bytes left after the firmware reply stay in
    // it and move into the link; firmware_version stays empty until the query succeeds.
    IdentifiedPort identified{std::move(*opened), LineBuffer{line_ends}, std::string{}, port_name, baud_rate};
    auto firmware_version = query_firmware_version(*identified.port, identified.buffer, terminator, banner);
    if (!firmware_version) {
        return std::unexpected(
            ConnectError::from_firmware_query(port_name, std::move(firmware_version).error(), baud_rate));
    }
    identified.firmware_version = std::move(*firmware_version);
    return identified;
}

DeviceLink IdentifiedPort::into_link(std::size_t axis_count) && {
    CommandQueue queue;
    // For axis_count 3 the queue holds "r 1", "r 2" and "r 3", each LF-ended, in axis order; zero
    // axes leave it empty.
    for (std::size_t axis = 0; axis < axis_count; ++axis) queue.push(lf_axis_query("r", axis));
    return DeviceLink(std::move(port), std::move(port_name), baud_rate, std::move(firmware_version), std::move(buffer),
                      std::move(queue));
}

std::string lf_axis_query(std::string_view letters, std::size_t axis, char terminator) {
    return std::string(letters) + ' ' + std::to_string(axis + 1) + terminator;
}

}  // namespace qorv_hardware::devices::shared
