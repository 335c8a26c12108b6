/*
 * Builds the simulated Kesto V4 receiver: small text helpers turn stored setting values into the
 * receiver's reply wording, kesto_v4_table gathers the receiver's own command rows and hands them,
 * ahead of the rows shared with the multiplexer, to shared_rows::table, and the constructor starts
 * the device from that table and a fresh state. Each row reads or writes the KestoV4State the
 * device holds under its lock, so a confirmed change shows in later queries. A row that refuses
 * its arguments returns no lines, which means no answer at all.
 */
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

// The enum's numeric value indexes the texts, so their order must follow the enum and only values
// 0 to 2 have a text.
constexpr auto units_text = [](KestoV4UnitsReported units) {
    static constexpr std::array<std::string_view, 3> texts{"in MM", "in Inches", "by DRO defined"};
    return std::string(texts[static_cast<std::uint8_t>(units)]);
};

constexpr auto output_ports_text = [](KestoV4OutputPorts ports) {
    static constexpr std::array<std::string_view, 3> texts{"Serial and Keyboard.", "Serial Only.", "Keyboard Only."};
    return std::string(texts[static_cast<std::uint8_t>(ports)]);
};

// Nine texts for delimiter values 0 to 8, the same range the "KD" row accepts with its digit below
// 9.
std::string keyboard_delimiter_text(KestoV4KeyboardDelimiter delimiter) {
    static constexpr std::array<std::string_view, 9> texts{
        "No delimiter.", "<TAB>.",      "<SPACE>.",      ",.",       "<ARROW_RIGHT>.",
        "<ARROW_LEFT>.", "<ARROW_UP>.", "<ARROW_DOWN>.", "<ENTER>.",
    };
    return std::string(texts[static_cast<std::uint8_t>(delimiter)]);
}

// Two uppercase hex digits, high nibble first: 0x3C gives digits[3] and digits[12], "3C".
std::string hex_byte(std::uint8_t value) {
    static constexpr std::string_view digits = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0x0F]};
}

// The receiver's own rows, ahead of those it shares with the multiplexer.
Table kesto_v4_table() {
    using forms::custom;
    using forms::Digits;
    using forms::query;
    using forms::set;
    using Axis = KestoV4AxisSettings;
    constexpr forms::Device device;
    constexpr forms::PerAxis<AXIS_COUNT> axis;
    constexpr auto digit = forms::digit_dot;
    return shared_rows::table<KestoV4State, AXIS_COUNT>(
        {
            query("v", forms::Whole{}, &KestoV4State::firmware_version, "Tarvexon RF Receiver {v}", forms::as_is),
            query("ko", device, &KestoV4Settings::keyboard_output_mode, "Keyboard output mode is {v}", digit),
            set("KO", device, &KestoV4Settings::keyboard_output_mode, Digits{4}, "Keyboard output mode is now {v}",
                digit),
            {"stat", 1,
             [](KestoV4State& s, const Words&, std::string_view) {
                 // Without a status, "stat" gets no reply.
                 if (!s.axis_status) return LineReplies{};
                 return LineReplies{"Axis Status: " + hex_byte(s.axis_status->ok_byte) + " " +
                                    hex_byte(s.axis_status->low_battery_byte) + " " +
                                    hex_byte(s.axis_status->connected_byte)};
             }},
            shared_rows::reading_row<KestoV4State, AXIS_COUNT>("Axis {n} has not reported"),
            query("u", axis, &Axis::units_reported, "Axis {n} reports position {v}", units_text),
            set("U", axis, &Axis::units_reported, Digits{3}, "Axis {n} reports position {v}", units_text),
            query("g", axis, &Axis::long_scale_mode, "Long scale operation for axis {n} is {v}",
                  shared_rows::enabled_text),
            query("op", axis, &Axis::output_ports, "Axis {n} output port is: {v}", output_ports_text),
            set("OP", axis, &Axis::output_ports, Digits{3}, "Axis {n} output port is: {v}", output_ports_text),
            // The keyboard delimiters are numbered 1 to 3.
            custom("kd", 3, axis,
                   [](Axis& a, const std::string& n, const Words& w) {
                       // The index word must be one digit below 4, and 0 is refused, so indexes 1
                       // to 3 reach array slots 0 to 2: "kd 2 3" reads keyboard_delimiters[2].
                       const auto index = sim_digit_below(w[2], 4);
                       if (!index || *index == 0) return Lines{};
                       return Lines{"Keyboard Delimiter for axis " + n + ", index: " + std::string(w[2]) + " is " +
                                    keyboard_delimiter_text(a.keyboard_delimiters[*index - 1u])};
                   }),
            custom("KD", 4, axis,
                   [](Axis& a, const std::string& n, const Words& w) {
                       const auto index = sim_digit_below(w[2], 4);
                       const auto delimiter = sim_digit_below(w[3], 9);
                       // Both arguments are checked before anything is stored, so a refused line
                       // leaves the delimiters unchanged and is not answered; the confirmation
                       // reads back the value just stored.
                       if (!index || *index == 0 || !delimiter) return Lines{};
                       a.keyboard_delimiters[*index - 1u] = static_cast<KestoV4KeyboardDelimiter>(*delimiter);
                       return Lines{"Axis " + n + " Keyboard Delimiter " + std::string(w[2]) +
                                    " is now: " + keyboard_delimiter_text(a.keyboard_delimiters[*index - 1u])};
                   }),
        },
        " Scaler value is ");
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
    // Every axis gets the same factory values, with Tab as its first keyboard delimiter and none
    // for the other two.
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

// The status starts as bytes 0x03, 0x00 and 0x03, so until it is changed "stat" answers "Axis
// Status: 03 00 03".
KestoV4Receiver::KestoV4Receiver(std::string firmware_version)
    : SharedLineDevice(kesto_v4_table(), KestoV4State{std::move(firmware_version), KestoV4State::factory_settings(),
                                                      AxisStatus{0x03, 0x00, 0x03}}) {}

}  // namespace qorv_hardware::testing
