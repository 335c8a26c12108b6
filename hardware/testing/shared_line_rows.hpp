#pragma once

// The rows (and the knobs) the Kesto V4 receiver and the Dravik V3 multiplexer answer alike: the device-wide
// serial settings (queries "e o d m t", setting lines "E O D M T"), the factory default, and the
// per-axis direction, multiplier and resolution ("s lm dr", "S G LM DR"). Each model's table
// puts its own rows in front of these. `State` holds `settings` (with the two models' common
// member names), `factory_defaults` and a static `factory_settings()`.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "protocol/factory_default_code.hpp"
#include "testing/line_simulator.hpp"
#include "testing/reading_line.hpp"
#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing::shared_rows {

inline std::string on_off(bool on) { return on ? "on." : "off."; }

template <class Mode>
std::string delimiter_text(Mode mode) {
    static constexpr std::array<std::string_view, 3> texts{"<tab>.", "<space>.", ",."};
    return std::string(texts[static_cast<std::uint8_t>(mode)]);
}

template <class Mode>
std::string terminator_text(Mode mode) {
    static constexpr std::array<std::string_view, 6> texts{"<CR/LF>.", "<CR>.", "<LF/CR>.", "<CR/CR>.", ";.", "*."};
    return std::string(texts[static_cast<std::uint8_t>(mode)]);
}

template <class Mode>
std::string enabled_text(Mode mode) {
    return sim_enabled(mode) ? "Enabled." : "Disabled.";
}

// A row for lines "<word> <axis> ..." of `words` words: `answer` gets the axis (0-based), its
// number as the device names it and the axis's settings; a line naming no axis gets no answer.
template <class State, std::size_t AXES, class Answer>
typename LineTable<State>::Row axis_row(std::string_view word, std::size_t words, Answer answer) {
    return {word, words, [answer](State& state, const typename LineTable<State>::Words& w, std::string_view) {
                const auto axis = sim_index_of(w[1], AXES);
                if (!axis) return LineReplies{};
                return LineReplies{answer(state.settings.per_axis_settings[*axis], axis_number(*axis), w)};
            }};
}

// The reading of `axis` under the settings, with the terminator they hold.
template <class Settings>
std::string reading_bytes(const Settings& settings, std::size_t axis, double millimetres) {
    return format_reading_line(settings, axis, millimetres) +
           std::string(reading_terminator_bytes(static_cast<std::uint8_t>(settings.serial_terminator_char)));
}

// `multiplier_refused` is how the model reports the multiplier it keeps after refusing one
// (" Scaler value is " or " linear multiplier value is ").
template <class State, std::size_t AXES>
std::vector<typename LineTable<State>::Row> rows(std::string_view multiplier_refused) {
    using Words = typename LineTable<State>::Words;
    using Row = typename LineTable<State>::Row;
    using Settings = typename State::Settings;
    using Axis = typename decltype(Settings::per_axis_settings)::value_type;
    using Echo = decltype(Settings::serial_echo);
    using Output = decltype(Settings::serial_output_mode);
    using Delimiter = decltype(Settings::serial_delimiter_char);
    using Marker = decltype(Settings::serial_record_marker);
    using Terminator = decltype(Settings::serial_terminator_char);
    using Direction = decltype(Axis::scale_direction);
    using LongScale = decltype(Axis::long_scale_mode);
    using Multiplier = decltype(Axis::linear_multiplier);
    using Resolution = decltype(Axis::display_resolution);
    const auto device_row = [](std::string_view word, std::size_t words, auto answer) {
        return Row{word, words, [answer](State& state, const Words& w, std::string_view) {
                       return LineReplies{answer(state.settings, w)};
                   }};
    };
    const auto axis = [](std::string_view word, std::size_t words, auto answer) {
        return axis_row<State, AXES>(word, words, answer);
    };
    using Lines = std::vector<std::string>;
    return {
        // Queries.
        device_row(
            "e", 1,
            [](Settings& s, const Words&) { return Lines{"Echo Mode = " + on_off(sim_enabled(s.serial_echo))}; }),
        device_row(
            "o", 1,
            [](Settings& s, const Words&) { return Lines{"Output Mode = " + sim_digit_text(s.serial_output_mode)}; }),
        device_row(
            "d", 1,
            [](Settings& s, const Words&) { return Lines{"Delimiter = " + delimiter_text(s.serial_delimiter_char)}; }),
        device_row("m", 1,
                   [](Settings& s, const Words&) {
                       return Lines{"Serial Record Marker is " + on_off(sim_enabled(s.serial_record_marker))};
                   }),
        device_row("t", 1,
                   [](Settings& s, const Words&) {
                       return Lines{"Terminator = " + terminator_text(s.serial_terminator_char)};
                   }),
        // The factory default with the build's code is taken and not answered.
        Row{"DEFAULT", 2,
            [](State& state, const Words& w, std::string_view) {
                if (w[1] == QORV_FACTORY_DEFAULT_CODE) {
                    state.settings = State::factory_settings();
                    ++state.factory_defaults;
                }
                return LineReplies{};
            }},
        // Setting lines: the value stored, then the confirmation.
        device_row("E", 2,
                   [](Settings& s, const Words& w) {
                       const auto mode = sim_two_state<Echo>(w[1]);
                       if (!mode) return Lines{};
                       s.serial_echo = *mode;
                       return Lines{"Echo Mode now set to " + on_off(sim_enabled(*mode))};
                   }),
        device_row("O", 2,
                   [](Settings& s, const Words& w) {
                       const auto d = sim_digit_below(w[1], 4);
                       if (!d) return Lines{};
                       s.serial_output_mode = static_cast<Output>(*d);
                       return Lines{"Output Mode now set to " + sim_digit_text(*d)};
                   }),
        device_row("D", 2,
                   [](Settings& s, const Words& w) {
                       const auto d = sim_digit_below(w[1], 3);
                       if (!d) return Lines{};
                       s.serial_delimiter_char = static_cast<Delimiter>(*d);
                       return Lines{"Delimiter now set to " + delimiter_text(s.serial_delimiter_char)};
                   }),
        device_row("M", 2,
                   [](Settings& s, const Words& w) {
                       const auto mode = sim_two_state<Marker>(w[1]);
                       if (!mode) return Lines{};
                       s.serial_record_marker = *mode;
                       return Lines{"Serial Record Marker is now " + on_off(sim_enabled(*mode))};
                   }),
        device_row("T", 2,
                   [](Settings& s, const Words& w) {
                       const auto d = sim_digit_below(w[1], 6);
                       if (!d) return Lines{};
                       s.serial_terminator_char = static_cast<Terminator>(*d);
                       return Lines{"Terminator now set to " + terminator_text(s.serial_terminator_char)};
                   }),
        // Per-axis queries.
        axis("s", 2,
             [](Axis& a, const std::string& n, const Words&) {
                 return Lines{"Scale direction for axis " + n + " is " + sim_digit_text(a.scale_direction)};
             }),
        axis("lm", 2,
             [](Axis& a, const std::string& n, const Words&) {
                 return Lines{"Axis " + n + " linear multiplier value is " +
                              sim_multiplier_text(a.linear_multiplier.value) + "."};
             }),
        axis("dr", 2,
             [](Axis& a, const std::string& n, const Words&) {
                 return Lines{"Axis " + n + " Resolution is " + sim_digit_text(a.display_resolution)};
             }),
        // Per-axis setting lines.
        axis("S", 3,
             [](Axis& a, const std::string& n, const Words& w) {
                 const auto d = sim_digit_below(w[2], 2);
                 if (!d) return Lines{};
                 a.scale_direction = static_cast<Direction>(*d);
                 return Lines{"Scale direction for axis " + n + " is " + sim_digit_text(*d)};
             }),
        axis("G", 3,
             [](Axis& a, const std::string& n, const Words& w) {
                 const auto mode = sim_two_state<LongScale>(w[2]);
                 if (!mode) return Lines{};
                 a.long_scale_mode = *mode;
                 return Lines{"Long ABS scale operation for axis " + n + " is " + enabled_text(*mode)};
             }),
        axis("LM", 3,
             [multiplier_refused](Axis& a, const std::string& n, const Words& w) {
                 const std::string_view argument = w[2];
                 double value = 0.0;
                 const auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), value);
                 // A multiplier out of range is refused; the device reports the one it keeps.
                 if (ec == std::errc{} && end == argument.data() + argument.size() && value > 0.1 && value < 5.0) {
                     a.linear_multiplier = Multiplier{value};
                     return Lines{"Axis " + n + " linear multiplier value now " +
                                  sim_multiplier_text(a.linear_multiplier.value) + "."};
                 }
                 return Lines{"Axis " + n + std::string(multiplier_refused) +
                              sim_multiplier_text(a.linear_multiplier.value) + "."};
             }),
        axis("DR", 3,
             [](Axis& a, const std::string& n, const Words& w) {
                 const auto d = sim_digit_below(w[2], 5);
                 if (!d) return Lines{};
                 a.display_resolution = static_cast<Resolution>(*d);
                 return Lines{"Axis " + n + " Resolution is " + sim_digit_text(*d)};
             }),
    };
}

}  // namespace qorv_hardware::testing::shared_rows

namespace qorv_hardware::testing {

// The knobs the receiver and the multiplexer share, over their state.
template <class State>
class SharedLineDevice : public LineSimulator<State> {
public:
    using Settings = typename State::Settings;
    using Answer = LineAnswer;
    using Status = decltype(State::axis_status);

    // The settings the device has after a factory default.
    [[nodiscard]] static Settings factory_settings() { return State::factory_settings(); }

    using LineSimulator<State>::LineSimulator;

    // The echo and the replies as bytes, each reply followed by `reply_end`.
    [[nodiscard]] std::string respond(std::string_view line, std::string_view reply_end = "\r\n") {
        return LineSimulator<State>::respond(line, reply_end);
    }

    [[nodiscard]] Settings settings() const {
        return this->with_state([](const State& s) { return s.settings; });
    }
    void set_settings(const Settings& settings) {
        this->change_state([&](State& s) { s.settings = settings; });
    }
    // The answer to "stat"; none means the device never answers it.
    void set_axis_status(Status status) {
        this->change_state([&](State& s) { s.axis_status = status; });
    }
    // The position (in millimetres) that "r n" reports for an axis.
    void set_reading(std::size_t axis, double millimetres) {
        this->change_state([&](State& s) { s.readings.at(axis) = millimetres; });
    }
    // A reading line of `axis` as the current output settings lay it out, without its terminator.
    [[nodiscard]] std::string reading_line(std::size_t axis, double millimetres) const {
        return this->with_state([&](const State& s) { return format_reading_line(s.settings, axis, millimetres); });
    }
    // The same with the terminator of the current settings.
    [[nodiscard]] std::string reading_bytes(std::size_t axis, double millimetres) const {
        return this->with_state(
            [&](const State& s) { return shared_rows::reading_bytes(s.settings, axis, millimetres); });
    }
    [[nodiscard]] std::size_t factory_default_count() const {
        return this->with_state([](const State& s) { return s.factory_defaults; });
    }
};

}  // namespace qorv_hardware::testing
