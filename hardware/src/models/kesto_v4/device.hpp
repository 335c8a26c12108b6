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
    static constexpr auto TERMINATOR_SETTING = &KestoV4Settings::serial_terminator_char;
    static constexpr shared::ReadingEndByte<KestoV4SerialTerminatorMode> READING_END_BYTES[] = {
        {KestoV4SerialTerminatorMode::Semicolon, ';'}, {KestoV4SerialTerminatorMode::Asterisk, '*'}};

    [[nodiscard]] static std::expected<model::Connected<KestoV4Protocol>, DeviceError> read_settings(
        SerialPort& port, LineBuffer& buffer);
    // The status query goes out only to a receiver that has reported a status.
    [[nodiscard]] static bool status_query_allowed(const State& status) { return status.has_value(); }
    [[nodiscard]] static std::span<const shared::EchoForm> dropped_lines();
    [[nodiscard]] static std::optional<std::expected<Message, DeviceError>> reading(std::string_view line,
                                                                                    const Settings& settings);
    [[nodiscard]] static shared::ClaimedReply<Message> claimed_reply(std::string_view line, Settings& settings,
                                                                     State& status);
};

struct KestoV4Connection;

class KestoV4Device : public model::DeviceClass<KestoV4Device, KestoV4Protocol, KestoV4Connection> {
public:
    using DeviceClass::DeviceClass;

    [[nodiscard]] const std::optional<KestoV4AxisStatus>& last_axis_status() const { return state_; }

    // Setters: each appends exactly one command line to the queue and does nothing else. A
    // settings row's setter is set<row> (model::Device); these two have no row. The settings
    // commands check the axis (0..7) and the multiplier's range beforehand.
    void device_default();
    // Delimiter index 1 and 2 choose the receiver's delimiters 2 and 3; any other index its first.
    void set_keyboard_delimiter(std::size_t axis, std::uint64_t delimiter_index, KestoV4KeyboardDelimiter delimiter);
};

// What a successful connect gives: the device and copies of what it read.
struct KestoV4Connection {
    KestoV4Device device;
    KestoV4Settings settings;
    std::optional<KestoV4AxisStatus> axis_status;
};

}  // namespace qorv_hardware::devices::kesto_v4
