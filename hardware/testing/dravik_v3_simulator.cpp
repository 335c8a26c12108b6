/*
 * Builds the simulated Dravik V3 multiplexer. Its own rows (firmware, "stat", readings, units,
 * long scale and sensitivity) go ahead of the rows it shares with the receiver through
 * shared_rows::table. The table also gets the multiplier's reply text and the words whose setting
 * lines may carry a glued echo. factory_settings gives the state after a factory default, and the
 * constructor starts every multiplexer from those settings with each axis's status bit set.
 */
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

// The units text follows "reports position", as in "Axis 1 reports position in MM".
constexpr auto units_text = [](DravikV3UnitsReported units) {
    return std::string(units == DravikV3UnitsReported::Inches ? "in Inches" : "in MM");
};

// The multiplexer's own rows, ahead of those it shares with the receiver.
Table dravik_v3_table() {
    using forms::Digits;
    using forms::query;
    using forms::set;
    using Axis = DravikV3AxisSettings;
    constexpr forms::PerAxis<AXIS_COUNT> axis;
    constexpr auto digit = forms::digit_dot;
    Table table = shared_rows::table<DravikV3State, AXIS_COUNT>(
        {
            query("v", forms::Whole{}, &DravikV3State::firmware_version, "Dravik 3 {v}", forms::as_is),
            {"stat", 1,
             [](DravikV3State& s, const Words&, std::string_view) {
                 // There is no reply while no status is set. Otherwise the value is printed in
                 // decimal, so 0b111 is answered as "Axis Status: 7".
                 if (!s.axis_status) return LineReplies{};
                 return LineReplies{"Axis Status: " + std::to_string(*s.axis_status)};
             }},
            shared_rows::reading_row<DravikV3State, AXIS_COUNT>(""),
            query("u", axis, &Axis::units_reported, "Axis {n} reports position {v}", units_text),
            set("U", axis, &Axis::units_reported, Digits{2}, "Axis {n} reports position {v}", units_text),
            query("g", axis, &Axis::long_scale_mode, "Long ABS scale operation for axis {n} is {v}",
                  shared_rows::enabled_text),
            query("es", axis, &Axis::encoder_sensitivity_mode, "Axis {n} Sensitivity is {v}", digit),
            set("ES", axis, &Axis::encoder_sensitivity_mode, Digits{4}, "Axis {n} Sensitivity is {v}", digit),
        },
        " linear multiplier value is ");
    // Only setting lines with these words may have their echo glued in front of the reply's first
    // line.
    table.gluable_words = {"LM", "DR", "ES"};
    return table;
}

}  // namespace

// Used by the constructor, and by anything that puts a multiplexer back into its factory state.
DravikV3State::Settings DravikV3State::factory_settings() {
    Settings settings;
    settings.serial_echo = DravikV3SerialEchoMode::Disabled;
    settings.serial_output_mode = DravikV3SerialOutputMode::PositionUnitsTx;
    settings.serial_delimiter_char = DravikV3SerialDelimiterMode::Comma;
    settings.serial_record_marker = DravikV3SerialRecordMarkerMode::Disabled;
    settings.serial_terminator_char = DravikV3SerialTerminatorMode::CrLf;
    // Every axis gets the same defaults: MM, the default direction, no long scale, a multiplier of
    // 1.0, three decimals and sensitivity 0.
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

}  // namespace qorv_hardware::testing
