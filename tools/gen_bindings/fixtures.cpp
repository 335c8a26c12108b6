#include "fixtures.hpp"

#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/device_message.hpp"
#include "core/device_settings.hpp"
#include "models/messages.hpp"
#include "models/model_list.hpp"

namespace gen_bindings {

namespace {

namespace v4 = qorv_hardware::devices::kesto_v4;
namespace d3 = qorv_hardware::devices::dravik_v3;
namespace v3 = qorv_hardware::devices::kesto_v3;
using app_lib::commands::connection::DeviceSettings;
using app_lib::state::DeviceMessage;
using app_lib::state::DeviceMessageReceived;
using qorv_hardware::devices::SerialBaudRate;
using qorv_hardware::messages::DeviceModel;
using qorv_hardware::messages::DevicePort;

// The file is named after the tags the writer put in: model, message type and, for a per-axis or
// per-transmitter message, the inner message's type, so that a renamed tag renames the file.
FixtureFile message_fixture(DeviceMessage message) {
    const std::string text = DeviceMessageReceived{std::move(message)}.to_json();
    const auto parsed = nlohmann::json::parse(text);
    const auto& body = parsed.at("message");
    std::string name =
        fmt::format("{}.{}", body.at("deviceType").get<std::string>(), body.at("type").get<std::string>());
    if (const auto inner = body.find("message"); inner != body.end() && inner->is_object()) {
        name += "." + inner->at("type").get<std::string>();
    }
    return {name + ".json", text + "\n"};
}

FixtureFile settings_fixture(const DeviceSettings& settings) {
    return {fmt::format("{}.deviceSettings.json", qorv_hardware::messages::device_model_tag(settings.model())),
            settings.to_json() + "\n"};
}

FixtureFile port_fixture(const DevicePort& port) {
    return {fmt::format("{}.devicePort.json", qorv_hardware::messages::device_model_tag(port.type)),
            qorv_hardware::messages::device_port_json(port) + "\n"};
}

template <class Message, class... Alternatives>
void add_messages(std::vector<FixtureFile>& out, Alternatives&&... alternatives) {
    (out.push_back(message_fixture(DeviceMessage{Message{std::forward<Alternatives>(alternatives)}})), ...);
}

// Each model's messages, settings and port, one specialization per model of the list below; a
// model of the list without one does not link.
template <class Device>
void model_fixtures(std::vector<FixtureFile>& out);

template <>
void model_fixtures<qorv_hardware::devices::kesto_v4::KestoV4Device>(std::vector<FixtureFile>& out) {
    using M = v4::KestoV4Message;
    using A = v4::KestoV4AxisMessage;
    auto axis = [](std::size_t index, A::Value value) { return M::AxisMessage{index, A{std::move(value)}}; };
    add_messages<M>(
        out, M::AxisReading{2, 0.0123456}, M::SerialEchoModeSet{v4::KestoV4SerialEchoMode::Disabled},
        M::SerialOutputModeSet{v4::KestoV4SerialOutputMode::PositionUnitsTx},
        M::KeyboardOutputModeSet{v4::KestoV4KeyboardOutputMode::PositionUnits},
        M::SerialDelimiterModeSet{v4::KestoV4SerialDelimiterMode::Comma},
        M::SerialRecordMarkerModeSet{v4::KestoV4SerialRecordMarkerMode::Enabled},
        M::SerialTerminatorModeSet{v4::KestoV4SerialTerminatorMode::Semicolon},
        axis(1, A::UnitsReportedSet{v4::KestoV4UnitsReported::Inches}),
        axis(3, A::ScaleDirectionModeSet{v4::KestoV4ScaleDirectionMode::Reversed}),
        axis(0, A::LongScaleUsageSet{v4::KestoV4LongScaleUsage::Enabled}),
        axis(5, A::OutputPortsSet{v4::KestoV4OutputPorts::KeyboardOnly}),
        axis(2, A::LinearMultiplierSet{v4::KestoV4LinearMultiplier{1.25}}),
        axis(7, A::DisplayResolutionSet{v4::KestoV4DisplayResolution::Dp4}),
        axis(4, A::KeyboardDelimitersSet{{v4::KestoV4KeyboardDelimiter::Tab, v4::KestoV4KeyboardDelimiter::Enter,
                                          v4::KestoV4KeyboardDelimiter::None}}),
        M::AxisStatusUpdated{v4::KestoV4AxisStatus{0x05, 0x04, 0x07}}, M::Unrecognized{"ERR 7"});

    v4::KestoV4Settings settings{};
    settings.serial_echo = v4::KestoV4SerialEchoMode::Enabled;
    settings.serial_output_mode = v4::KestoV4SerialOutputMode::PositionUnits;
    settings.keyboard_output_mode = v4::KestoV4KeyboardOutputMode::Position;
    settings.serial_delimiter_char = v4::KestoV4SerialDelimiterMode::Tab;
    settings.serial_record_marker = v4::KestoV4SerialRecordMarkerMode::Disabled;
    settings.serial_terminator_char = v4::KestoV4SerialTerminatorMode::CrLf;
    for (std::size_t i = 0; i < settings.per_axis_settings.size(); ++i) {
        auto& a = settings.per_axis_settings[i];
        a.units_reported = i % 2 == 0 ? v4::KestoV4UnitsReported::MM : v4::KestoV4UnitsReported::Inches;
        a.scale_direction = i == 3 ? v4::KestoV4ScaleDirectionMode::Reversed : v4::KestoV4ScaleDirectionMode::Default;
        a.long_scale_mode = v4::KestoV4LongScaleUsage::Disabled;
        a.output_ports = v4::KestoV4OutputPorts::SerialAndKeyboard;
        a.linear_multiplier = v4::KestoV4LinearMultiplier{i == 2 ? 1.25 : 1.0};
        a.display_resolution = v4::KestoV4DisplayResolution::Dp3;
        a.keyboard_delimiters = {v4::KestoV4KeyboardDelimiter::Tab, v4::KestoV4KeyboardDelimiter::None,
                                 v4::KestoV4KeyboardDelimiter::Enter};
    }
    out.push_back(settings_fixture(DeviceSettings{settings}));
    out.push_back(port_fixture(DevicePort{DeviceModel::KestoV4, "COM3", SerialBaudRate::B9600, "2.1"}));
}

template <>
void model_fixtures<qorv_hardware::devices::dravik_v3::DravikV3Device>(std::vector<FixtureFile>& out) {
    using M = d3::DravikV3Message;
    using A = d3::DravikV3AxisMessage;
    auto axis = [](std::size_t index, A::Value value) { return M::AxisMessage{index, A{std::move(value)}}; };
    add_messages<M>(out, M::AxisReading{1, -0.2540}, M::SerialEchoModeSet{d3::DravikV3SerialEchoMode::Enabled},
                    M::SerialOutputModeSet{d3::DravikV3SerialOutputMode::PositionTx},
                    M::SerialDelimiterModeSet{d3::DravikV3SerialDelimiterMode::Space},
                    M::SerialRecordMarkerModeSet{d3::DravikV3SerialRecordMarkerMode::Disabled},
                    M::SerialTerminatorModeSet{d3::DravikV3SerialTerminatorMode::LfCr},
                    axis(0, A::UnitsReportedSet{d3::DravikV3UnitsReported::Inches}),
                    axis(1, A::ScaleDirectionModeSet{d3::DravikV3ScaleDirectionMode::Reversed}),
                    axis(2, A::LongScaleUsageSet{d3::DravikV3LongScaleUsage::Enabled}),
                    axis(1, A::LinearMultiplierSet{d3::DravikV3LinearMultiplier{0.5}}),
                    axis(0, A::DisplayResolutionSet{d3::DravikV3DisplayResolution::Dp2}),
                    axis(2, A::EncoderSensitivityModeSet{d3::DravikV3EncoderSensitivityMode::Sense3}),
                    M::AxisStatusUpdate{d3::DravikV3AxisStatus{0x05}}, M::Unrecognized{"?"});

    d3::DravikV3Settings settings{};
    settings.serial_echo = d3::DravikV3SerialEchoMode::Disabled;
    settings.serial_output_mode = d3::DravikV3SerialOutputMode::Position;
    settings.serial_delimiter_char = d3::DravikV3SerialDelimiterMode::Comma;
    settings.serial_record_marker = d3::DravikV3SerialRecordMarkerMode::Enabled;
    settings.serial_terminator_char = d3::DravikV3SerialTerminatorMode::Cr;
    for (std::size_t i = 0; i < settings.per_axis_settings.size(); ++i) {
        auto& a = settings.per_axis_settings[i];
        a.units_reported = i == 1 ? d3::DravikV3UnitsReported::Inches : d3::DravikV3UnitsReported::MM;
        a.scale_direction = d3::DravikV3ScaleDirectionMode::Default;
        a.long_scale_mode = i == 2 ? d3::DravikV3LongScaleUsage::Enabled : d3::DravikV3LongScaleUsage::Disabled;
        a.linear_multiplier = d3::DravikV3LinearMultiplier{1.0};
        a.display_resolution = d3::DravikV3DisplayResolution::Dp3;
        a.encoder_sensitivity_mode = d3::DravikV3EncoderSensitivityMode::Sense1;
    }
    out.push_back(settings_fixture(DeviceSettings{settings}));
    out.push_back(port_fixture(DevicePort{DeviceModel::DravikV3, "/dev/ttyUSB0", SerialBaudRate::B115200, "3.04"}));
}

template <>
void model_fixtures<qorv_hardware::devices::kesto_v3::KestoV3Device>(std::vector<FixtureFile>& out) {
    using M = v3::KestoV3Message;
    using T = v3::KestoV3TransmitterMessage;
    auto slot = [](std::size_t index, T::Value value) { return M::TransmitterMessage{index, T{std::move(value)}}; };
    add_messages<M>(out, M::AxisReading{0, 0.1}, M::OutputModeSet{v3::KestoV3OutputMode::PositionUnitsTxSignal},
                    M::DelimiterSet{v3::KestoV3DelimiterChar{44}}, M::EchoSet{v3::KestoV3EchoMode::Disabled},
                    M::RecordMarkerSet{v3::KestoV3RecordMarkerMode::Enabled},
                    M::TerminatorCharSet{v3::KestoV3TerminatorChar::Asterisk}, M::BaudSet{SerialBaudRate::B19200},
                    M::TransmitterAssociationSet{v3::KestoV3TransmitterAssociationMode::Enabled},
                    M::RfChannelSet{v3::KestoV3RfChannelSelection{12}},
                    slot(3, T::TransmitterAssociated{v3::KestoV3Transmitter::EncoderTransmitter}),
                    slot(0, T::UnitsReportedSet{v3::KestoV3UnitsReported::DroDefined}),
                    slot(1, T::ScaleDirectionSet{v3::KestoV3ScaleDirectionMode::Reversed}),
                    slot(0, T::LongScaleUsageSet{v3::KestoV3LongScaleUsageMode::Disabled}),
                    M::TransmitterLearned{5, v3::KestoV3Transmitter::SPCTransmitter},
                    M::Unrecognized{"Learn mode timeout"});

    v3::KestoV3Settings settings{};
    settings.output_mode = v3::KestoV3OutputMode::PositionUnits;
    settings.delimiter_char = v3::KestoV3DelimiterChar{9};
    settings.echo_mode = v3::KestoV3EchoMode::Enabled;
    settings.record_marker_mode = v3::KestoV3RecordMarkerMode::Disabled;
    settings.terminator_char = v3::KestoV3TerminatorChar::CrLf;
    settings.rf_channel_selection = v3::KestoV3RfChannelSelection{3};
    // Slots 0, 1 and 5 learned; the others empty.
    settings.transmitters[0] = v3::KestoV3TransmitterSettings{
        v3::KestoV3UnitsReported::MM, v3::KestoV3ScaleDirectionMode::Default, v3::KestoV3LongScaleUsageMode::Enabled};
    settings.transmitters[1] =
        v3::KestoV3TransmitterSettings{v3::KestoV3UnitsReported::Inches, v3::KestoV3ScaleDirectionMode::Reversed,
                                       v3::KestoV3LongScaleUsageMode::Disabled};
    settings.transmitters[5] =
        v3::KestoV3TransmitterSettings{v3::KestoV3UnitsReported::DroDefined, v3::KestoV3ScaleDirectionMode::Default,
                                       v3::KestoV3LongScaleUsageMode::Disabled};
    out.push_back(settings_fixture(DeviceSettings{settings}));
    out.push_back(port_fixture(DevicePort{DeviceModel::KestoV3, "COM7", SerialBaudRate::B9600, "1.6"}));
}

}  // namespace

std::vector<FixtureFile> fixture_files() {
    std::vector<FixtureFile> out;
    static constexpr auto per_model = qorv_hardware::devices::Models::each(
        []<class Device>(std::type_identity<Device>) { return &model_fixtures<Device>; });
    for (const auto add : per_model) add(out);
    return out;
}

}  // namespace gen_bindings
