#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/kesto_v4/types.hpp"
#include "testing/pty_harness.hpp"

namespace qorv_hardware::testing {

// The behaviour of a Kesto V4 receiver, apart from any port: it answers the firmware query,
// every settings query, "stat" and "r n", and confirms every setting line with the receiver's
// own reply forms, keeping its settings so that a confirmed change shows in later answers.
// "DEFAULT <code>" with the build's code restores the factory settings and is not answered,
// like the real receiver. While its serial echo is enabled it echoes each received line
// (LF-terminated) before its reply. Thread-safe.
//
// KestoV4Simulator puts it on a pseudo-terminal; respond() serves an in-memory port's
// responder.
class KestoV4Receiver {
public:
    using Settings = devices::kesto_v4::KestoV4Settings;
    using AxisStatus = devices::kesto_v4::KestoV4AxisStatus;

    struct Answer {
        std::optional<std::string> echo;  // the echoed line, LF included
        std::vector<std::string> replies;  // without line ends, unless `reading`
        // The replies are readings, each already ended in the terminator the settings hold.
        bool reading = false;
    };

    // The settings a receiver has after a factory default.
    [[nodiscard]] static Settings factory_settings();

    explicit KestoV4Receiver(std::string firmware_version = "4.2");

    [[nodiscard]] Answer on_line(std::string_view line);
    // The echo and the replies as bytes, each reply followed by `reply_end`.
    [[nodiscard]] std::string respond(std::string_view line, std::string_view reply_end = "\r\n");

    [[nodiscard]] Settings settings() const;
    void set_settings(const Settings& settings);

    // The answer to "stat"; none means the receiver never answers it.
    void set_axis_status(std::optional<AxisStatus> status);

    // The position (in millimetres) that "r n" reports for an axis; an axis without one answers
    // "Axis n has not reported".
    void set_reading(std::size_t axis, double millimetres);

    // Lines whose first word is `word` ("v", "e", "stat", "LM", ...) get `replies` instead of
    // the normal answer; no replies means no answer. The settings do not change for them.
    void override_reply(std::string word, std::vector<std::string> replies);
    void clear_override(const std::string& word);

    // A reading line of `axis` as the current output settings lay it out, without its terminator.
    [[nodiscard]] std::string reading_line(std::size_t axis, double millimetres) const;
    // The same with the terminator of the current settings.
    [[nodiscard]] std::string reading_bytes(std::size_t axis, double millimetres) const;

    [[nodiscard]] std::size_t factory_default_count() const;

private:
    std::vector<std::string> answer(const std::vector<std::string_view>& words);
    std::vector<std::string> answer_axis_line(const std::vector<std::string_view>& words);

    mutable std::mutex mutex_;
    bool answering_reading_ = false;  // set by answer() for a reading
    std::string firmware_version_;
    Settings settings_;
    std::optional<AxisStatus> axis_status_;
    std::array<std::optional<double>, devices::kesto_v4::AXIS_COUNT> readings_{};
    std::map<std::string, std::vector<std::string>, std::less<>> overrides_;
    std::size_t factory_defaults_ = 0;
};

// A simulated Kesto V4 receiver on a pseudo-terminal: the program under test opens
// slave_path(). Knobs: silence (set_silent), a reply of one's choice or none for one command
// word (receiver().override_reply), the line ends of the replies (set_reply_end: LF, CR or
// CR LF), echo (the receiver's echo setting itself), streaming readings (send_reading,
// stream_readings) and unplugging (unplug), from the harness or here.
class KestoV4Simulator : public PtyHarness {
public:
    struct Options {
        devices::SerialBaudRate baud_rate = devices::SerialBaudRate::B9600;
        LineEnd reply_end = LineEnd::CrLf;
        std::string firmware_version = "4.2";
    };

    explicit KestoV4Simulator(Options options);
    KestoV4Simulator();
    ~KestoV4Simulator() override;

    [[nodiscard]] KestoV4Receiver& receiver() { return receiver_; }

    // Unsolicited readings, as a receiver with a moving scale sends them.
    bool send_reading(std::size_t axis, double millimetres);
    // `count` readings of `axis` in one burst; returns how many went out.
    std::size_t stream_readings(std::size_t axis, std::size_t count);

protected:
    std::vector<std::string> on_line(std::string_view line) override;

private:
    KestoV4Receiver receiver_;
};

}  // namespace qorv_hardware::testing
