/*
 * Describes the Dravik V3 to the shared page model. It says which settings rows belong to the
 * device and which to each axis, and gives the page's texts and the pending flags in page order.
 * It also names the status message and its single per-axis flag. page_model is chosen for
 * DravikV3Device by its type_identity argument and returns this constant-only description.
 */
#pragma once

// The Dravik V3 on the page: see models/model/page_model.hpp.

#include <array>
#include <string_view>
#include <type_traits>

#include "models/dravik_v3/device.hpp"
#include "models/dravik_v3/settings_table.hpp"
#include "models/model/page_model.hpp"

namespace qorv_hardware::devices::dravik_v3 {

struct DravikV3Page {
    using EntryMessage = DravikV3AxisMessage;
    using EntrySettings = DravikV3AxisSettings;
    static constexpr auto DEVICE_ROWS = rows::DEVICE_SETTINGS;
    static constexpr auto ENTRY_ROWS = rows::AXIS_SETTINGS;

    static constexpr model::PageTexts TEXTS{"Dravik v3", "Unsupported message type: ", "Unsupported message type: "};
    // The pending flags, in the page's order.
    static constexpr std::array<std::string_view, 5> PENDING{"serialEcho", "serialOutputMode", "serialDelimiterChar",
                                                             "serialRecordMarker", "serialTerminatorChar"};
    // There is one pending name per axis setting, in the order of the axis settings' members.
    static constexpr std::array<std::string_view, 6> ENTRY_PENDING{"unitsReported",     "scaleDirection",
                                                                   "longScaleMode",     "linearMultiplier",
                                                                   "displayResolution", "encoderSensitivityMode"};
    // Bit i of the status is axis i's connection.
    static constexpr std::string_view STATUS_MESSAGE = "axisStatusUpdate";
    // The single flag reads bit i of the status as axis i's connection; its second text is empty.
    static constexpr std::array<model::PageAxisFlag, 1> AXIS_FLAGS{{{"connected", ""}}};
};

constexpr DravikV3Page page_model(std::type_identity<DravikV3Device>) { return {}; }

}  // namespace qorv_hardware::devices::dravik_v3
