#include "testing/kesto_v4_simulator.hpp"

#include <utility>

#include "testing/reading_line.hpp"
#include "testing/shared_line_rows.hpp"
#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing {

namespace {

using namespace devices::kesto_v4;
using Table = LineTable<KestoV4State>;
using Words = Table::Words;
using Lines = std::vector<std::string>;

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
        "No delimiter.", "<TAB>.",      "<SPACE>.",      ",.",       "<ARROW_RIGHT>.",
        "<ARROW_LEFT>.", "<ARROW_UP>.", "<ARROW_DOWN>.", "<ENTER>.",
    };
    return std::string(texts[static_cast<std::uint8_t>(delimiter)]);
}

std::string hex_byte(std::uint8_t value) {
    static constexpr std::string_view digits = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0x0F]};
}

template <class Answer>
Table::Row axis(std::string_view word, std::size_t words, Answer answer) {
    return shared_rows::axis_row<KestoV4State, AXIS_COUNT>(word, words, answer);
}

// The receiver's own rows, ahead of those it shares with the multiplexer.
Table kesto_v4_table() {
    Table table;
    table.rows = {
        {"v", 1,
         [](KestoV4State& s, const Words&, std::string_view) {
             return LineReplies{"Tarvexon RF Receiver " + s.firmware_version};
         }},
        {"ko", 1,
         [](KestoV4State& s, const Words&, std::string_view) {
             return LineReplies{"Keyboard output mode is " + sim_digit_text(s.settings.keyboard_output_mode)};
         }},
        {"KO", 2,
         [](KestoV4State& s, const Words& w, std::string_view) {
             const auto d = sim_digit_below(w[1], 4);
             if (!d) return LineReplies{};
             s.settings.keyboard_output_mode = static_cast<KestoV4KeyboardOutputMode>(*d);
             return LineReplies{"Keyboard output mode is now " + sim_digit_text(*d)};
         }},
        {"stat", 1,
         [](KestoV4State& s, const Words&, std::string_view) {
             if (!s.axis_status) return LineReplies{};
             return LineReplies{"Axis Status: " + hex_byte(s.axis_status->ok_byte) + " " +
                                hex_byte(s.axis_status->low_battery_byte) + " " +
                                hex_byte(s.axis_status->connected_byte)};
         }},
        {"r", 2,
         [](KestoV4State& s, const Words& w, std::string_view) {
             const auto a = sim_index_of(w[1], AXIS_COUNT);
             if (!a) return LineReplies{};
             if (!s.readings[*a]) return LineReplies{"Axis " + axis_number(*a) + " has not reported"};
             return LineReplies::reading_of(shared_rows::reading_bytes(s.settings, *a, *s.readings[*a]));
         }},
        axis("u", 2,
             [](KestoV4AxisSettings& a, const std::string& n, const Words&) {
                 return Lines{"Axis " + n + " reports position " + units_text(a.units_reported)};
             }),
        axis("U", 3,
             [](KestoV4AxisSettings& a, const std::string& n, const Words& w) {
                 const auto d = sim_digit_below(w[2], 3);
                 if (!d) return Lines{};
                 a.units_reported = static_cast<KestoV4UnitsReported>(*d);
                 return Lines{"Axis " + n + " reports position " + units_text(a.units_reported)};
             }),
        axis("g", 2,
             [](KestoV4AxisSettings& a, const std::string& n, const Words&) {
                 return Lines{"Long scale operation for axis " + n + " is " +
                              shared_rows::enabled_text(a.long_scale_mode)};
             }),
        axis("op", 2,
             [](KestoV4AxisSettings& a, const std::string& n, const Words&) {
                 return Lines{"Axis " + n + " output port is: " + output_ports_text(a.output_ports)};
             }),
        axis("OP", 3,
             [](KestoV4AxisSettings& a, const std::string& n, const Words& w) {
                 const auto d = sim_digit_below(w[2], 3);
                 if (!d) return Lines{};
                 a.output_ports = static_cast<KestoV4OutputPorts>(*d);
                 return Lines{"Axis " + n + " output port is: " + output_ports_text(a.output_ports)};
             }),
        axis("kd", 3,
             [](KestoV4AxisSettings& a, const std::string& n, const Words& w) {
                 const auto index = sim_digit_below(w[2], 4);
                 if (!index || *index == 0) return Lines{};
                 return Lines{"Keyboard Delimiter for axis " + n + ", index: " + std::string(w[2]) + " is " +
                              keyboard_delimiter_text(a.keyboard_delimiters[*index - 1u])};
             }),
        axis("KD", 4,
             [](KestoV4AxisSettings& a, const std::string& n, const Words& w) {
                 const auto index = sim_digit_below(w[2], 4);
                 const auto delimiter = sim_digit_below(w[3], 9);
                 if (!index || *index == 0 || !delimiter) return Lines{};
                 a.keyboard_delimiters[*index - 1u] = static_cast<KestoV4KeyboardDelimiter>(*delimiter);
                 return Lines{"Axis " + n + " Keyboard Delimiter " + std::string(w[2]) +
                              " is now: " + keyboard_delimiter_text(a.keyboard_delimiters[*index - 1u])};
             }),
    };
    for (auto& row : shared_rows::rows<KestoV4State, AXIS_COUNT>(" Scaler value is "))
        table.rows.push_back(std::move(row));
    table.echo_form = LineEcho::OwnLfLine;
    table.echo_on = [](const KestoV4State& s) { return s.settings.serial_echo == KestoV4SerialEchoMode::Enabled; };
    return table;
}

}  // namespace

KestoV4State::Settings KestoV4State::factory_settings() {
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
    : SharedLineDevice(kesto_v4_table(), KestoV4State{std::move(firmware_version), KestoV4State::factory_settings(),
                                                      AxisStatus{0x03, 0x00, 0x03}}) {}

KestoV4Simulator::KestoV4Simulator() : KestoV4Simulator(Options{}) {}

KestoV4Simulator::KestoV4Simulator(Options options)
    : LinePtySimulator(PtyHarness::Options{options.baud_rate, '\n', options.reply_end},
                       std::move(options.firmware_version)) {}

}  // namespace qorv_hardware::testing
