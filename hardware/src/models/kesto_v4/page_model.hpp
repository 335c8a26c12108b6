/*
 * Describes the Kesto V4 to the page as a traits struct: the message and settings types of each
 * axis entry, the settings rows the page shows for the whole device and for each axis, its texts,
 * the names of the pending flags and the status flags. page_model is chosen by overload on
 * std::type_identity of the device type, so generic page code finds this struct through
 * KestoV4Device alone.
 */
#pragma once

// The Kesto V4 on the page: see models/model/page_model.hpp.

#include <array>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "models/kesto_v4/device.hpp"
#include "models/kesto_v4/settings_table.hpp"
#include "models/model/page_model.hpp"

namespace qorv_hardware::devices::kesto_v4 {

struct KestoV4Page {
    using EntryMessage = KestoV4AxisMessage;
    using EntrySettings = KestoV4AxisSettings;
    static constexpr auto DEVICE_ROWS = rows::DEVICE_SETTINGS;
    // An axis entry shows the six axis rows and then the keyboard-delimiter confirmation, which no
    // settings row makes.
    static constexpr auto ENTRY_ROWS = std::tuple_cat(rows::AXIS_SETTINGS, rows::AXIS_CONFIRMATIONS_BEYOND_ROWS);

    static constexpr model::PageTexts TEXTS{"Kesto v4", "Unhandled message ", "Unhandled message "};
    // The pending flags, in the page's order.
    static constexpr std::array<std::string_view, 6> PENDING{"serialEcho",           "serialOutputMode",
                                                             "serialDelimiterChar",  "serialRecordMarker",
                                                             "serialTerminatorChar", "keyboardOutputMode"};
    static constexpr std::array<std::string_view, 7> ENTRY_PENDING{
        "unitsReported",    "scaleDirection",    "longScaleMode",     "outputPorts",
        "linearMultiplier", "displayResolution", "keyboardDelimiters"};
    // Bit i of each mask is axis i.
    static constexpr std::string_view STATUS_MESSAGE = "axisStatusUpdated";
    // Each flag pairs the page's name with the status field whose bits it reads; an okByte of 0x05
    // marks axes 0 and 2 as ok.
    static constexpr std::array<model::PageAxisFlag, 3> AXIS_FLAGS{
        {{"connected", "connectedByte"}, {"ok", "okByte"}, {"lowBattery", "lowBatteryByte"}}};
};

constexpr KestoV4Page page_model(std::type_identity<KestoV4Device>) { return {}; }

}  // namespace qorv_hardware::devices::kesto_v4
