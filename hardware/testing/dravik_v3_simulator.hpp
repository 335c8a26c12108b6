#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/dravik_v3/types.hpp"
#include "testing/line_simulator.hpp"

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
class DravikV3Multiplexer : public LineSimulator<DravikV3State> {
public:
    using Settings = DravikV3State::Settings;
    using Answer = LineAnswer;

    [[nodiscard]] static Settings factory_settings() { return DravikV3State::factory_settings(); }

    explicit DravikV3Multiplexer(std::string firmware_version = "2.1");

    // The echo and the replies as bytes, each reply followed by `reply_end`.
    [[nodiscard]] std::string respond(std::string_view line, std::string_view reply_end = "\r\n") {
        return LineSimulator::respond(line, reply_end);
    }

    [[nodiscard]] Settings settings() const;
    void set_settings(const Settings& settings);

    // The digit "stat" answers with (bit i: axis i connected); none means it never answers.
    void set_axis_status(std::optional<std::uint8_t> status);

    // The position (in millimetres) that "r n" reports for an axis; an axis without one gives
    // no answer.
    void set_reading(std::size_t axis, double millimetres);

    // A reading line of `axis` as the current output settings lay it out, without its terminator.
    [[nodiscard]] std::string reading_line(std::size_t axis, double millimetres) const;
    // The same with the terminator of the current settings.
    [[nodiscard]] std::string reading_bytes(std::size_t axis, double millimetres) const;

    [[nodiscard]] std::size_t factory_default_count() const;
};

// A simulated Dravik V3 multiplexer on a pseudo-terminal: the program under test opens
// slave_path(). Knobs: silence (set_silent), a reply of one's choice or none for one command
// word (multiplexer().override_reply), the line ends of the replies (set_reply_end: LF, CR or
// CR LF), echo (the multiplexer's echo setting itself, and set_glued_echo), streaming readings
// (send_reading, stream_readings) and unplugging (unplug), from the harness or here.
class DravikV3Simulator : public LinePtySimulator<DravikV3Multiplexer> {
public:
    struct Options {
        devices::SerialBaudRate baud_rate = devices::SerialBaudRate::B9600;
        LineEnd reply_end = LineEnd::CrLf;
        std::string firmware_version = "2.1";
    };

    explicit DravikV3Simulator(Options options);
    DravikV3Simulator();

    [[nodiscard]] DravikV3Multiplexer& multiplexer() { return behaviour(); }
};

}  // namespace qorv_hardware::testing
