#pragma once

// The Kesto V3 on the page: see models/model/page_model.hpp. It keeps no axis flags.

#include <array>
#include <string_view>
#include <type_traits>

#include "models/kesto_v3/device.hpp"
#include "models/kesto_v3/settings_table.hpp"
#include "models/model/page_model.hpp"

namespace qorv_hardware::devices::kesto_v3 {

struct KestoV3Page {
    using EntryMessage = KestoV3TransmitterMessage;
    using EntrySettings = KestoV3TransmitterSettings;
    static constexpr auto DEVICE_ROWS = rows::DEVICE_SETTINGS;
    static constexpr auto ENTRY_ROWS = rows::SLOT_SETTINGS;

    static constexpr model::PageTexts TEXTS{"Kesto v3", "Unhandled message: ", "Unhandled message "};
    // The pending flags, in the page's order.
    static constexpr std::array<std::string_view, 6> PENDING{
        "outputMode", "delimiterChar", "echoMode", "recordMarkerMode", "terminatorChar", "rfChannelSelection"};
    static constexpr std::array<std::string_view, 3> ENTRY_PENDING{"unitsReported", "scaleDirection", "longScaleUsage"};
    // No status message: the page keeps no axis flags.
    static constexpr std::string_view STATUS_MESSAGE{};
    static constexpr std::array<model::PageAxisFlag, 0> AXIS_FLAGS{};
};

constexpr KestoV3Page page_model(std::type_identity<KestoV3Device>) { return {}; }

}  // namespace qorv_hardware::devices::kesto_v3
