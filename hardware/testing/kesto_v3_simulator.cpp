#include "testing/kesto_v3_simulator.hpp"

#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "testing/reading_line.hpp"
#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing {

namespace {

using namespace devices::kesto_v3;

constexpr std::string_view BANNER = "Tarvexon RF Receiver ";
constexpr std::string_view NO_TRANSMITTER = "No transmitter associated with ID.";

std::string slot_text(std::size_t slot) { return std::to_string(slot + 1); }

// "1".."8" -> 0..7.
std::optional<std::size_t> slot_of(std::string_view word) {
    if (word.size() != 1 || word[0] < '1' || word[0] > '8') return std::nullopt;
    return static_cast<std::size_t>(word[0] - '1');
}

std::optional<std::uint8_t> digit_below(std::string_view word, std::uint8_t count) {
    if (word.size() != 1 || word[0] < '0' || word[0] >= '0' + count) return std::nullopt;
    return static_cast<std::uint8_t>(word[0] - '0');
}

// Two-state settings arrive as 1 (enabled, index 0) or 0 (disabled, index 1).
template <class Mode>
std::optional<Mode> two_state(std::string_view word) {
    if (word == "1") return Mode::Enabled;
    if (word == "0") return Mode::Disabled;
    return std::nullopt;
}

template <class Mode>
std::string on_off(Mode mode) {
    return mode == Mode::Enabled ? "on" : "off";
}

std::string delimiter_text(std::uint8_t delimiter) {
    if (delimiter == '\t') return "<tab>";
    if (delimiter == ' ') return "<space>";
    return std::string(1, static_cast<char>(delimiter));
}

std::string terminator_text(KestoV3TerminatorChar terminator) {
    static constexpr std::array<std::string_view, 6> texts{"<CR/LF>", "<CR>", "<LF/CR>", "<CR/CR>", ";", "*"};
    return std::string(texts[static_cast<std::uint8_t>(terminator)]);
}

std::string units_text(KestoV3UnitsReported units) {
    static constexpr std::array<std::string_view, 3> texts{"MM.", "Inches.", "DRO defined units."};
    return std::string(texts[static_cast<std::uint8_t>(units)]);
}

std::string kind_text(KestoV3Transmitter kind) {
    switch (kind) {
        case KestoV3Transmitter::None:
            return "unprogrammed";
        case KestoV3Transmitter::EncoderTransmitter:
            return "Encoder Type: 1";
        case KestoV3Transmitter::SPCTransmitter:
            return "SPC Type";
    }
    return "unprogrammed";
}

// A channel number 0..15 in decimal, optionally behind a blank ("F  0" carries one).
std::optional<std::uint8_t> channel_of(std::string_view text) {
    text = sim_trim(text);
    if (text.empty() || text.size() > 2) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 15) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::vector<std::string_view> words_of(std::string_view line) { return sim_words(line); }

}  // namespace

KestoV3Receiver::Settings KestoV3Receiver::default_settings() {
    Settings s;
    s.output_mode = KestoV3OutputMode::PositionUnitsTx;
    s.delimiter_char = KestoV3DelimiterChar{','};
    s.echo_mode = KestoV3EchoMode::Disabled;
    s.record_marker_mode = KestoV3RecordMarkerMode::Disabled;
    s.terminator_char = KestoV3TerminatorChar::CrLf;
    s.rf_channel_selection = KestoV3RfChannelSelection{0};
    return s;
}

KestoV3Receiver::KestoV3Receiver(std::string firmware_version)
    : firmware_version_(std::move(firmware_version)), settings_(default_settings()) {
    kinds_.fill(KestoV3Transmitter::None);
}

KestoV3Receiver::Settings KestoV3Receiver::settings() const {
    const std::lock_guard lock(mutex_);
    return settings_;
}

void KestoV3Receiver::set_settings(const Settings& settings) {
    const std::lock_guard lock(mutex_);
    const KestoV3Transmitters kept = settings_.transmitters;
    settings_ = settings;
    for (std::size_t slot = 0; slot < kinds_.size(); ++slot) {
        settings_.transmitters[slot] =
            kinds_[slot] == KestoV3Transmitter::None ? std::nullopt
                                                     : (settings.transmitters[slot] ? settings.transmitters[slot]
                                                                                    : kept[slot]);
    }
}

void KestoV3Receiver::learn(std::size_t slot, Transmitter kind, TransmitterSettings settings) {
    const std::lock_guard lock(mutex_);
    if (slot >= kinds_.size()) return;
    kinds_[slot] = kind;
    settings_.transmitters[slot] =
        kind == KestoV3Transmitter::None ? std::nullopt : std::optional<TransmitterSettings>(settings);
}

KestoV3Receiver::Kinds KestoV3Receiver::kinds() const {
    const std::lock_guard lock(mutex_);
    return kinds_;
}

void KestoV3Receiver::set_association_mode(AssociationMode mode) {
    const std::lock_guard lock(mutex_);
    association_mode_ = mode;
}

void KestoV3Receiver::set_reading(std::size_t slot, double value) {
    const std::lock_guard lock(mutex_);
    if (slot < readings_.size()) readings_[slot] = value;
}

void KestoV3Receiver::override_reply(std::string word, std::vector<std::string> replies) {
    const std::lock_guard lock(mutex_);
    overrides_[std::move(word)] = std::move(replies);
}

void KestoV3Receiver::clear_override(const std::string& word) {
    const std::lock_guard lock(mutex_);
    overrides_.erase(word);
}

std::string KestoV3Receiver::reading_line(std::size_t slot, double value) const {
    const std::lock_guard lock(mutex_);
    return reading_line_locked(slot, value);
}

std::string KestoV3Receiver::reading_bytes(std::size_t slot, double value) const {
    const std::lock_guard lock(mutex_);
    return reading_line_locked(slot, value) +
           std::string(reading_terminator_bytes(static_cast<std::uint8_t>(settings_.terminator_char)));
}

std::string KestoV3Receiver::learned_line(std::size_t slot) const {
    const std::lock_guard lock(mutex_);
    return learned_line_locked(slot);
}

std::string KestoV3Receiver::reading_line_locked(std::size_t slot, double value) const {
    const Settings& s = settings_;
    const bool inches = slot < s.transmitters.size() && s.transmitters[slot] &&
                        s.transmitters[slot]->units_reported == KestoV3UnitsReported::Inches;
    const auto mode = static_cast<std::uint8_t>(s.output_mode);
    const bool with_units = mode == 1 || mode >= 3;
    const bool with_slot = mode >= 2;
    const char delimiter = static_cast<char>(s.delimiter_char.value);

    std::vector<std::string> fields;
    if (s.record_marker_mode == KestoV3RecordMarkerMode::Enabled) fields.emplace_back("*");
    fields.push_back(inches ? fmt::format("{:.4f}", value) : fmt::format("{:.3f}", value));
    if (with_units) fields.emplace_back(inches ? "IN" : "MM");
    if (with_slot) fields.push_back(slot_text(slot));
    if (mode == 4) fields.emplace_back("99");  // signal strength
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += delimiter;
        line += fields[i];
    }
    return line;
}

std::string KestoV3Receiver::learned_line_locked(std::size_t slot) const {
    return "Axis " + slot_text(slot) + " " + kind_text(kinds_[slot]);
}

KestoV3Receiver::Answer KestoV3Receiver::on_line(std::string_view line) {
    const std::lock_guard lock(mutex_);
    Answer result;
    if (settings_.echo_mode == KestoV3EchoMode::Enabled) result.echo = std::string(line);
    const auto words = words_of(line);
    if (words.empty()) return result;
    if (const auto found = overrides_.find(words.front()); found != overrides_.end()) {
        result.replies = found->second;
        return result;
    }
    answering_reading_ = false;
    result.replies = answer(sim_trim_start(line));
    result.reading = answering_reading_;
    return result;
}

std::string KestoV3Receiver::respond(std::string_view line, std::string_view reply_end) {
    Answer result = on_line(line);
    std::string bytes;
    if (result.echo) {
        bytes += *result.echo;
        bytes += reply_end;
    }
    for (const std::string& reply : result.replies) {
        bytes += reply;
        if (!result.reading) bytes += reply_end;
    }
    return bytes;
}

// Called with mutex_ held; `line` starts at its first non-blank byte.
std::vector<std::string> KestoV3Receiver::answer(std::string_view line) {
    Settings& s = settings_;
    const auto words = words_of(line);
    const std::string_view word = words.front();
    // "D" takes the one byte behind "D " as it is, blanks included.
    if (word[0] == 'D' && line.size() >= 3 && line[1] == ' ') {
        s.delimiter_char = KestoV3DelimiterChar{static_cast<std::uint8_t>(line[2])};
        return {"Delimiter now set to " + delimiter_text(s.delimiter_char.value)};
    }
    if (word[0] == 'F' && line.size() >= 3 && line[1] == ' ') {
        const auto channel = channel_of(line.substr(2));
        if (!channel) return {};
        s.rf_channel_selection = KestoV3RfChannelSelection{*channel};
        return {"New RF channel being set to " + std::to_string(*channel) + "."};
    }
    if (words.size() == 1 && word.size() == 1) {
        switch (word[0]) {
            case 'v':
                return {std::string(BANNER) + firmware_version_};
            case 'o':
                return {"Output Mode = " + std::to_string(static_cast<unsigned>(s.output_mode))};
            case 'd':
                return {"Delimiter = " + delimiter_text(s.delimiter_char.value)};
            case 'e':
                return {"Echo Mode = " + on_off(s.echo_mode)};
            case 'm':
                return {"Marker Mode = " + on_off(s.record_marker_mode)};
            case 't':
                return {"Terminator = " + terminator_text(s.terminator_char)};
            case 'f':
                return {"RF channel selection is " + std::to_string(s.rf_channel_selection.value) + "."};
            case 'a':
                return {std::string("Associate Transmitters (Learning) is ") +
                        (association_mode_ == AssociationMode::Enabled ? "enabled." : "disabled.")};
            case 'l': {
                std::vector<std::string> lines;
                for (std::size_t slot = 0; slot < kinds_.size(); ++slot) lines.push_back(learned_line_locked(slot));
                return lines;
            }
            default:
                return {};
        }
    }
    if (word.size() != 1) return {};
    if (words.size() == 2) {
        const std::string_view argument = words[1];
        switch (word[0]) {
            case 'O':
                if (auto d = digit_below(argument, 5)) {
                    s.output_mode = static_cast<KestoV3OutputMode>(*d);
                    return {"Output Mode now set to " + std::to_string(*d) + "."};
                }
                return {};
            case 'E':
                if (auto mode = two_state<KestoV3EchoMode>(argument)) {
                    s.echo_mode = *mode;
                    return {"Echo Mode now set to " + on_off(*mode) + "."};
                }
                return {};
            case 'M':
                if (auto mode = two_state<KestoV3RecordMarkerMode>(argument)) {
                    s.record_marker_mode = *mode;
                    return {"Marker Mode now set to " + on_off(*mode) + "."};
                }
                return {};
            case 'T':
                if (auto d = digit_below(argument, 6)) {
                    s.terminator_char = static_cast<KestoV3TerminatorChar>(*d);
                    return {"Terminator now set to " + terminator_text(s.terminator_char)};
                }
                return {};
            case 'r':
            case 'u':
            case 's':
            case 'g':
                if (auto slot = slot_of(argument)) return answer_slot_line(word[0], *slot, {});
                return {};
            default:
                return {};
        }
    }
    if (words.size() == 3) {
        if (auto slot = slot_of(words[1])) return answer_slot_line(word[0], *slot, words[2]);
    }
    return {};
}

// Called with mutex_ held.
std::vector<std::string> KestoV3Receiver::answer_slot_line(char letter, std::size_t slot, std::string_view argument) {
    auto& transmitter = settings_.transmitters[slot];
    if (!transmitter) return {std::string(NO_TRANSMITTER)};
    const std::string n = slot_text(slot);
    const auto units_line = [&] { return "Axis " + n + " reports position in " + units_text(transmitter->units_reported); };
    const auto direction_line = [&] {
        return "Scale direction for axis " + n + " is " +
               std::to_string(static_cast<unsigned>(transmitter->scale_direction));
    };
    const auto long_scale_line = [&] {
        return "Long scale operation for axis " + n + " is " +
               (transmitter->long_scale_usage == KestoV3LongScaleUsageMode::Enabled ? "Enabled" : "Disabled");
    };
    switch (letter) {
        case 'r':
            answering_reading_ = true;
            return {reading_line_locked(slot, readings_[slot]) +
                    std::string(reading_terminator_bytes(static_cast<std::uint8_t>(settings_.terminator_char)))};
        case 'u':
            return {units_line()};
        case 's':
            return {direction_line()};
        case 'g':
            return {long_scale_line()};
        case 'U':
            if (auto d = digit_below(argument, 3)) {
                transmitter->units_reported = static_cast<KestoV3UnitsReported>(*d);
                return {units_line()};
            }
            return {};
        case 'S':
            if (auto d = digit_below(argument, 2)) {
                transmitter->scale_direction = static_cast<KestoV3ScaleDirectionMode>(*d);
                return {direction_line()};
            }
            return {};
        case 'G':
            if (auto mode = two_state<KestoV3LongScaleUsageMode>(argument)) {
                transmitter->long_scale_usage = *mode;
                return {long_scale_line()};
            }
            return {};
        default:
            return {};
    }
}

KestoV3Simulator::KestoV3Simulator() : KestoV3Simulator(Options{}) {}

KestoV3Simulator::KestoV3Simulator(Options options)
    : PtyHarness(PtyHarness::Options{options.baud_rate, '\r', options.reply_end, "\n"}),
      receiver_(std::move(options.firmware_version)) {
    start();
}

KestoV3Simulator::~KestoV3Simulator() { stop(); }

bool KestoV3Simulator::send_reading(std::size_t slot, double value) {
    return send_raw(receiver_.reading_bytes(slot, value));
}

std::size_t KestoV3Simulator::stream_readings(std::size_t slot, std::size_t count) {
    std::size_t sent = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!send_reading(slot, static_cast<double>(i) * 0.5)) break;
        ++sent;
    }
    return sent;
}

bool KestoV3Simulator::report_learned(std::size_t slot, KestoV3Receiver::Transmitter kind) {
    receiver_.learn(slot, kind);
    return send(receiver_.learned_line(slot));
}

std::vector<std::string> KestoV3Simulator::on_line(std::string_view line) {
    KestoV3Receiver::Answer result = receiver_.on_line(line);
    if (result.reading) {
        // The echo first, then the readings with their own terminator.
        if (result.echo) (void)send(*result.echo);
        for (const std::string& reading : result.replies) (void)send_raw(reading);
        return {};
    }
    std::vector<std::string> replies;
    if (result.echo) replies.push_back(std::move(*result.echo));
    for (std::string& reply : result.replies) replies.push_back(std::move(reply));
    return replies;
}

}  // namespace qorv_hardware::testing
