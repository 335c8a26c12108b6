/*
 * Describes the Demo gauge to the shared device machinery. DemoProtocol holds the constants and
 * static hooks that the models/model code calls, and the static_assert checks them against
 * ProtocolRecord at compile time. DemoDevice derives from DeviceClass over that record. At
 * connect, read_settings queries every device-wide row and then each axis's rows. While polling,
 * reading() turns lines into axis readings under the current separator. claimed_reply() offers
 * every other line to the same setting rows, with the settings passed by reference.
 */
#pragma once

// The Demo gauge as a record of the shared device object, and its device: an LF-only line
// device with 2 axes, banner "Demo Gauge ", a queued line every 4th idle poll, no status query,
// quiet read errors, readings "<value><separator><axis>" in millimetres. It names no product
// model, so its device has no found-port record (device_port() is never instantiated for it).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "link/baud_rate.hpp"
#include "link/errors.hpp"
#include "link/expected_chain.hpp"
#include "link/line_buffer.hpp"
#include "link/query.hpp"
#include "link/serial_port.hpp"
#include "models/model/device.hpp"
#include "models/model/setting_rows.hpp"
#include "protocol/common_setters.hpp"
#include "protocol/connect_steps.hpp"
#include "protocol/echo_rules.hpp"
#include "protocol/poll_step.hpp"
#include "protocol/reading_lines.hpp"
#include "protocol/reply_chain.hpp"
#include "testing/demo_model/settings_table.hpp"
#include "testing/demo_model/types.hpp"

namespace qorv_hardware::testing::demo {

struct DemoProtocol {
    using Settings = DemoSettings;
    using Message = DemoMessage;
    using State = DemoPollState;
    using Connected = devices::model::Connected<DemoProtocol>;

    static constexpr std::string_view BANNER = "Demo Gauge ";
    static constexpr std::string_view LINE_ENDS = "\n";
    static constexpr devices::ReplyWait WAIT{devices::LF, std::nullopt, {}};
    static constexpr std::size_t AXIS_COUNT = demo::AXIS_COUNT;
    // With status_every at 0 and status_query_allowed() always false, the poll never sends a
    // status query, matching a gauge that has none.
    static constexpr devices::shared::PacingRule PACING{.queued_every = 4, .status_every = 0};
    static constexpr devices::shared::ReadErrors READ_ERRORS = devices::shared::ReadErrors::Quiet;
    // Passed as the template argument of offer_device_rows and offer_axis_rows in claimed_reply,
    // so every row matches replies under this one policy.
    static constexpr devices::model::CachePolicy CACHE = devices::model::CachePolicy::Confirmations;

    static std::expected<Connected, devices::DeviceError> read_settings(devices::SerialPort& port,
                                                                        devices::LineBuffer& buffer);
    static bool status_query_allowed(const State&) { return false; }
    static std::span<const devices::shared::EchoForm> dropped_lines();
    // The gauge never glues an echo to a reply, so the line is returned unchanged.
    static std::string_view strip_glued_echo(std::string_view line) { return line; }
    // Readings end at the line end only.
    static devices::ReadingEnd reading_end(const Settings&) { return {}; }
    static std::optional<std::expected<Message, devices::DeviceError>> reading(std::string_view line,
                                                                               const Settings& settings);
    static devices::shared::ClaimedReply<Message> claimed_reply(std::string_view line, Settings& settings, State&);
};

// Every query shares one QuerySteps chain, and the chain carries the first error onward. result()
// then yields either that error or success, which transform turns into Connected from the filled
// settings and a default-built poll state.
inline std::expected<DemoProtocol::Connected, devices::DeviceError> DemoProtocol::read_settings(
    devices::SerialPort& port, devices::LineBuffer& buffer) {
    DemoSettings settings;
    devices::shared::QuerySteps steps(devices::shared::lf_exchange(port, buffer));
    steps.read_rows(rows::DEVICE_SETTINGS, settings);
    // axis runs 0 and 1. The rows turn it into the gauge's 1-based axis number.
    for (std::size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        steps.read_axis_rows(rows::AXIS_SETTINGS, axis, settings.per_axis_settings[axis]);
    }
    return devices::transform(std::move(steps).result(), [&] { return Connected{settings, {}}; });
}

inline std::span<const devices::shared::EchoForm> DemoProtocol::dropped_lines() {
    // The echoes of the reading requests, the queries and the setting commands.
    static constexpr devices::shared::EchoForm ECHOES[] = {{"r "}, {"x\n"}, {"p\n"}, {"w "}, {"X "}, {"P "}, {"W "}};
    return ECHOES;
}

inline std::optional<std::expected<DemoMessage, devices::DeviceError>> DemoProtocol::reading(std::string_view line,
                                                                                             const Settings& settings) {
    // A reading has exactly two fields, the value and then the axis. BAD_AXIS is the text for both
    // of the axis rule's errors.
    static constexpr devices::shared::ReadingShape SHAPES[] = {{.fields = 2}};
    static constexpr devices::shared::ReadingAxisRule READING_AXES{AXIS_COUNT, error_text::BAD_AXIS,
                                                                   error_text::BAD_AXIS};
    // Under the Comma separator, "12.5,1" splits into "12.5" and "1", which is the one shape
    // allowed.
    const auto fields = devices::split_by_serial_delimiter(line, settings.separator);
    return devices::shared::reading_by_shape<DemoMessage>(fields, SHAPES, READING_AXES);
}

inline devices::shared::ClaimedReply<DemoMessage> DemoProtocol::claimed_reply(std::string_view line, Settings& settings,
                                                                              State&) {
    // The device rows get the line first and the axis rows after them. claimed() reports whether
    // any row took it.
    devices::shared::ReplyChain<DemoMessage> chain(line);
    devices::model::offer_device_rows<CACHE>(chain, rows::DEVICE_SETTINGS, settings);
    devices::model::offer_axis_rows<CACHE>(chain, rows::AXIS_SETTINGS, settings.per_axis_settings);
    return std::move(chain).claimed();
}

static_assert(devices::model::ProtocolRecord<DemoProtocol>);

class DemoDevice : public devices::model::DeviceClass<DemoDevice, DemoProtocol> {
public:
    using DeviceClass::DeviceClass;

    // The rows' setters under the names the tests call them by.
    void set_echo(DemoEcho echo) { set<rows::ECHO>(echo); }
    void set_separator(DemoSeparator separator) { set<rows::SEPARATOR>(separator); }
    // axis is 0-based, as everywhere outside the gauge's own lines.
    void set_units(std::size_t axis, DemoUnits units) { set<rows::UNITS>(axis, units); }
};

using DemoConnection = devices::model::Connection<DemoDevice>;

}  // namespace qorv_hardware::testing::demo
