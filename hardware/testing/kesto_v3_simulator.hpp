#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/kesto_v3/types.hpp"
#include "testing/line_simulator.hpp"

namespace qorv_hardware::testing {

// What a Kesto V3 receiver holds: its settings (the learned slots' among them), which kind of
// transmitter each slot has learned, whether it is learning, and each slot's value.
struct KestoV3State {
    using Settings = devices::kesto_v3::KestoV3Settings;
    using Transmitter = devices::kesto_v3::KestoV3Transmitter;
    using AssociationMode = devices::kesto_v3::KestoV3TransmitterAssociationMode;
    using Kinds = std::array<Transmitter, devices::kesto_v3::TRANSMITTER_SLOT_COUNT>;

    std::string firmware_version;
    Settings settings;
    Kinds kinds{};
    AssociationMode association_mode = AssociationMode::Disabled;
    std::array<double, devices::kesto_v3::TRANSMITTER_SLOT_COUNT> readings{};
};

// The behaviour of a Kesto V3 receiver, apart from any port: it answers the firmware query,
// every settings query, the transmitter list and the per-slot queries, confirms every setting
// line in the receiver's reply forms (keeping its settings so a change shows in later answers)
// and answers "r n" with a reading of slot n. Slots without a learned transmitter answer the
// per-slot lines with "No transmitter associated with ID.". While its echo is on it echoes each
// line it receives, as a reply line of its own, before answering. Thread-safe.
//
// KestoV3Simulator puts it on a pseudo-terminal; respond() serves an in-memory port's responder.
class KestoV3Receiver : public LineSimulator<KestoV3State> {
public:
    using Settings = KestoV3State::Settings;
    using Transmitter = KestoV3State::Transmitter;
    using TransmitterSettings = devices::kesto_v3::KestoV3TransmitterSettings;
    using AssociationMode = KestoV3State::AssociationMode;
    using Kinds = KestoV3State::Kinds;
    using Answer = LineAnswer;

    // Position, units and transmitter; comma; echo and marker off; CR LF; channel 0; no
    // transmitter learned.
    [[nodiscard]] static Settings default_settings();

    static constexpr std::string_view FIRMWARE = "2.10";

    explicit KestoV3Receiver(std::string firmware_version = std::string(FIRMWARE));

    // The echo and the replies as bytes, each followed by `reply_end`.
    [[nodiscard]] std::string respond(std::string_view line, std::string_view reply_end = "\r") {
        return LineSimulator::respond(line, reply_end);
    }

    // The device-wide settings and the learned transmitters' settings. Transmitter records are
    // taken for learned slots only; a learned slot given none keeps its own.
    [[nodiscard]] Settings settings() const;
    void set_settings(const Settings& settings);

    // Learns a transmitter of `kind` into `slot` with `settings` (kind none empties the slot).
    void learn(std::size_t slot, Transmitter kind, TransmitterSettings settings = {});
    [[nodiscard]] Kinds kinds() const;

    void set_association_mode(AssociationMode mode);

    // The value (in the slot's own units) that "r n" reports; 0 until set.
    void set_reading(std::size_t slot, double value);

    // A reading line of `slot` as the current output settings lay it out, without its terminator.
    [[nodiscard]] std::string reading_line(std::size_t slot, double value) const;
    // The same with the terminator of the current settings.
    [[nodiscard]] std::string reading_bytes(std::size_t slot, double value) const;
    // The line the receiver reports a learned (or emptied) slot with: "Axis n SPC Type".
    [[nodiscard]] std::string learned_line(std::size_t slot) const;
};

// A simulated Kesto V3 receiver on a pseudo-terminal: the program under test opens
// slave_path(). Its command lines end in CR; the reading requests end in LF, and it answers
// them at once. Readings end in the terminator its settings hold, every other reply in the
// reply end.
// Knobs: silence (set_silent), a malformed or missing reply for one command word
// (receiver().override_reply), the line ends of the replies (set_reply_end), echo (the
// receiver's echo setting), streaming readings (send_reading, stream_readings), learning reports
// (report_learned) and unplugging (unplug).
class KestoV3Simulator : public ModelPtySimulator<KestoV3Receiver, LineEnd::Cr, '\r', '\n'> {
public:
    using ModelPtySimulator::ModelPtySimulator;

    [[nodiscard]] KestoV3Receiver& receiver() { return behaviour(); }

    // Learns a transmitter into `slot` and reports it, as the receiver does while learning.
    bool report_learned(std::size_t slot, KestoV3Receiver::Transmitter kind);
};

}  // namespace qorv_hardware::testing
