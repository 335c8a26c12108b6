/*
 * Builds the sample data the page's tests use for the Dravik V3: one message of each kind, a full
 * settings value and a found port. Each call returns a fresh PageSamples.
 */
#pragma once

// The Dravik V3's samples for the page's tests: see models/model/page_samples.hpp.

#include <cstddef>
#include <type_traits>

#include "link/baud_rate.hpp"
#include "models/dravik_v3/device.hpp"
#include "models/model/page_samples.hpp"

namespace qorv_hardware::devices::dravik_v3 {

inline model::PageSamples<DravikV3Device> page_samples(std::type_identity<DravikV3Device>) {
    using M = DravikV3Message;
    using A = DravikV3AxisMessage;
    // Wraps an axis message in the device message together with its axis index.
    auto axis = [](std::size_t index, A::Value value) { return M{M::AxisMessage{index, A{value}}}; };
    model::PageSamples<DravikV3Device> out;
    // The list holds a reading, each device-wide set, each axis set spread over axes 0 to 2, a
    // status and an unrecognized line. The status 0x05 has bits 0 and 2 set, so by the page's rule
    // axes 0 and 2 show as connected and axis 1 does not.
    out.messages = {
        M{M::AxisReading{1, -0.2540}},
        M{M::SerialEchoModeSet{DravikV3SerialEchoMode::Enabled}},
        M{M::SerialOutputModeSet{DravikV3SerialOutputMode::PositionTx}},
        M{M::SerialDelimiterModeSet{DravikV3SerialDelimiterMode::Space}},
        M{M::SerialRecordMarkerModeSet{DravikV3SerialRecordMarkerMode::Disabled}},
        M{M::SerialTerminatorModeSet{DravikV3SerialTerminatorMode::LfCr}},
        axis(0, A::UnitsReportedSet{DravikV3UnitsReported::Inches}),
        axis(1, A::ScaleDirectionModeSet{DravikV3ScaleDirectionMode::Reversed}),
        axis(2, A::LongScaleUsageSet{DravikV3LongScaleUsage::Enabled}),
        axis(1, A::LinearMultiplierSet{DravikV3LinearMultiplier{0.5}}),
        axis(0, A::DisplayResolutionSet{DravikV3DisplayResolution::Dp2}),
        axis(2, A::EncoderSensitivityModeSet{DravikV3EncoderSensitivityMode::Sense3}),
        M{M::AxisStatusUpdate{DravikV3AxisStatus{0x05}}},
        M{M::Unrecognized{"?"}},
    };

    DravikV3Settings& settings = out.settings;
    settings.serial_echo = DravikV3SerialEchoMode::Disabled;
    settings.serial_output_mode = DravikV3SerialOutputMode::Position;
    settings.serial_delimiter_char = DravikV3SerialDelimiterMode::Comma;
    settings.serial_record_marker = DravikV3SerialRecordMarkerMode::Enabled;
    settings.serial_terminator_char = DravikV3SerialTerminatorMode::Cr;
    // Every axis is filled, and the axes differ: axis 1 reports inches and axis 2 uses the long
    // scale, while the others take MM and no long scale.
    for (std::size_t i = 0; i < settings.per_axis_settings.size(); ++i) {
        DravikV3AxisSettings& a = settings.per_axis_settings[i];
        a.units_reported = i == 1 ? DravikV3UnitsReported::Inches : DravikV3UnitsReported::MM;
        a.scale_direction = DravikV3ScaleDirectionMode::Default;
        a.long_scale_mode = i == 2 ? DravikV3LongScaleUsage::Enabled : DravikV3LongScaleUsage::Disabled;
        a.linear_multiplier = DravikV3LinearMultiplier{1.0};
        a.display_resolution = DravikV3DisplayResolution::Dp3;
        a.encoder_sensitivity_mode = DravikV3EncoderSensitivityMode::Sense1;
    }
    // The found port names the same model, a rate from the probe list and a firmware text.
    out.port = messages::DevicePort{messages::DeviceModel::DravikV3, "/dev/ttyUSB0", SerialBaudRate::B115200, "3.04"};
    return out;
}

}  // namespace qorv_hardware::devices::dravik_v3
