#pragma once

// The connected Dravik V3 multiplexer (3 axes): the shared device object (devices/model/device.hpp)
// over the multiplexer's protocol record. connect() also reads the axis status; the setters only
// queue command lines for poll to write, and the cached settings change only when the multiplexer
// confirms a change. Where the protocol differs from the Kesto V4 receiver's is listed in
// protocol.hpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "link/baud_rate.hpp"
#include "link/device_link.hpp"
#include "link/errors.hpp"
#include "link/line_buffer.hpp"
#include "link/serial_port.hpp"
#include "models/dravik_v3/protocol.hpp"
#include "models/dravik_v3/settings_table.hpp"
#include "models/dravik_v3/types.hpp"
#include "models/model/device.hpp"
#include "models/model/messages.hpp"
#include "protocol/poll_step.hpp"
#include "protocol/reply_chain.hpp"

namespace qorv_hardware::devices::dravik_v3 {

// The multiplexer as a record of the shared device object.
struct DravikV3Protocol : model::LfRecord {
    using Settings = DravikV3Settings;
    using Message = DravikV3Message;
    using State = DravikV3AxisStatus;  // the last status reported

    static constexpr messages::DeviceModel MODEL = messages::DeviceModel::DravikV3;
    static constexpr std::string_view BANNER = DRAVIK_V3_FIRMWARE_BANNER;
    static constexpr std::size_t AXIS_COUNT = DRAVIK_V3_AXIS_COUNT;
    // Terminator settings whose readings end in a byte of their own, not a line end.
    static constexpr shared::ReadingEndByte<DravikV3SerialTerminatorMode> READING_END_BYTES[] = {
        {DravikV3SerialTerminatorMode::Semicolon, ';'}, {DravikV3SerialTerminatorMode::Asterisk, '*'}};

    // Every setting, then the axis status; a multiplexer that does not answer the status query
    // does not connect.
    [[nodiscard]] static std::expected<model::Connected<DravikV3Protocol>, DeviceError> read_settings(
        SerialPort& port, LineBuffer& buffer);
    [[nodiscard]] static bool status_query_allowed(const State&) { return STATUS_QUERY_ALWAYS; }
    [[nodiscard]] static std::span<const shared::EchoForm> dropped_lines();
    [[nodiscard]] static std::string_view strip_glued_echo(std::string_view from_first_non_blank);
    [[nodiscard]] static ReadingEnd reading_end(const Settings& settings) {
        return shared::terminator_reading_end(settings.serial_terminator_char, READING_END_BYTES);
    }
    [[nodiscard]] static std::optional<std::expected<Message, DeviceError>> reading(std::string_view line,
                                                                                    const Settings& settings);
    [[nodiscard]] static shared::ClaimedReply<Message> claimed_reply(std::string_view line, Settings& settings,
                                                                     State& status);
};
static_assert(model::ModelRecord<DravikV3Protocol>);

class DravikV3Device : public model::DeviceClass<DravikV3Device, DravikV3Protocol> {
public:
    using DeviceClass::DeviceClass;

    // The writer of its settings as a JSON value (DeviceSettings writes them through it).
    static constexpr auto write_settings_value = &write_dravik_v3_settings_value;

    // Connect's exchanges: the firmware query ("v"), and one axis's settings (its rows).
    [[nodiscard]] static std::expected<std::string, DeviceError> query_firmware_version(SerialPort& port,
                                                                                        LineBuffer& buffer);
    [[nodiscard]] static std::expected<DravikV3AxisSettings, DeviceError> query_axis_settings(SerialPort& port,
                                                                                              LineBuffer& buffer,
                                                                                              std::size_t axis);

    [[nodiscard]] DravikV3AxisStatus last_axis_status() const { return state_; }

    // Setters: each appends exactly one command line to the queue and does nothing else. A
    // settings row's setter is its row's set<row> (model::Device); the factory default has no
    // row. The settings commands check the axis (0..2) and the multiplier's range beforehand.
    void set_serial_echo(DravikV3SerialEchoMode mode) { set<rows::SERIAL_ECHO>(mode); }
    // These two queue the line of their builder (setters.hpp).
    void set_serial_output_mode(DravikV3SerialOutputMode mode);
    void set_serial_delimiter_char(DravikV3SerialDelimiterMode mode) { set<rows::SERIAL_DELIMITER>(mode); }
    void set_serial_record_marker(DravikV3SerialRecordMarkerMode mode) { set<rows::SERIAL_RECORD_MARKER>(mode); }
    void set_serial_terminator_char(DravikV3SerialTerminatorMode mode);
    void set_units_reported(std::size_t axis, DravikV3UnitsReported units) { set<rows::UNITS_REPORTED>(axis, units); }
    void set_scale_direction(std::size_t axis, DravikV3ScaleDirectionMode direction) {
        set<rows::SCALE_DIRECTION>(axis, direction);
    }
    void set_long_scale_mode(std::size_t axis, DravikV3LongScaleUsage mode) { set<rows::LONG_SCALE>(axis, mode); }
    void set_linear_multiplier(std::size_t axis, double multiplier) {
        set<rows::LINEAR_MULTIPLIER, double>(axis, multiplier);
    }
    void set_display_resolution(std::size_t axis, DravikV3DisplayResolution resolution) {
        set<rows::DISPLAY_RESOLUTION>(axis, resolution);
    }
    void set_encoder_sensitivity_mode(std::size_t axis, DravikV3EncoderSensitivityMode mode) {
        set<rows::ENCODER_SENSITIVITY>(axis, mode);
    }
    void device_default();
};

using DravikV3Connection = model::Connection<DravikV3Device>;

}  // namespace qorv_hardware::devices::dravik_v3
