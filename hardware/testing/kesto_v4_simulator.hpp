#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/kesto_v4/types.hpp"
#include "testing/shared_line_rows.hpp"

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
//
// Its "stat" answers the three status bytes in hex (set_axis_status); "r n" of an axis without a
// position (set_reading) answers "Axis n has not reported".
class KestoV4Receiver : public SharedLineDevice<KestoV4State> {
public:
    using AxisStatus = KestoV4State::AxisStatus;

    static constexpr std::string_view FIRMWARE = "4.2";

    explicit KestoV4Receiver(std::string firmware_version = std::string(FIRMWARE));
};

// A simulated Kesto V4 receiver on a pseudo-terminal: the program under test opens
// slave_path(). Knobs: silence (set_silent), a reply of one's choice or none for one command
// word (receiver().override_reply), the line ends of the replies (set_reply_end: LF, CR or
// CR LF), echo (the receiver's echo setting itself), streaming readings (send_reading,
// stream_readings) and unplugging (unplug), from the harness or here.
class KestoV4Simulator : public ModelPtySimulator<KestoV4Receiver, LineEnd::CrLf, '\n'> {
public:
    using ModelPtySimulator::ModelPtySimulator;

    [[nodiscard]] KestoV4Receiver& receiver() { return behaviour(); }
};

}  // namespace qorv_hardware::testing
