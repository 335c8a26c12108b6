#include "testing/dravik_v3_simulator.hpp"

#include <utility>

#include "testing/reading_line.hpp"
#include "testing/shared_line_rows.hpp"
#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing {

namespace {

using namespace devices::dravik_v3;
using Table = LineTable<DravikV3State>;
using Words = Table::Words;
using Lines = std::vector<std::string>;

std::string units_text(DravikV3UnitsReported units) {
    return units == DravikV3UnitsReported::Inches ? "in Inches" : "in MM";
}

template <class Answer>
Table::Row axis(std::string_view word, std::size_t words, Answer answer) {
    return shared_rows::axis_row<DravikV3State, AXIS_COUNT>(word, words, answer);
}

// The multiplexer's own rows, ahead of those it shares with the receiver.
Table dravik_v3_table() {
    Table table;
    table.rows = {
        {"v", 1,
         [](DravikV3State& s, const Words&, std::string_view) {
             return LineReplies{"Dravik 3 " + s.firmware_version};
         }},
        {"stat", 1,
         [](DravikV3State& s, const Words&, std::string_view) {
             if (!s.axis_status) return LineReplies{};
             return LineReplies{"Axis Status: " + std::to_string(*s.axis_status)};
         }},
        {"r", 2,
         [](DravikV3State& s, const Words& w, std::string_view) {
             const auto a = sim_index_of(w[1], AXIS_COUNT);
             if (!a || !s.readings[*a]) return LineReplies{};
             return LineReplies::reading_of(shared_rows::reading_bytes(s.settings, *a, *s.readings[*a]));
         }},
        axis("u", 2,
             [](DravikV3AxisSettings& a, const std::string& n, const Words&) {
                 return Lines{"Axis " + n + " reports position " + units_text(a.units_reported)};
             }),
        axis("U", 3,
             [](DravikV3AxisSettings& a, const std::string& n, const Words& w) {
                 const auto d = sim_digit_below(w[2], 2);
                 if (!d) return Lines{};
                 a.units_reported = static_cast<DravikV3UnitsReported>(*d);
                 return Lines{"Axis " + n + " reports position " + units_text(a.units_reported)};
             }),
        axis("g", 2,
             [](DravikV3AxisSettings& a, const std::string& n, const Words&) {
                 return Lines{"Long ABS scale operation for axis " + n + " is " +
                              shared_rows::enabled_text(a.long_scale_mode)};
             }),
        axis("es", 2,
             [](DravikV3AxisSettings& a, const std::string& n, const Words&) {
                 return Lines{"Axis " + n + " Sensitivity is " + sim_digit_text(a.encoder_sensitivity_mode)};
             }),
        axis("ES", 3,
             [](DravikV3AxisSettings& a, const std::string& n, const Words& w) {
                 const auto d = sim_digit_below(w[2], 4);
                 if (!d) return Lines{};
                 a.encoder_sensitivity_mode = static_cast<DravikV3EncoderSensitivityMode>(*d);
                 return Lines{"Axis " + n + " Sensitivity is " + sim_digit_text(*d)};
             }),
    };
    for (auto& row : shared_rows::rows<DravikV3State, AXIS_COUNT>(" linear multiplier value is ")) {
        table.rows.push_back(std::move(row));
    }
    table.echo_form = LineEcho::OwnLfLine;
    table.echo_on = [](const DravikV3State& s) { return s.settings.serial_echo == DravikV3SerialEchoMode::Enabled; };
    table.gluable_words = {"LM", "DR", "ES"};
    return table;
}

}  // namespace

DravikV3State::Settings DravikV3State::factory_settings() {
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
    : SharedLineDevice(dravik_v3_table(),
                       DravikV3State{std::move(firmware_version), DravikV3State::factory_settings(), 0b111}) {}

DravikV3Simulator::DravikV3Simulator() : DravikV3Simulator(Options{}) {}

DravikV3Simulator::DravikV3Simulator(Options options)
    : LinePtySimulator(PtyHarness::Options{options.baud_rate, '\n', options.reply_end},
                       std::move(options.firmware_version)) {}

}  // namespace qorv_hardware::testing
