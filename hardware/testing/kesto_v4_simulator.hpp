#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/kesto_v4/types.hpp"
#include "testing/line_simulator.hpp"

namespace qorv_hardware::testing {

// What a Kesto V4 receiver holds: its settings, its status and the axes' positions.
struct KestoV4State {
    using Settings = devices::kesto_v4::KestoV4Settings;
    using AxisStatus = devices::kesto_v4::KestoV4AxisStatus;
    // The settings a receiver has after a factory default.
    [[nodiscard]] static Settings factory_settings();

    std::string firmware_version;
    Settings settings;
    std::optional<AxisStatus> axis_status;
    std::array<std::optional<double>, devices::kesto_v4::AXIS_COUNT> readings{};
    std::size_t factory_defaults = 0;
};

// The behaviour of a Kesto V4 receiver, apart from any port: it answers the firmware query,
// every settings query, "stat" and "r n", and confirms every setting line with the receiver's
// own reply forms, keeping its settings so that a confirmed change shows in later answers.
// "DEFAULT <code>" with the build's code restores the factory settings and is not answered,
// like the real receiver. While its serial echo is enabled it echoes each received line
// (LF-terminated) before its reply. Thread-safe.
//
// KestoV4Simulator puts it on a pseudo-terminal; respond() serves an in-memory port's
// responder.
class KestoV4Receiver : public LineSimulator<KestoV4State> {
public:
    using Settings = KestoV4State::Settings;
    using AxisStatus = KestoV4State::AxisStatus;
    using Answer = LineAnswer;

    [[nodiscard]] static Settings factory_settings() { return KestoV4State::factory_settings(); }

    explicit KestoV4Receiver(std::string firmware_version = "4.2");

    // The echo and the replies as bytes, each reply followed by `reply_end`.
    [[nodiscard]] std::string respond(std::string_view line, std::string_view reply_end = "\r\n") {
        return LineSimulator::respond(line, reply_end);
    }

    [[nodiscard]] Settings settings() const;
    void set_settings(const Settings& settings);

    // The answer to "stat"; none means the receiver never answers it.
    void set_axis_status(std::optional<AxisStatus> status);

    // The position (in millimetres) that "r n" reports for an axis; an axis without one answers
    // "Axis n has not reported".
    void set_reading(std::size_t axis, double millimetres);

    // A reading line of `axis` as the current output settings lay it out, without its terminator.
    [[nodiscard]] std::string reading_line(std::size_t axis, double millimetres) const;
    // The same with the terminator of the current settings.
    [[nodiscard]] std::string reading_bytes(std::size_t axis, double millimetres) const;

    [[nodiscard]] std::size_t factory_default_count() const;
};

// A simulated Kesto V4 receiver on a pseudo-terminal: the program under test opens
// slave_path(). Knobs: silence (set_silent), a reply of one's choice or none for one command
// word (receiver().override_reply), the line ends of the replies (set_reply_end: LF, CR or
// CR LF), echo (the receiver's echo setting itself), streaming readings (send_reading,
// stream_readings) and unplugging (unplug), from the harness or here.
class KestoV4Simulator : public LinePtySimulator<KestoV4Receiver> {
public:
    struct Options {
        devices::SerialBaudRate baud_rate = devices::SerialBaudRate::B9600;
        LineEnd reply_end = LineEnd::CrLf;
        std::string firmware_version = "4.2";
    };

    explicit KestoV4Simulator(Options options);
    KestoV4Simulator();

    [[nodiscard]] KestoV4Receiver& receiver() { return behaviour(); }
};

}  // namespace qorv_hardware::testing
