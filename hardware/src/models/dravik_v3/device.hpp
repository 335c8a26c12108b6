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
struct DravikV3Protocol {
    using Settings = DravikV3Settings;
    using Message = DravikV3Message;
    using State = DravikV3AxisStatus;  // the last status reported

    static constexpr messages::DeviceModel MODEL = messages::DeviceModel::DravikV3;
    static constexpr std::string_view BANNER = DRAVIK_V3_FIRMWARE_BANNER;
    static constexpr std::string_view LINE_ENDS = CR_OR_LF;
    static constexpr ReplyWait WAIT{LF, std::nullopt, {}};
    static constexpr std::size_t AXIS_COUNT = DRAVIK_V3_AXIS_COUNT;
    static constexpr shared::PacingRule PACING{};
    static constexpr shared::ReadErrors READ_ERRORS = shared::ReadErrors::Print;
    static constexpr model::CachePolicy CACHE = model::CachePolicy::Confirmations;

    // Every setting, then the axis status; a multiplexer that does not answer the status query
    // does not connect.
    [[nodiscard]] static std::expected<model::Connected<DravikV3Protocol>, DeviceError> read_settings(
        SerialPort& port, LineBuffer& buffer);
    [[nodiscard]] static bool status_query_allowed(const State&) { return STATUS_QUERY_ALWAYS; }
    [[nodiscard]] static std::span<const shared::EchoForm> dropped_lines();
    [[nodiscard]] static std::string_view strip_glued_echo(std::string_view from_first_non_blank);
    [[nodiscard]] static std::uint8_t terminator_index(const Settings& settings) {
        return static_cast<std::uint8_t>(settings.serial_terminator_char);
    }
    [[nodiscard]] static std::optional<std::expected<Message, DeviceError>> reading(std::string_view line,
                                                                                    const Settings& settings);
    [[nodiscard]] static shared::ClaimedReply<Message> claimed_reply(std::string_view line, Settings& settings,
                                                                     State& status);
};

struct DravikV3Connection;

class DravikV3Device : public model::Device<DravikV3Protocol>,
                       public model::Connects<DravikV3Device, DravikV3Connection> {
public:
    [[nodiscard]] DravikV3Settings settings() const { return settings_; }
    [[nodiscard]] DravikV3AxisStatus last_axis_status() const { return state_; }
    [[nodiscard]] std::uint64_t idle_poll_count() const { return pacing_.idle_poll_count(); }

    // Setters: each appends exactly one command line to the queue and does nothing else. A
    // settings row's setter is set<row> (model::Device); the factory default has no row. The
    // settings commands check the axis (0..2) and the multiplier's range beforehand.
    void device_default();

private:
    friend model::Connects<DravikV3Device, DravikV3Connection>;
    explicit DravikV3Device(model::Device<DravikV3Protocol> device) : Device(std::move(device)) {}
};

// What a successful connect gives: the device and a copy of the settings it read.
struct DravikV3Connection {
    DravikV3Device device;
    DravikV3Settings settings;
};

}  // namespace qorv_hardware::devices::dravik_v3
