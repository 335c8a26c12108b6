#include "testing/demo_model/simulator.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing::demo {

namespace {

using Table = LineTable<DemoGaugeState>;
using Words = Table::Words;

std::string echo_text(DemoEcho echo) { return echo == DemoEcho::Enabled ? "on." : "off."; }

// Each separator as the gauge names it and as it puts it between a reading's fields.
struct SeparatorText {
    std::string_view word;
    std::string_view byte;
};
constexpr std::array<SeparatorText, 3> SEPARATORS{{{"<tab>.", "\t"}, {"<space>.", " "}, {",.", ","}}};

std::string separator_text(DemoSeparator separator) {
    return std::string(SEPARATORS.at(static_cast<std::size_t>(separator)).word);
}

std::string separator_byte(DemoSeparator separator) {
    return std::string(SEPARATORS.at(static_cast<std::size_t>(separator)).byte);
}

std::string units_line(std::string_view n, DemoUnits units) {
    return "Axis " + std::string(n) + " units " + (units == DemoUnits::Inches ? "IN" : "MM");
}

Table demo_table() {
    Table table;
    table.rows = {
        {"v", 1,
         [](DemoGaugeState& s, const Words&, std::string_view) {
             return LineReplies{"Demo Gauge " + s.firmware_version};
         }},
        {"x", 1,
         [](DemoGaugeState& s, const Words&, std::string_view) {
             return LineReplies{"Echo is " + echo_text(s.settings.echo)};
         }},
        {"X", 2,
         [](DemoGaugeState& s, const Words& w, std::string_view) {
             const auto echo = sim_two_state<DemoEcho>(w[1]);
             if (!echo) return LineReplies{};
             s.settings.echo = *echo;
             return LineReplies{"Echo now " + echo_text(*echo)};
         }},
        {"p", 1,
         [](DemoGaugeState& s, const Words&, std::string_view) {
             return LineReplies{"Separator is " + separator_text(s.settings.separator)};
         }},
        {"P", 2,
         [](DemoGaugeState& s, const Words& w, std::string_view) {
             const auto d = sim_digit_below(w[1], 3);
             if (!d) return LineReplies{};
             s.settings.separator = static_cast<DemoSeparator>(*d);
             return LineReplies{"Separator now " + separator_text(s.settings.separator)};
         }},
        {"w", 2,
         [](DemoGaugeState& s, const Words& w, std::string_view) {
             const auto a = sim_index_of(w[1], AXIS_COUNT);
             if (!a) return LineReplies{};
             return LineReplies{units_line(w[1], s.settings.per_axis_settings[*a].units)};
         }},
        {"W", 3,
         [](DemoGaugeState& s, const Words& w, std::string_view) {
             const auto a = sim_index_of(w[1], AXIS_COUNT);
             const auto d = sim_digit_below(w[2], 2);
             if (!a || !d) return LineReplies{};
             s.settings.per_axis_settings[*a].units = static_cast<DemoUnits>(*d);
             return LineReplies{units_line(w[1], s.settings.per_axis_settings[*a].units)};
         }},
        {"r", 2,
         [](DemoGaugeState& s, const Words& w, std::string_view) {
             const auto a = sim_index_of(w[1], AXIS_COUNT);
             if (!a || !s.readings[*a]) return LineReplies{};
             return LineReplies::reading_of(sim_multiplier_text(*s.readings[*a]) +
                                            separator_byte(s.settings.separator) + std::string(w[1]) + "\n");
         }},
    };
    table.echo_form = LineEcho::OwnLfLine;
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
