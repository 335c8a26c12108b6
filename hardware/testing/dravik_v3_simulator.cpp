#include "testing/dravik_v3_simulator.hpp"

#include <charconv>
#include <system_error>
#include <utility>

#include "devices/shared/factory_default_code.hpp"
#include "testing/reading_line.hpp"
#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing {

namespace {

using namespace devices::dravik_v3;

std::vector<std::string_view> words_of(std::string_view line) { return sim_words(line); }

// A one-digit argument below `count`.
std::optional<std::uint8_t> digit_below(std::string_view word, std::uint8_t count) {
    if (word.size() != 1 || word[0] < '0' || word[0] >= '0' + count) return std::nullopt;
    return static_cast<std::uint8_t>(word[0] - '0');
}

// "1".."3" -> 0..2.
std::optional<std::size_t> axis_of(std::string_view word) {
    if (word.size() != 1 || word[0] < '1' || word[0] >= static_cast<char>('1' + AXIS_COUNT)) return std::nullopt;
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

template <class Mode>
std::string digit_text(Mode mode) {
    return digit_text(static_cast<std::uint8_t>(mode));
}

std::string delimiter_text(DravikV3SerialDelimiterMode mode) {
    static constexpr std::array<std::string_view, 3> texts{"<tab>.", "<space>.", ",."};
    return std::string(texts[static_cast<std::uint8_t>(mode)]);
}

std::string terminator_text(DravikV3SerialTerminatorMode mode) {
    static constexpr std::array<std::string_view, 6> texts{"<CR/LF>.", "<CR>.", "<LF/CR>.", "<CR/CR>.", ";.", "*."};
    return std::string(texts[static_cast<std::uint8_t>(mode)]);
}

std::string units_text(DravikV3UnitsReported units) {
    return units == DravikV3UnitsReported::Inches ? "in Inches" : "in MM";
}

std::string enabled_text(DravikV3LongScaleUsage mode) {
    return mode == DravikV3LongScaleUsage::Enabled ? "Enabled." : "Disabled.";
}

// The bytes that end a reading under `settings`.
template <class Settings>
std::string_view terminator_bytes(const Settings& settings) {
    return reading_terminator_bytes(static_cast<std::uint8_t>(settings.serial_terminator_char));
}

std::string format_reading(const DravikV3Settings& settings, std::size_t axis, double millimetres) {
    return format_reading_line(settings, axis, millimetres);
}

}  // namespace

DravikV3Multiplexer::Settings DravikV3Multiplexer::factory_settings() {
    Settings settings;
    settings.serial_echo = DravikV3SerialEchoMode::Disabled;
    settings.serial_output_mode = DravikV3SerialOutputMode::PositionUnitsTx;
    settings.serial_delimiter_char = DravikV3SerialDelimiterMode::Comma;
    settings.serial_record_marker = DravikV3SerialRecordMarkerMode::Disabled;
    settings.serial_terminator_char = DravikV3SerialTerminatorMode::CrLf;
    for (auto& axis : settings.per_axis_settings) {
        axis.units_reported = DravikV3UnitsReported::MM;
        axis.scale_direction = DravikV3ScaleDirectionMode::Default;
        axis.long_scale_mode = DravikV3LongScaleUsage::Disabled;
        axis.linear_multiplier = DravikV3LinearMultiplier{1.0};
        axis.display_resolution = DravikV3DisplayResolution::Dp3;
        axis.encoder_sensitivity_mode = DravikV3EncoderSensitivityMode::Sense0;
    }
    return settings;
}

DravikV3Multiplexer::DravikV3Multiplexer(std::string firmware_version)
    : firmware_version_(std::move(firmware_version)), settings_(factory_settings()), axis_status_(0b111) {}

DravikV3Multiplexer::Settings DravikV3Multiplexer::settings() const {
    const std::lock_guard lock(mutex_);
    return settings_;
}

void DravikV3Multiplexer::set_settings(const Settings& settings) {
    const std::lock_guard lock(mutex_);
    settings_ = settings;
}

void DravikV3Multiplexer::set_axis_status(std::optional<std::uint8_t> status) {
    const std::lock_guard lock(mutex_);
    axis_status_ = status;
}

void DravikV3Multiplexer::set_reading(std::size_t axis, double millimetres) {
    const std::lock_guard lock(mutex_);
    readings_.at(axis) = millimetres;
}

void DravikV3Multiplexer::override_reply(std::string word, std::vector<std::string> replies) {
    const std::lock_guard lock(mutex_);
    overrides_[std::move(word)] = std::move(replies);
}

void DravikV3Multiplexer::clear_override(const std::string& word) {
    const std::lock_guard lock(mutex_);
    overrides_.erase(word);
}

void DravikV3Multiplexer::set_glued_echo(bool glued) {
    const std::lock_guard lock(mutex_);
    glued_echo_ = glued;
}

std::size_t DravikV3Multiplexer::factory_default_count() const {
    const std::lock_guard lock(mutex_);
    return factory_defaults_;
}

std::string DravikV3Multiplexer::reading_line(std::size_t axis, double millimetres) const {
    const std::lock_guard lock(mutex_);
    return format_reading(settings_, axis, millimetres);
}

std::string DravikV3Multiplexer::reading_bytes(std::size_t axis, double millimetres) const {
    const std::lock_guard lock(mutex_);
    return format_reading(settings_, axis, millimetres) + std::string(terminator_bytes(settings_));
}

DravikV3Multiplexer::Answer DravikV3Multiplexer::on_line(std::string_view line) {
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty()) return {};
    const std::lock_guard lock(mutex_);
    // The echo reflects the setting in force when the line arrived.
    const bool echo = settings_.serial_echo == DravikV3SerialEchoMode::Enabled;
    Answer result;
    if (const auto found = overrides_.find(words.front()); found != overrides_.end()) {
        result.replies = found->second;
    } else {
        answering_reading_ = false;
        result.replies = answer(words);
        result.reading = answering_reading_;
    }
    if (echo) {
        const bool gluable = words.front() == "LM" || words.front() == "DR" || words.front() == "ES";
        if (glued_echo_ && gluable && !result.replies.empty()) {
            result.replies.front().insert(0, line);
        } else {
            result.echo = std::string(line) + "\n";
        }
    }
    return result;
}

std::string DravikV3Multiplexer::respond(std::string_view line, std::string_view reply_end) {
    Answer result = on_line(line);
    std::string bytes = result.echo.value_or("");
    for (const std::string& reply : result.replies) {
        bytes += reply;
        if (!result.reading) bytes += reply_end;
    }
    return bytes;
}

// Called with mutex_ held.
std::vector<std::string> DravikV3Multiplexer::answer(const std::vector<std::string_view>& words) {
    const std::string_view word = words.front();
    Settings& s = settings_;
    if (words.size() == 1) {
        if (word == "v") return {std::string("Dravik 3 ") + firmware_version_};
        if (word == "e") return {"Echo Mode = " + on_off(s.serial_echo == DravikV3SerialEchoMode::Enabled)};
        if (word == "o") return {"Output Mode = " + digit_text(s.serial_output_mode)};
        if (word == "d") return {"Delimiter = " + delimiter_text(s.serial_delimiter_char)};
        if (word == "m") {
            return {"Serial Record Marker is " +
                    on_off(s.serial_record_marker == DravikV3SerialRecordMarkerMode::Enabled)};
        }
        if (word == "t") return {"Terminator = " + terminator_text(s.serial_terminator_char)};
        if (word == "stat") {
            if (!axis_status_) return {};
            return {"Axis Status: " + std::to_string(*axis_status_)};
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
            if (auto mode = two_state<DravikV3SerialEchoMode>(argument)) {
                s.serial_echo = *mode;
                return {"Echo Mode now set to " + on_off(*mode == DravikV3SerialEchoMode::Enabled)};
            }
            return {};
        }
        if (word == "O") {
            if (auto d = digit_below(argument, 4)) {
                s.serial_output_mode = static_cast<DravikV3SerialOutputMode>(*d);
                return {"Output Mode now set to " + digit_text(*d)};
            }
            return {};
        }
        if (word == "D") {
            if (auto d = digit_below(argument, 3)) {
                s.serial_delimiter_char = static_cast<DravikV3SerialDelimiterMode>(*d);
                return {"Delimiter now set to " + delimiter_text(s.serial_delimiter_char)};
            }
            return {};
        }
        if (word == "M") {
            if (auto mode = two_state<DravikV3SerialRecordMarkerMode>(argument)) {
                s.serial_record_marker = *mode;
                return {"Serial Record Marker is now " + on_off(*mode == DravikV3SerialRecordMarkerMode::Enabled)};
            }
            return {};
        }
        if (word == "T") {
            if (auto d = digit_below(argument, 6)) {
                s.serial_terminator_char = static_cast<DravikV3SerialTerminatorMode>(*d);
                return {"Terminator now set to " + terminator_text(s.serial_terminator_char)};
            }
            return {};
        }
        if (word == "r") {
            const auto axis = axis_of(argument);
            if (!axis || !readings_[*axis]) return {};
            answering_reading_ = true;
            return {format_reading(s, *axis, *readings_[*axis]) + std::string(terminator_bytes(s))};
        }
    }
    return answer_axis_line(words);
}

// Per-axis queries ("u n") and setting lines ("U n d"); called with mutex_ held.
std::vector<std::string> DravikV3Multiplexer::answer_axis_line(const std::vector<std::string_view>& words) {
    if (words.size() < 2) return {};
    const auto axis = axis_of(words[1]);
    if (!axis) return {};
    const std::string_view word = words.front();
    const std::string n = axis_number(*axis);
    DravikV3AxisSettings& a = settings_.per_axis_settings[*axis];

    const auto units_reply = [&] { return "Axis " + n + " reports position " + units_text(a.units_reported); };
    const auto direction_reply = [&] { return "Scale direction for axis " + n + " is " + digit_text(a.scale_direction); };
    const auto long_scale_reply = [&] {
        return "Long ABS scale operation for axis " + n + " is " + enabled_text(a.long_scale_mode);
    };
    const auto multiplier_text = [&] { return sim_multiplier_text(a.linear_multiplier.value); };
    const auto resolution_reply = [&] { return "Axis " + n + " Resolution is " + digit_text(a.display_resolution); };
    const auto sensitivity_reply = [&] {
        return "Axis " + n + " Sensitivity is " + digit_text(a.encoder_sensitivity_mode);
    };

    if (words.size() == 2) {
        if (word == "u") return {units_reply()};
        if (word == "s") return {direction_reply()};
        if (word == "g") return {long_scale_reply()};
        if (word == "lm") return {"Axis " + n + " linear multiplier value is " + multiplier_text() + "."};
        if (word == "dr") return {resolution_reply()};
        if (word == "es") return {sensitivity_reply()};
        return {};
    }
    if (words.size() != 3) return {};
    const std::string_view argument = words[2];
    if (word == "U") {
        if (auto d = digit_below(argument, 2)) {
            a.units_reported = static_cast<DravikV3UnitsReported>(*d);
            return {units_reply()};
        }
        return {};
    }
    if (word == "S") {
        if (auto d = digit_below(argument, 2)) {
            a.scale_direction = static_cast<DravikV3ScaleDirectionMode>(*d);
            return {direction_reply()};
        }
        return {};
    }
    if (word == "G") {
        if (auto mode = two_state<DravikV3LongScaleUsage>(argument)) {
            a.long_scale_mode = *mode;
            return {long_scale_reply()};
        }
        return {};
    }
    if (word == "LM") {
        double value = 0.0;
        const auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), value);
        // A multiplier out of range is refused; the multiplexer reports the one it keeps.
        if (ec == std::errc{} && end == argument.data() + argument.size() && value > 0.1 && value < 5.0) {
            a.linear_multiplier = DravikV3LinearMultiplier{value};
            return {"Axis " + n + " linear multiplier value now " + multiplier_text() + "."};
        }
        return {"Axis " + n + " linear multiplier value is " + multiplier_text() + "."};
    }
    if (word == "DR") {
        if (auto d = digit_below(argument, 5)) {
            a.display_resolution = static_cast<DravikV3DisplayResolution>(*d);
            return {resolution_reply()};
        }
        return {};
    }
    if (word == "ES") {
        if (auto d = digit_below(argument, 4)) {
            a.encoder_sensitivity_mode = static_cast<DravikV3EncoderSensitivityMode>(*d);
            return {sensitivity_reply()};
        }
        return {};
    }
    return {};
}

DravikV3Simulator::DravikV3Simulator() : DravikV3Simulator(Options{}) {}

DravikV3Simulator::DravikV3Simulator(Options options)
    : PtyHarness(PtyHarness::Options{options.baud_rate, '\n', options.reply_end}),
      multiplexer_(std::move(options.firmware_version)) {
    start();
}

DravikV3Simulator::~DravikV3Simulator() { stop(); }

bool DravikV3Simulator::send_reading(std::size_t axis, double millimetres) {
    return send_raw(multiplexer_.reading_bytes(axis, millimetres));
}

std::size_t DravikV3Simulator::stream_readings(std::size_t axis, std::size_t count) {
    std::size_t sent = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!send_reading(axis, static_cast<double>(i) * 0.5)) break;
        ++sent;
    }
    return sent;
}

std::vector<std::string> DravikV3Simulator::on_line(std::string_view line) {
    DravikV3Multiplexer::Answer result = multiplexer_.on_line(line);
    // The echo goes out before the replies, as the multiplexer sends it.
    if (result.echo) (void)send_raw(*result.echo);
    if (result.reading) {
        for (const std::string& reading : result.replies) (void)send_raw(reading);
        return {};
    }
    return std::move(result.replies);
}

}  // namespace qorv_hardware::testing
