/*
 * Builds one fixed set of sample data for the page's tests: a message of each of the ten
 * KestoV4Message alternatives, one of each of the seven per-axis alternatives, a full settings
 * object and a port. The messages follow the order of the message variant. Most sample values are
 * not the members' defaults, and the settings differ from axis to axis in units, direction and
 * multiplier.
 */
#pragma once

// The Kesto V4's samples for the page's tests: see models/model/page_samples.hpp.

#include <cstddef>
#include <type_traits>

#include "link/baud_rate.hpp"
#include "models/kesto_v4/device.hpp"
#include "models/model/page_samples.hpp"

namespace qorv_hardware::devices::kesto_v4 {

inline model::PageSamples<KestoV4Device> page_samples(std::type_identity<KestoV4Device>) {
    using M = KestoV4Message;
    using A = KestoV4AxisMessage;
    // Wraps one per-axis alternative in the outer message for a 0-based axis, so axis(1, ...)
    // stands for the device's axis 2.
    auto axis = [](std::size_t index, A::Value value) { return M{M::AxisMessage{index, A{value}}}; };
    model::PageSamples<KestoV4Device> out;
    // Each per-axis sample names a different axis below AXIS_COUNT. The status sample reads as OK
    // for axes 0 and 2 (0x05), low battery on axis 2 (0x04) and connected for axes 0 to 2 (0x07).
    out.messages = {
        M{M::AxisReading{2, 0.0123456}},
        M{M::SerialEchoModeSet{KestoV4SerialEchoMode::Disabled}},
        M{M::SerialOutputModeSet{KestoV4SerialOutputMode::PositionUnitsTx}},
        M{M::KeyboardOutputModeSet{KestoV4KeyboardOutputMode::PositionUnits}},
        M{M::SerialDelimiterModeSet{KestoV4SerialDelimiterMode::Comma}},
        M{M::SerialRecordMarkerModeSet{KestoV4SerialRecordMarkerMode::Enabled}},
        M{M::SerialTerminatorModeSet{KestoV4SerialTerminatorMode::Semicolon}},
        axis(1, A::UnitsReportedSet{KestoV4UnitsReported::Inches}),
        axis(3, A::ScaleDirectionModeSet{KestoV4ScaleDirectionMode::Reversed}),
        axis(0, A::LongScaleUsageSet{KestoV4LongScaleUsage::Enabled}),
        axis(5, A::OutputPortsSet{KestoV4OutputPorts::KeyboardOnly}),
        axis(2, A::LinearMultiplierSet{KestoV4LinearMultiplier{1.25}}),
        axis(7, A::DisplayResolutionSet{KestoV4DisplayResolution::Dp4}),
        axis(4, A::KeyboardDelimitersSet{{KestoV4KeyboardDelimiter::Tab, KestoV4KeyboardDelimiter::Enter,
                                          KestoV4KeyboardDelimiter::None}}),
        M{M::AxisStatusUpdated{KestoV4AxisStatus{0x05, 0x04, 0x07}}},
        M{M::Unrecognized{"ERR 7"}},
    };

    KestoV4Settings& settings = out.settings;
    settings.serial_echo = KestoV4SerialEchoMode::Enabled;
    settings.serial_output_mode = KestoV4SerialOutputMode::PositionUnits;
    settings.keyboard_output_mode = KestoV4KeyboardOutputMode::Position;
    settings.serial_delimiter_char = KestoV4SerialDelimiterMode::Tab;
    settings.serial_record_marker = KestoV4SerialRecordMarkerMode::Disabled;
    settings.serial_terminator_char = KestoV4SerialTerminatorMode::CrLf;
    // Even axes report MM and odd ones Inches; only axis 3 is reversed and only axis 2 has
    // multiplier 1.25, so axis 2 is MM, default direction, factor 1.25.
    for (std::size_t i = 0; i < settings.per_axis_settings.size(); ++i) {
        KestoV4AxisSettings& a = settings.per_axis_settings[i];
        a.units_reported = i % 2 == 0 ? KestoV4UnitsReported::MM : KestoV4UnitsReported::Inches;
        a.scale_direction = i == 3 ? KestoV4ScaleDirectionMode::Reversed : KestoV4ScaleDirectionMode::Default;
        a.long_scale_mode = KestoV4LongScaleUsage::Disabled;
        a.output_ports = KestoV4OutputPorts::SerialAndKeyboard;
        a.linear_multiplier = KestoV4LinearMultiplier{i == 2 ? 1.25 : 1.0};
        a.display_resolution = KestoV4DisplayResolution::Dp3;
        // Every axis gets the same three delimiters, listed in the order of the device's delimiter
        // numbers 1 to 3.
        a.keyboard_delimiters = {KestoV4KeyboardDelimiter::Tab, KestoV4KeyboardDelimiter::None,
                                 KestoV4KeyboardDelimiter::Enter};
    }
    out.port = messages::DevicePort{messages::DeviceModel::KestoV4, "COM3", SerialBaudRate::B9600, "2.1"};
    return out;
}

}  // namespace qorv_hardware::devices::kesto_v4
