#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/kesto_v4/types.hpp"
#include "testing/pty_harness.hpp"

namespace qorv_hardware::testing {

// A simulated Kesto V4 receiver on a pseudo-terminal.
//
// It answers the firmware query, every settings query, "stat" and "r n", and confirms every
// setting line with the receiver's own reply forms, keeping its settings so that a confirmed
// change shows in later answers. "DEFAULT <code>" with the build's code restores the factory
// settings and is not answered, like the real receiver. While its serial echo is enabled it
// echoes each received line (LF-terminated) before its reply.
//
// Knobs: silence (set_silent), a reply of one's choice or none for one command word
// (override_reply), the line ends of the replies (set_reply_end: LF, CR or CR LF), echo (the
// echo setting itself), streaming readings (send_reading, stream_readings) and unplugging
// (unplug), all from the harness or below.
class KestoV4Simulator : public PtyHarness {
public:
    using Settings = devices::kesto_v4::KestoV4Settings;
    using AxisStatus = devices::kesto_v4::KestoV4AxisStatus;

    struct Options {
        devices::SerialBaudRate baud_rate = devices::SerialBaudRate::B9600;
        LineEnd reply_end = LineEnd::CrLf;
        std::string firmware_version = "4.2";
    };

    // The settings a receiver has after a factory default.
    [[nodiscard]] static Settings factory_settings();

    explicit KestoV4Simulator(Options options);
    KestoV4Simulator();
    ~KestoV4Simulator() override;

    [[nodiscard]] Settings settings() const;
    void set_settings(const Settings& settings);

    // The answer to "stat"; none means the receiver never answers it.
    void set_axis_status(std::optional<AxisStatus> status);

    // The position (in millimetres) that "r n" and the streaming knobs report for an axis; an
    // axis without one answers "r n" with "Axis n has not reported".
    void set_reading(std::size_t axis, double millimetres);

    // Lines whose first word is `word` ("v", "e", "stat", "LM", ...) get `replies` instead of
    // the normal answer; no replies means no answer. The settings do not change for them.
    void override_reply(std::string word, std::vector<std::string> replies);
    void clear_override(const std::string& word);

    // A reading line of `axis` as the current output settings lay it out.
    [[nodiscard]] std::string reading_line(std::size_t axis, double millimetres) const;
    // Unsolicited readings, as a receiver with a moving scale sends them.
    bool send_reading(std::size_t axis, double millimetres);
    std::size_t stream_readings(std::size_t axis, std::size_t count);

    [[nodiscard]] std::size_t factory_default_count() const;

protected:
    std::vector<std::string> on_line(std::string_view line) override;

private:
    std::vector<std::string> answer(const std::vector<std::string_view>& words);
    std::vector<std::string> answer_axis_line(const std::vector<std::string_view>& words);

    mutable std::mutex state_mutex_;
    std::string firmware_version_;
    Settings settings_;
    std::optional<AxisStatus> axis_status_;
    std::array<std::optional<double>, devices::kesto_v4::AXIS_COUNT> readings_{};
    std::map<std::string, std::vector<std::string>, std::less<>> overrides_;
    std::size_t factory_defaults_ = 0;
};

}  // namespace qorv_hardware::testing
