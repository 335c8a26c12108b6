#pragma once

// The connected Kesto V4 wireless receiver (8 axes): the shared device object
// (devices/model/device.hpp) over the receiver's protocol record. connect() also asks the axis
// status (a receiver that does not answer it still connects); the setters only queue command
// lines for poll to write, and the cached settings change only when the receiver confirms a
// change.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "link/baud_rate.hpp"
#include "link/device_link.hpp"
#include "link/errors.hpp"
#include "link/line_buffer.hpp"
#include "link/serial_port.hpp"
#include "models/kesto_v4/settings_table.hpp"
#include "models/kesto_v4/types.hpp"
#include "models/model/device.hpp"
#include "models/model/messages.hpp"
#include "protocol/poll_step.hpp"
#include "protocol/reply_chain.hpp"

namespace qorv_hardware::devices::kesto_v4 {

inline constexpr std::size_t KESTO_V4_AXIS_COUNT = AXIS_COUNT;

// "kd n i" + LF: n = axis + 1, i = 1, 2 or 3 for delimiter index 0, 1 or 2 (any other index: 1).
[[nodiscard]] std::string keyboard_delimiter_query(std::size_t axis, std::size_t delimiter_index);

// The receiver as a record of the shared device object.
struct KestoV4Protocol : model::LfRecord {
    using Settings = KestoV4Settings;
    using Message = KestoV4Message;
    using State = std::optional<KestoV4AxisStatus>;  // the last status reported, if any

    static constexpr messages::DeviceModel MODEL = messages::DeviceModel::KestoV4;
    static constexpr std::string_view BANNER = KESTO_FIRMWARE_BANNER;
    static constexpr std::size_t AXIS_COUNT = KESTO_V4_AXIS_COUNT;
    // Terminator settings whose readings end in a byte of their own, not a line end.
    static constexpr shared::ReadingEndByte<KestoV4SerialTerminatorMode> READING_END_BYTES[] = {
        {KestoV4SerialTerminatorMode::Semicolon, ';'}, {KestoV4SerialTerminatorMode::Asterisk, '*'}};

    [[nodiscard]] static std::expected<model::Connected<KestoV4Protocol>, DeviceError> read_settings(
        SerialPort& port, LineBuffer& buffer);
    // The status query goes out only to a receiver that has reported a status.
    [[nodiscard]] static bool status_query_allowed(const State& status) { return status.has_value(); }
    [[nodiscard]] static std::span<const shared::EchoForm> dropped_lines();
    [[nodiscard]] static ReadingEnd reading_end(const Settings& settings) {
        return shared::terminator_reading_end(settings.serial_terminator_char, READING_END_BYTES);
    }
    [[nodiscard]] static std::optional<std::expected<Message, DeviceError>> reading(std::string_view line,
                                                                                    const Settings& settings);
    [[nodiscard]] static shared::ClaimedReply<Message> claimed_reply(std::string_view line, Settings& settings,
                                                                     State& status);
};
static_assert(model::ModelRecord<KestoV4Protocol>);

struct KestoV4Connection;

class KestoV4Device : public model::DeviceClass<KestoV4Device, KestoV4Protocol, KestoV4Connection> {
public:
    using DeviceClass::DeviceClass;

    // The writer of its settings as a JSON value (DeviceSettings writes them through it).
    static constexpr auto write_settings_value = &write_kesto_v4_settings_value;

    // Connect's exchanges: the firmware query ("v"), then every axis's settings in axis order
    // (the first failure ends them), one axis's being its rows and its three keyboard delimiters.
    [[nodiscard]] static std::expected<std::string, DeviceError> query_firmware_version(SerialPort& port,
                                                                                        LineBuffer& buffer);
    [[nodiscard]] static std::expected<std::array<KestoV4AxisSettings, KESTO_V4_AXIS_COUNT>, DeviceError>
    query_all_axis_settings(SerialPort& port, LineBuffer& buffer);
    [[nodiscard]] static std::expected<KestoV4AxisSettings, DeviceError> query_axis_settings(SerialPort& port,
                                                                                             LineBuffer& buffer,
                                                                                             std::size_t axis);

    [[nodiscard]] const std::optional<KestoV4AxisStatus>& last_axis_status() const { return state_; }

    // Setters: each appends exactly one command line to the queue and does nothing else. A
    // settings row's setter is its row's set<row> (model::Device); the factory default and the
    // keyboard delimiter have no row. The settings commands check the axis (0..7) and the
    // multiplier's range beforehand.
    void set_serial_echo(KestoV4SerialEchoMode mode) { set<rows::SERIAL_ECHO>(mode); }
    // These four queue the line of their builder (setters.hpp).
    void set_serial_output_mode(KestoV4SerialOutputMode mode);
    void set_keyboard_output_mode(KestoV4KeyboardOutputMode mode);
    void set_serial_delimiter_char(KestoV4SerialDelimiterMode mode);
    void set_serial_record_marker(KestoV4SerialRecordMarkerMode mode) { set<rows::SERIAL_RECORD_MARKER>(mode); }
    void set_serial_terminator_char(KestoV4SerialTerminatorMode mode);
    void set_units_reported(std::size_t axis, KestoV4UnitsReported units) { set<rows::UNITS_REPORTED>(axis, units); }
    void set_scale_direction(std::size_t axis, KestoV4ScaleDirectionMode direction) {
        set<rows::SCALE_DIRECTION>(axis, direction);
    }
    void set_long_scale_mode(std::size_t axis, KestoV4LongScaleUsage mode) { set<rows::LONG_SCALE>(axis, mode); }
    void set_output_ports(std::size_t axis, KestoV4OutputPorts ports) { set<rows::OUTPUT_PORTS>(axis, ports); }
    void set_linear_multiplier(std::size_t axis, double multiplier) {
        set<rows::LINEAR_MULTIPLIER, double>(axis, multiplier);
    }
    void set_display_resolution(std::size_t axis, KestoV4DisplayResolution resolution) {
        set<rows::DISPLAY_RESOLUTION>(axis, resolution);
    }
    void device_default();
    // Delimiter index 1 and 2 choose the receiver's delimiters 2 and 3; any other index its first.
    void set_keyboard_delimiter(std::size_t axis, std::uint64_t delimiter_index, KestoV4KeyboardDelimiter delimiter);
};

// What a successful connect gives: the device and copies of what it read.
struct KestoV4Connection {
    KestoV4Device device;
    KestoV4Settings settings;
    std::optional<KestoV4AxisStatus> axis_status;

    [[nodiscard]] static KestoV4Connection of(KestoV4Device device) {
        const KestoV4Settings settings = device.settings();
        const std::optional<KestoV4AxisStatus> axis_status = device.last_axis_status();
        return KestoV4Connection{std::move(device), settings, axis_status};
    }
};

}  // namespace qorv_hardware::devices::kesto_v4
