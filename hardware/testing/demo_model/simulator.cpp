/*
 * Builds the table behind the simulated Demo gauge. Each query row answers one command word from a
 * field of the state through a reply template and a text function. Each set row stores its value
 * and confirms it in the same form. The "r" row answers an axis's reading in the gauge's reading
 * form. The table echoes each received line on a line of its own while the state's echo setting is
 * enabled. The gauge starts with echo off, the Comma separator and default per-axis settings.
 */
#include "testing/demo_model/simulator.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/line_rows.hpp"
#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing::demo {

namespace {

using Table = LineTable<DemoGaugeState>;
using Words = Table::Words;

constexpr auto echo_text = [](DemoEcho echo) { return std::string(echo == DemoEcho::Enabled ? "on." : "off."); };

// Each separator as the gauge names it and as it puts it between a reading's fields.
struct SeparatorText {
    std::string_view word;
    std::string_view byte;
};
// Indexed by the DemoSeparator value, so the order must stay Tab, Space, Comma. at() throws on any
// other value.
constexpr std::array<SeparatorText, 3> SEPARATORS{{{"<tab>.", "\t"}, {"<space>.", " "}, {",.", ","}}};

constexpr auto separator_text = [](DemoSeparator separator) {
    return std::string(SEPARATORS.at(static_cast<std::size_t>(separator)).word);
};

std::string separator_byte(DemoSeparator separator) {
    return std::string(SEPARATORS.at(static_cast<std::size_t>(separator)).byte);
}

constexpr auto units_text = [](DemoUnits units) { return std::string(units == DemoUnits::Inches ? "IN" : "MM"); };

Table demo_table() {
    using forms::Digits;
    using forms::query;
    using forms::set;
    constexpr forms::Device device;
    constexpr forms::PerAxis<AXIS_COUNT> axis;
    Table table;
    table.rows = {
        query("v", forms::Whole{}, &DemoGaugeState::firmware_version, "Demo Gauge {v}", forms::as_is),
        query("x", device, &DemoSettings::echo, "Echo is {v}", echo_text),
        set("X", device, &DemoSettings::echo, forms::TwoState{}, "Echo now {v}", echo_text),
        query("p", device, &DemoSettings::separator, "Separator is {v}", separator_text),
        set("P", device, &DemoSettings::separator, Digits{3}, "Separator now {v}", separator_text),
        query("w", axis, &DemoAxisSettings::units, "Axis {n} units {v}", units_text),
        set("W", axis, &DemoAxisSettings::units, Digits{2}, "Axis {n} units {v}", units_text),
        {"r", 2,
         [](DemoGaugeState& s, const Words& w, std::string_view) {
             // An axis word that names no axis, or an axis with no reading set, gets no reply at
             // all.
             const auto a = sim_index_of(w[1], AXIS_COUNT);
             if (!a || !s.readings[*a]) return LineReplies{};
             // The axis word is sent back as it came, so under Comma an "r 1" reply ends ",1\n".
             return LineReplies::reading_of(sim_multiplier_text(*s.readings[*a]) +
                                            separator_byte(s.settings.separator) + std::string(w[1]) + "\n");
         }},
    };
    table.echo_form = LineEcho::OwnLfLine;
    // Read on each line, so a confirmed "X" change turns the echo on or off for the lines that
    // follow it.
    table.echo_on = [](const DemoGaugeState& s) { return s.settings.echo == DemoEcho::Enabled; };
    return table;
}

}  // namespace

DemoGauge::DemoGauge(std::string firmware_version)
    : LineSimulator(
          demo_table(),
          DemoGaugeState{std::move(firmware_version), DemoSettings{DemoEcho::Disabled, DemoSeparator::Comma, {}}, {}}) {
}

}  // namespace qorv_hardware::testing::demo
