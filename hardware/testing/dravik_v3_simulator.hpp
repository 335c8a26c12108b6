#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/dravik_v3/types.hpp"
#include "testing/shared_line_rows.hpp"

namespace qorv_hardware::testing {

// What a Dravik V3 multiplexer holds: its settings, its status digit and the axes' positions.
struct DravikV3State {
    using Settings = devices::dravik_v3::DravikV3Settings;
    // The settings a multiplexer has after a factory default.
    [[nodiscard]] static Settings factory_settings();

    std::string firmware_version;
    Settings settings;
    std::optional<std::uint8_t> axis_status;
    std::array<std::optional<double>, devices::dravik_v3::AXIS_COUNT> readings{};
    std::size_t factory_defaults = 0;
};

// The behaviour of a Dravik V3 multiplexer, apart from any port: it answers the firmware query,
// every settings query, "stat" and "r n", and confirms every setting line with the
// multiplexer's own reply forms, keeping its settings so that a confirmed change shows in later
// answers. "DEFAULT <code>" with the build's code restores the factory settings and is not
// answered. While its serial echo is enabled it echoes each received line before its reply: on
// a line of its own (LF-terminated), or, with glued echoes (set_glued_echo), an "LM", "DR" or
// "ES" setting line in front of the reply's first line with no line end between; a line without
// a reply is echoed on a line of its own. Thread-safe.
//
// DravikV3Simulator puts it on a pseudo-terminal; respond() serves an in-memory port's
// responder.
//
// Its "stat" answers one digit, bit i set for axis i connected (set_axis_status); "r n" of an axis
// without a position (set_reading) gives no answer.
class DravikV3Multiplexer : public SharedLineDevice<DravikV3State> {
public:
    static constexpr std::string_view FIRMWARE = "2.1";

    explicit DravikV3Multiplexer(std::string firmware_version = std::string(FIRMWARE));
};

// A simulated Dravik V3 multiplexer on a pseudo-terminal: the program under test opens
// slave_path(). Knobs: silence (set_silent), a reply of one's choice or none for one command
// word (multiplexer().override_reply), the line ends of the replies (set_reply_end: LF, CR or
// CR LF), echo (the multiplexer's echo setting itself, and set_glued_echo), streaming readings
// (send_reading, stream_readings) and unplugging (unplug), from the harness or here.
class DravikV3Simulator : public ModelPtySimulator<DravikV3Multiplexer, LineEnd::CrLf, '\n'> {
public:
    using ModelPtySimulator::ModelPtySimulator;

    [[nodiscard]] DravikV3Multiplexer& multiplexer() { return behaviour(); }
};

}  // namespace qorv_hardware::testing
