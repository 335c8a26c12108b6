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
#include "testing/line_rows.hpp"
#include "testing/line_simulator.hpp"
#include "testing/reading_line.hpp"
#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing::shared_rows {

inline constexpr auto on_off = [](auto mode) { return std::string(sim_enabled(mode) ? "on." : "off."); };

inline constexpr auto delimiter_text = [](auto mode) {
    static constexpr std::array<std::string_view, 3> texts{"<tab>.", "<space>.", ",."};
    return std::string(texts[static_cast<std::uint8_t>(mode)]);
};

inline constexpr auto terminator_text = [](auto mode) {
    static constexpr std::array<std::string_view, 6> texts{"<CR/LF>.", "<CR>.", "<LF/CR>.", "<CR/CR>.", ";.", "*."};
    return std::string(texts[static_cast<std::uint8_t>(mode)]);
};

inline constexpr auto enabled_text = [](auto mode) {
    return std::string(sim_enabled(mode) ? "Enabled." : "Disabled.");
};

inline constexpr auto multiplier_text = [](auto multiplier) { return sim_multiplier_text(multiplier.value); };

// The reading of `axis` under the settings, with the terminator they hold.
template <class Settings>
std::string reading_bytes(const Settings& settings, std::size_t axis, double millimetres) {
    return format_reading_line(settings, axis, millimetres) +
           std::string(reading_terminator_bytes(static_cast<std::uint8_t>(settings.serial_terminator_char)));
}

// "r <axis>": the axis's reading with the terminator the settings hold. An axis without a
// position answers `unreported` ("{n}" for its number), or nothing while that is empty.
template <class State, std::size_t AXES>
LineRow<State> reading_row(std::string_view unreported) {
    return {"r", 2, [unreported](State& s, const LineWords& w, std::string_view) {
                const auto a = sim_index_of(w[1], AXES);
                if (!a) return LineReplies{};
                if (s.readings[*a]) return LineReplies::reading_of(reading_bytes(s.settings, *a, *s.readings[*a]));
                if (unreported.empty()) return LineReplies{};
                return LineReplies{sim_fill(unreported, axis_number(*a), "")};
            }};
}

// `multiplier_refused` is how the model reports the multiplier it keeps after refusing one
// (" Scaler value is " or " linear multiplier value is ").
template <class State, std::size_t AXES>
std::vector<LineRow<State>> rows(std::string_view multiplier_refused) {
    using Settings = typename State::Settings;
    using Axis = typename decltype(Settings::per_axis_settings)::value_type;
    using Multiplier = decltype(Axis::linear_multiplier);
    using forms::Digits;
    using forms::query;
    using forms::set;
    using forms::TwoState;
    constexpr forms::Device device;
    constexpr forms::PerAxis<AXES> axis;
    constexpr auto digit = forms::digit_dot;
    return {
        // Queries.
        query("e", device, &Settings::serial_echo, "Echo Mode = {v}", on_off),
        query("o", device, &Settings::serial_output_mode, "Output Mode = {v}", digit),
        query("d", device, &Settings::serial_delimiter_char, "Delimiter = {v}", delimiter_text),
        query("m", device, &Settings::serial_record_marker, "Serial Record Marker is {v}", on_off),
        query("t", device, &Settings::serial_terminator_char, "Terminator = {v}", terminator_text),
        // The factory default with the build's code is taken and not answered.
        LineRow<State>{"DEFAULT", 2,
                       [](State& state, const LineWords& w, std::string_view) {
                           if (w[1] == QORV_FACTORY_DEFAULT_CODE) {
                               state.settings = State::factory_settings();
                               ++state.factory_defaults;
                           }
                           return LineReplies{};
                       }},
        // Setting lines: the value stored, then the confirmation.
        set("E", device, &Settings::serial_echo, TwoState{}, "Echo Mode now set to {v}", on_off),
        set("O", device, &Settings::serial_output_mode, Digits{4}, "Output Mode now set to {v}", digit),
        set("D", device, &Settings::serial_delimiter_char, Digits{3}, "Delimiter now set to {v}", delimiter_text),
        set("M", device, &Settings::serial_record_marker, TwoState{}, "Serial Record Marker is now {v}", on_off),
        set("T", device, &Settings::serial_terminator_char, Digits{6}, "Terminator now set to {v}", terminator_text),
        // Per-axis queries.
        query("s", axis, &Axis::scale_direction, "Scale direction for axis {n} is {v}", digit),
        query("lm", axis, &Axis::linear_multiplier, "Axis {n} linear multiplier value is {v}.", multiplier_text),
        query("dr", axis, &Axis::display_resolution, "Axis {n} Resolution is {v}", digit),
        // Per-axis setting lines.
        set("S", axis, &Axis::scale_direction, Digits{2}, "Scale direction for axis {n} is {v}", digit),
        set("G", axis, &Axis::long_scale_mode, TwoState{}, "Long ABS scale operation for axis {n} is {v}",
            enabled_text),
        // A multiplier out of range is refused; the device reports the one it keeps.
        forms::custom("LM", 3, axis,
                      [multiplier_refused](Axis& a, const std::string& n, const LineWords& w) {
                          const std::string_view argument = w[2];
                          double value = 0.0;
                          const auto [end, ec] =
                              std::from_chars(argument.data(), argument.data() + argument.size(), value);
                          const bool taken = ec == std::errc{} && end == argument.data() + argument.size() &&
                                             value > 0.1 && value < 5.0;
                          if (taken) a.linear_multiplier = Multiplier{value};
                          const std::string_view said = taken ? " linear multiplier value now " : multiplier_refused;
                          return std::vector<std::string>{"Axis " + n + std::string(said) +
                                                          multiplier_text(a.linear_multiplier) + "."};
                      }),
        set("DR", axis, &Axis::display_resolution, Digits{5}, "Axis {n} Resolution is {v}", digit),
    };
}

// A model's table: its own rows, then the shared ones. It echoes each line on a line of its own
// while its serial echo is on.
template <class State, std::size_t AXES>
LineTable<State> table(std::vector<LineRow<State>> own, std::string_view multiplier_refused) {
    LineTable<State> table;
    table.rows = std::move(own);
    for (auto& row : rows<State, AXES>(multiplier_refused)) table.rows.push_back(std::move(row));
    table.echo_form = LineEcho::OwnLfLine;
    table.echo_on = [](const State& s) { return sim_enabled(s.settings.serial_echo); };
    return table;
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
