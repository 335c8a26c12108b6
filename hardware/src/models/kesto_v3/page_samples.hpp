/*
 * Fills one PageSamples record with three parts. The first is a list of messages: a reading, each
 * device-wide setting reply, a slot reply of each kind, a learned transmitter and an unrecognised
 * line. The second is a cached settings record with three learned slots. The third is the port the
 * device sits on.
 */
#pragma once

// The Kesto V3's samples for the page's tests: see models/model/page_samples.hpp.

#include <cstddef>
#include <type_traits>

#include "link/baud_rate.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/model/page_samples.hpp"

namespace qorv_hardware::devices::kesto_v3 {

inline model::PageSamples<KestoV3Device> page_samples(std::type_identity<KestoV3Device>) {
    using M = KestoV3Message;
    using T = KestoV3TransmitterMessage;
    // Wraps one transmitter message value into the receiver message that carries it, tagged with
    // the given slot index.
    auto slot = [](std::size_t index, T::Value value) { return M{M::TransmitterMessage{index, T{value}}}; };
    model::PageSamples<KestoV3Device> out;
    // Most setting messages carry a value other than the cached one below, e.g. output mode
    // PositionUnitsTxSignal against PositionUnits, delimiter 44 against 9, echo Disabled against
    // Enabled.
    out.messages = {
        M{M::AxisReading{0, 0.1}},
        M{M::OutputModeSet{KestoV3OutputMode::PositionUnitsTxSignal}},
        M{M::DelimiterSet{KestoV3DelimiterChar{44}}},
        M{M::EchoSet{KestoV3EchoMode::Disabled}},
        M{M::RecordMarkerSet{KestoV3RecordMarkerMode::Enabled}},
        M{M::TerminatorCharSet{KestoV3TerminatorChar::Asterisk}},
        M{M::BaudSet{SerialBaudRate::B19200}},
        M{M::TransmitterAssociationSet{KestoV3TransmitterAssociationMode::Enabled}},
        M{M::RfChannelSet{KestoV3RfChannelSelection{12}}},
        slot(3, T::TransmitterAssociated{KestoV3Transmitter::EncoderTransmitter}),
        slot(0, T::UnitsReportedSet{KestoV3UnitsReported::DroDefined}),
        slot(1, T::ScaleDirectionSet{KestoV3ScaleDirectionMode::Reversed}),
        slot(0, T::LongScaleUsageSet{KestoV3LongScaleUsageMode::Disabled}),
        M{M::TransmitterLearned{5, KestoV3Transmitter::SPCTransmitter}},
        M{M::Unrecognized{"Learn mode timeout"}},
    };

    // Slot indices into transmitters are 0-based, so transmitters[5] is the sixth slot, the one
    // the TransmitterLearned sample above also names.
    KestoV3Settings& settings = out.settings;
    settings.output_mode = KestoV3OutputMode::PositionUnits;
    settings.delimiter_char = KestoV3DelimiterChar{9};
    settings.echo_mode = KestoV3EchoMode::Enabled;
    settings.record_marker_mode = KestoV3RecordMarkerMode::Disabled;
    settings.terminator_char = KestoV3TerminatorChar::CrLf;
    settings.rf_channel_selection = KestoV3RfChannelSelection{3};
    // Slots 0, 1 and 5 learned; the others empty.
    settings.transmitters[0] = KestoV3TransmitterSettings{KestoV3UnitsReported::MM, KestoV3ScaleDirectionMode::Default,
                                                          KestoV3LongScaleUsageMode::Enabled};
    settings.transmitters[1] = KestoV3TransmitterSettings{
        KestoV3UnitsReported::Inches, KestoV3ScaleDirectionMode::Reversed, KestoV3LongScaleUsageMode::Disabled};
    settings.transmitters[5] = KestoV3TransmitterSettings{
        KestoV3UnitsReported::DroDefined, KestoV3ScaleDirectionMode::Default, KestoV3LongScaleUsageMode::Disabled};
    // The port's rate, B9600, differs from the B19200 that the BaudSet sample carries.
    out.port = messages::DevicePort{messages::DeviceModel::KestoV3, "COM7", SerialBaudRate::B9600, "1.6"};
    return out;
}

}  // namespace qorv_hardware::devices::kesto_v3
