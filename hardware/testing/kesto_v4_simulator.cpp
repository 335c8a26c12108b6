#include "testing/kesto_v4_simulator.hpp"

#include <charconv>
#include <cstdint>
#include <system_error>
#include <utility>

#include "devices/shared/factory_default_code.hpp"
#include "testing/reading_line.hpp"
#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing {

namespace {

using namespace devices::kesto_v4;

constexpr std::string_view BANNER = "Tarvexon RF Receiver ";

std::vector<std::string_view> words_of(std::string_view line) { return sim_words(line); }

// A one-digit argument below `count`.
std::optional<std::uint8_t> digit_below(std::string_view word, std::uint8_t count) {
    if (word.size() != 1 || word[0] < '0' || word[0] >= '0' + count) return std::nullopt;
    return static_cast<std::uint8_t>(word[0] - '0');
}

// "1".."8" -> 0..7.
std::optional<std::size_t> axis_of(std::string_view word) {
    if (word.size() != 1 || word[0] < '1' || word[0] > '8') return std::nullopt;
    return static_cast<std::size_t>(word[0] - '1');
}

// Two-state settings arrive as 1 (enabled, index 0) or 0 (disabled, index 1).
template <class Mode>
std::optional<Mode> two_state(std::string_view word) {
    if (word == "1") return Mode::Enabled;
    if (word == "0") return Mode::Disabled;
    return std::nullopt;
}

std::string on_off(bool on) { return on ? "on." : "off."; }

std::string digit_text(std::uint8_t index) { return std::string(1, static_cast<char>('0' + index)) + "."; }

std::string delimiter_text(KestoV4SerialDelimiterMode mode) {
    switch (mode) {
        case KestoV4SerialDelimiterMode::Tab:
            return "<tab>.";
        case KestoV4SerialDelimiterMode::Space:
            return "<space>.";
        case KestoV4SerialDelimiterMode::Comma:
            return ",.";
    }
    return ",.";
}

std::string terminator_text(KestoV4SerialTerminatorMode mode) {
    static constexpr std::array<std::string_view, 6> texts{"<CR/LF>.", "<CR>.", "<LF/CR>.", "<CR/CR>.", ";.", "*."};
    return std::string(texts[static_cast<std::uint8_t>(mode)]);
}

std::string units_text(KestoV4UnitsReported units) {
    static constexpr std::array<std::string_view, 3> texts{"in MM", "in Inches", "by DRO defined"};
    return std::string(texts[static_cast<std::uint8_t>(units)]);
}

std::string output_ports_text(KestoV4OutputPorts ports) {
    static constexpr std::array<std::string_view, 3> texts{"Serial and Keyboard.", "Serial Only.", "Keyboard Only."};
    return std::string(texts[static_cast<std::uint8_t>(ports)]);
}

std::string keyboard_delimiter_text(KestoV4KeyboardDelimiter delimiter) {
    static constexpr std::array<std::string_view, 9> texts{
        "No delimiter.",  "<TAB>.",     "<SPACE>.",     ",.",      "<ARROW_RIGHT>.",
        "<ARROW_LEFT>.", "<ARROW_UP>.", "<ARROW_DOWN>.", "<ENTER>.",
    };
    return std::string(texts[static_cast<std::uint8_t>(delimiter)]);
}

std::string hex_byte(std::uint8_t value) {
    static constexpr std::string_view digits = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0x0F]};
}

// The bytes that end a reading under `settings`.
template <class Settings>
std::string_view terminator_bytes(const Settings& settings) {
    return reading_terminator_bytes(static_cast<std::uint8_t>(settings.serial_terminator_char));
}

std::string format_reading(const KestoV4Settings& settings, std::size_t axis, double millimetres) {
    return format_reading_line(settings, axis, millimetres);
}

}  // namespace

KestoV4Receiver::Settings KestoV4Receiver::factory_settings() {
    Settings settings;
    settings.serial_echo = KestoV4SerialEchoMode::Disabled;
    settings.serial_output_mode = KestoV4SerialOutputMode::PositionUnitsTx;
    settings.keyboard_output_mode = KestoV4KeyboardOutputMode::Position;
    settings.serial_delimiter_char = KestoV4SerialDelimiterMode::Comma;
    settings.serial_record_marker = KestoV4SerialRecordMarkerMode::Disabled;
    settings.serial_terminator_char = KestoV4SerialTerminatorMode::CrLf;
    for (auto& axis : settings.per_axis_settings) {
        axis.units_reported = KestoV4UnitsReported::MM;
        axis.scale_direction = KestoV4ScaleDirectionMode::Default;
        axis.long_scale_mode = KestoV4LongScaleUsage::Disabled;
        axis.output_ports = KestoV4OutputPorts::SerialAndKeyboard;
        axis.linear_multiplier = KestoV4LinearMultiplier{1.0};
        axis.display_resolution = KestoV4DisplayResolution::Dp3;
        axis.keyboard_delimiters = {KestoV4KeyboardDelimiter::Tab, KestoV4KeyboardDelimiter::None,
                                    KestoV4KeyboardDelimiter::None};
    }
    return settings;
}

KestoV4Receiver::KestoV4Receiver(std::string firmware_version)
    : firmware_version_(std::move(firmware_version)),
      settings_(factory_settings()),
      axis_status_(AxisStatus{0x03, 0x00, 0x03}) {}

KestoV4Receiver::Settings KestoV4Receiver::settings() const {
    const std::lock_guard lock(mutex_);
    return settings_;
}

void KestoV4Receiver::set_settings(const Settings& settings) {
    const std::lock_guard lock(mutex_);
    settings_ = settings;
}

void KestoV4Receiver::set_axis_status(std::optional<AxisStatus> status) {
    const std::lock_guard lock(mutex_);
    axis_status_ = status;
}

void KestoV4Receiver::set_reading(std::size_t axis, double millimetres) {
    const std::lock_guard lock(mutex_);
    readings_.at(axis) = millimetres;
}

void KestoV4Receiver::override_reply(std::string word, std::vector<std::string> replies) {
    const std::lock_guard lock(mutex_);
    overrides_[std::move(word)] = std::move(replies);
}

void KestoV4Receiver::clear_override(const std::string& word) {
    const std::lock_guard lock(mutex_);
    overrides_.erase(word);
}

std::size_t KestoV4Receiver::factory_default_count() const {
    const std::lock_guard lock(mutex_);
    return factory_defaults_;
}

std::string KestoV4Receiver::reading_line(std::size_t axis, double millimetres) const {
    const std::lock_guard lock(mutex_);
    return format_reading(settings_, axis, millimetres);
}

std::string KestoV4Receiver::reading_bytes(std::size_t axis, double millimetres) const {
    const std::lock_guard lock(mutex_);
    return format_reading(settings_, axis, millimetres) + std::string(terminator_bytes(settings_));
}

KestoV4Receiver::Answer KestoV4Receiver::on_line(std::string_view line) {
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty()) return {};
    const std::lock_guard lock(mutex_);
    Answer result;
    if (settings_.serial_echo == KestoV4SerialEchoMode::Enabled) {
        result.echo = std::string(line) + "\n";
    }
    if (const auto found = overrides_.find(words.front()); found != overrides_.end()) {
        result.replies = found->second;
    } else {
        answering_reading_ = false;
        result.replies = answer(words);
        result.reading = answering_reading_;
    }
    return result;
}

std::string KestoV4Receiver::respond(std::string_view line, std::string_view reply_end) {
    Answer result = on_line(line);
    std::string bytes = result.echo.value_or("");
    for (const std::string& reply : result.replies) {
        bytes += reply;
        if (!result.reading) bytes += reply_end;
    }
    return bytes;
}

KestoV4Simulator::KestoV4Simulator() : KestoV4Simulator(Options{}) {}

KestoV4Simulator::KestoV4Simulator(Options options)
    : PtyHarness(PtyHarness::Options{options.baud_rate, '\n', options.reply_end}),
      receiver_(std::move(options.firmware_version)) {
    start();
}

KestoV4Simulator::~KestoV4Simulator() { stop(); }

bool KestoV4Simulator::send_reading(std::size_t axis, double millimetres) {
    return send_raw(receiver_.reading_bytes(axis, millimetres));
}

std::size_t KestoV4Simulator::stream_readings(std::size_t axis, std::size_t count) {
    std::size_t sent = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!send_reading(axis, static_cast<double>(i) * 0.5)) break;
        ++sent;
    }
    return sent;
}

std::vector<std::string> KestoV4Simulator::on_line(std::string_view line) {
    KestoV4Receiver::Answer result = receiver_.on_line(line);
    // The echo goes out before the replies, as the receiver sends it.
    if (result.echo) (void)send_raw(*result.echo);
    if (result.reading) {
        for (const std::string& reading : result.replies) (void)send_raw(reading);
        return {};
    }
    return std::move(result.replies);
}

// Called with mutex_ held.
std::vector<std::string> KestoV4Receiver::answer(const std::vector<std::string_view>& words) {
    const std::string_view word = words.front();
    Settings& s = settings_;
    if (words.size() == 1) {
        if (word == "v") return {std::string(BANNER) + firmware_version_};
        if (word == "e") return {"Echo Mode = " + on_off(s.serial_echo == KestoV4SerialEchoMode::Enabled)};
        if (word == "o") return {"Output Mode = " + digit_text(static_cast<std::uint8_t>(s.serial_output_mode))};
        if (word == "ko") {
            return {"Keyboard output mode is " + digit_text(static_cast<std::uint8_t>(s.keyboard_output_mode))};
        }
        if (word == "d") return {"Delimiter = " + delimiter_text(s.serial_delimiter_char)};
        if (word == "m") {
            return {"Serial Record Marker is " +
                    on_off(s.serial_record_marker == KestoV4SerialRecordMarkerMode::Enabled)};
        }
        if (word == "t") return {"Terminator = " + terminator_text(s.serial_terminator_char)};
        if (word == "stat") {
            if (!axis_status_) return {};
            return {"Axis Status: " + hex_byte(axis_status_->ok_byte) + " " + hex_byte(axis_status_->low_battery_byte) +
                    " " + hex_byte(axis_status_->connected_byte)};
        }
        return {};
    }
    if (words.size() == 2) {
        if (word == "DEFAULT") {
            if (words[1] == QORV_FACTORY_DEFAULT_CODE) {
                s = factory_settings();
                ++factory_defaults_;
            }
            return {};
        }
        const std::string_view argument = words[1];
        if (word == "E") {
            if (auto mode = two_state<KestoV4SerialEchoMode>(argument)) {
                s.serial_echo = *mode;
                return {"Echo Mode now set to " + on_off(*mode == KestoV4SerialEchoMode::Enabled)};
            }
            return {};
        }
        if (word == "O") {
            if (auto d = digit_below(argument, 4)) {
                s.serial_output_mode = static_cast<KestoV4SerialOutputMode>(*d);
                return {"Output Mode now set to " + digit_text(*d)};
            }
            return {};
        }
        if (word == "KO") {
            if (auto d = digit_below(argument, 4)) {
                s.keyboard_output_mode = static_cast<KestoV4KeyboardOutputMode>(*d);
                return {"Keyboard output mode is now " + digit_text(*d)};
            }
            return {};
        }
        if (word == "D") {
            if (auto d = digit_below(argument, 3)) {
                s.serial_delimiter_char = static_cast<KestoV4SerialDelimiterMode>(*d);
                return {"Delimiter now set to " + delimiter_text(s.serial_delimiter_char)};
            }
            return {};
        }
        if (word == "M") {
            if (auto mode = two_state<KestoV4SerialRecordMarkerMode>(argument)) {
                s.serial_record_marker = *mode;
                return {"Serial Record Marker is now " + on_off(*mode == KestoV4SerialRecordMarkerMode::Enabled)};
            }
            return {};
        }
        if (word == "T") {
            if (auto d = digit_below(argument, 6)) {
                s.serial_terminator_char = static_cast<KestoV4SerialTerminatorMode>(*d);
                return {"Terminator now set to " + terminator_text(s.serial_terminator_char)};
            }
            return {};
        }
        if (word == "r") {
            const auto axis = axis_of(argument);
            if (!axis) return {};
            if (!readings_[*axis]) return {"Axis " + axis_number(*axis) + " has not reported"};
            answering_reading_ = true;
            return {format_reading(s, *axis, *readings_[*axis]) + std::string(terminator_bytes(s))};
        }
    }
    return answer_axis_line(words);
}

// Per-axis queries ("u n") and setting lines ("U n d"); called with mutex_ held.
std::vector<std::string> KestoV4Receiver::answer_axis_line(const std::vector<std::string_view>& words) {
    if (words.size() < 2) return {};
    const auto axis = axis_of(words[1]);
    if (!axis) return {};
    const std::string_view word = words.front();
    const std::string n = axis_number(*axis);
    KestoV4AxisSettings& a = settings_.per_axis_settings[*axis];

    const auto units_reply = [&] { return "Axis " + n + " reports position " + units_text(a.units_reported); };
    const auto multiplier_text = [&] { return sim_multiplier_text(a.linear_multiplier.value); };

    if (words.size() == 2) {
        if (word == "u") return {units_reply()};
        if (word == "s") {
            return {"Scale direction for axis " + n + " is " +
                    digit_text(static_cast<std::uint8_t>(a.scale_direction))};
        }
        if (word == "g") {
            return {"Long scale operation for axis " + n + " is " +
                    (a.long_scale_mode == KestoV4LongScaleUsage::Enabled ? "Enabled." : "Disabled.")};
        }
        if (word == "op") return {"Axis " + n + " output port is: " + output_ports_text(a.output_ports)};
        if (word == "lm") return {"Axis " + n + " linear multiplier value is " + multiplier_text() + "."};
        if (word == "dr") {
            return {"Axis " + n + " Resolution is " + digit_text(static_cast<std::uint8_t>(a.display_resolution))};
        }
        return {};
    }
    if (words.size() == 3) {
        const std::string_view argument = words[2];
        if (word == "kd") {
            const auto index = digit_below(argument, 4);
            if (!index || *index == 0) return {};
            return {"Keyboard Delimiter for axis " + n + ", index: " + std::string(argument) + " is " +
                    keyboard_delimiter_text(a.keyboard_delimiters[*index - 1u])};
        }
        if (word == "U") {
            if (auto d = digit_below(argument, 3)) {
                a.units_reported = static_cast<KestoV4UnitsReported>(*d);
                return {units_reply()};
            }
            return {};
        }
        if (word == "S") {
            if (auto d = digit_below(argument, 2)) {
                a.scale_direction = static_cast<KestoV4ScaleDirectionMode>(*d);
                return {"Scale direction for axis " + n + " is " + digit_text(*d)};
            }
            return {};
        }
        if (word == "G") {
            if (auto mode = two_state<KestoV4LongScaleUsage>(argument)) {
                a.long_scale_mode = *mode;
                return {"Long ABS scale operation for axis " + n + " is " +
                        (*mode == KestoV4LongScaleUsage::Enabled ? "Enabled." : "Disabled.")};
            }
            return {};
        }
        if (word == "OP") {
            if (auto d = digit_below(argument, 3)) {
                a.output_ports = static_cast<KestoV4OutputPorts>(*d);
                return {"Axis " + n + " output port is: " + output_ports_text(a.output_ports)};
            }
            return {};
        }
        if (word == "LM") {
            double value = 0.0;
            const auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), value);
            // The receiver refuses a multiplier out of range and reports the one it keeps.
            if (ec == std::errc{} && end == argument.data() + argument.size() && value > 0.1 && value < 5.0) {
                a.linear_multiplier = KestoV4LinearMultiplier{value};
                return {"Axis " + n + " linear multiplier value now " + multiplier_text() + "."};
            }
            return {"Axis " + n + " Scaler value is " + multiplier_text() + "."};
        }
        if (word == "DR") {
            if (auto d = digit_below(argument, 5)) {
                a.display_resolution = static_cast<KestoV4DisplayResolution>(*d);
                return {"Axis " + n + " Resolution is " + digit_text(*d)};
            }
            return {};
        }
        return {};
    }
    if (words.size() == 4 && word == "KD") {
        const auto index = digit_below(words[2], 4);
        const auto delimiter = digit_below(words[3], 9);
        if (!index || *index == 0 || !delimiter) return {};
        a.keyboard_delimiters[*index - 1u] = static_cast<KestoV4KeyboardDelimiter>(*delimiter);
        return {"Axis " + n + " Keyboard Delimiter " + std::string(words[2]) + " is now: " +
                keyboard_delimiter_text(a.keyboard_delimiters[*index - 1u])};
    }
    return {};
}

}  // namespace qorv_hardware::testing
