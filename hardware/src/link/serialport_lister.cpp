/*
 * Lists the system's serial ports through libserialport and turns each into a PortInfo, naming its
 * transport and, for USB, its vendor and product ids. A failed listing becomes a SerialError of
 * kind Other.
 */
#include "link/serialport_lister.hpp"

#include <libserialport.h>

#include <string>

#include "json/writer.hpp"

namespace qorv_hardware::devices {

namespace {

// Every failure code maps to kind Other. Only SP_ERR_FAIL carries the system's own text;
// SP_ERR_SUPP and any other code get fixed wording.
SerialError listing_error(sp_return code) {
    if (code == SP_ERR_FAIL) {
        char* text = sp_last_error_message();
        // The operating system's text, in whatever encoding its locale has.
        std::string message = text != nullptr ? json::valid_utf8(text) : "listing serial ports failed";
        // The message has already been copied into `message`, so the library's copy can be freed
        // before returning.
        sp_free_error_message(text);
        return SerialError{SerialErrorKind::Other, message};
    }
    if (code == SP_ERR_SUPP) {
        return SerialError{SerialErrorKind::Other, "listing serial ports is not supported here"};
    }
    return SerialError{SerialErrorKind::Other, "listing serial ports failed"};
}

}  // namespace

std::expected<std::vector<PortInfo>, SerialError> SystemPortLister::list_ports() {
    sp_port** ports = nullptr;
    if (const sp_return code = sp_list_ports(&ports); code != SP_OK) {
        return std::unexpected(listing_error(code));
    }
    std::vector<PortInfo> listed;
    // A null list or its null terminator ends the walk; a port with no name is skipped.
    for (sp_port** port = ports; port != nullptr && *port != nullptr; ++port) {
        const char* name = sp_get_port_name(*port);
        if (name == nullptr) {
            continue;
        }
        PortInfo info{name, PortKind::Other, 0, 0};
        if (sp_get_port_transport(*port) == SP_TRANSPORT_USB) {
            info.kind = PortKind::Usb;
            int vendor = 0;
            int product = 0;
            // When the id lookup fails the port stays Usb with both ids left at 0.
            if (sp_get_port_usb_vid_pid(*port, &vendor, &product) == SP_OK) {
                info.usb_vendor_id = static_cast<std::uint16_t>(vendor);
                info.usb_product_id = static_cast<std::uint16_t>(product);
            }
        }
        listed.push_back(std::move(info));
    }
    // Each name was copied into a std::string when its PortInfo was built, so freeing the
    // library's list leaves `listed` intact.
    sp_free_port_list(ports);
    return listed;
}

}  // namespace qorv_hardware::devices
