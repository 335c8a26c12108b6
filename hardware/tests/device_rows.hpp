/*
 * Builds the row tables that the rigs declared in device_rig.hpp return: connect failures, idle
 * schedules, setter lines, closing lines and confirmation rows for each model. A connect-failure
 * row pairs a name with an arrange step that bends the simulated device or the in-memory port, the
 * outcome connect must give and, where one is given, the exact DeviceError. Setter and closing
 * rows pair a call on the device with the exact line it must write, ending in that model's
 * terminator. Idle rows pair an arrange and an action with an int-keyed map of request lines and a
 * final check on the device. Confirmation rows feed reply lines the device did not ask for and
 * give the settings the cache must then hold.
 */
#pragma once

// The longer rows of the models in device_rig.hpp: connect's failures, the idle schedules and
// the setters' lines, each as the model's device is known to answer.

#include <string>
#include <vector>

#include "device_rig.hpp"
#include "protocol/factory_default_code.hpp"

namespace qorv_hardware::testing {

namespace rows {

// Builds the factory-default command as "DEFAULT ", the shared code, then the caller's line end.
// The Kesto V4 and Dravik V3 rows pass "\n", so one constant keeps both models' expected lines in
// step with the protocol header.
inline std::string factory_default_line(std::string_view end) {
    return std::string("DEFAULT ") + QORV_FACTORY_DEFAULT_CODE + std::string(end);
}

// A model's own connect failures behind two that any model meets alike: a port that never
// answers is no device of ours, and a port whose writes fail gives the write's error. (The Kesto
// V3's rows all learn a transmitter first, so it writes its own.)
template <class Simulated>
std::vector<ConnectFailureRow<Simulated>> behind_port_failures(std::vector<ConnectFailureRow<Simulated>> own) {
    using Row = ConnectFailureRow<Simulated>;
    // The two shared rows come first, and the model's own rows follow in their given order. A
    // silent port must end as NotRecognized. When every write fails, the outcome is
    // CommunicationFailed, and the error must be the io wrap of the very error the port was told
    // to fail with.
    std::vector<Row> rows{
        {"silent port", [](Simulated&, InMemoryPort& port) { port.set_responder({}); }, Row::Outcome::NotRecognized},
        {"writes fail", [](Simulated&, InMemoryPort& port) { port.fail_all_writes(unplugged_error()); },
         Row::Outcome::CommunicationFailed, devices::DeviceError::io(unplugged_error())},
    };
    // The model's own rows are taken by value and appended, so a caller's temporary list can be
    // moved in.
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

}  // namespace rows

// ---- Kesto V3 ------------------------------------------------------------------------------

inline std::vector<ConnectFailureRow<KestoV3Rig::Simulated>> KestoV3Rig::connect_failures() {
    using namespace devices;
    using namespace devices::kesto_v3;
    using Row = ConnectFailureRow<Simulated>;
    using enum Row::Outcome;
    // These errors are built once so that several rows can compare against equal values. The
    // timeout is expected for every unanswered query below.
    const auto timeout = DeviceError::parse("Timeout waiting for response");
    // Busy and gone are captured by value into the lambdas below, because the rows outlive this
    // function's locals.
    const SerialError busy{SerialErrorKind::Busy, "port is locked"};
    const SerialError gone{SerialErrorKind::Disconnected, "hang-up"};
    // Unlike the other models, these rows do not go through behind_port_failures. Each row is
    // later wrapped so that a transmitter is learned first.
    std::vector<Row> rows{
        {"silent receiver", [](Simulated&, InMemoryPort& port) { port.set_responder(nullptr); }, NotRecognized},
        {"a banner without a version",
         [](Simulated& r, InMemoryPort&) { r.override_reply("v", {"Tarvexon RF Receiver"}); }, NotRecognized},
        {"another device's banner", [](Simulated& r, InMemoryPort&) { r.override_reply("v", {"Dravik 3 2.1"}); },
         NotRecognized},
        {"a version that is not UTF-8",
         [](Simulated& r, InMemoryPort&) { r.override_reply("v", {"Tarvexon RF Receiver \xff"}); }, CommunicationFailed,
         DeviceError::from_utf8("\xff", 0)},
        {"no answer to o", [](Simulated& r, InMemoryPort&) { r.override_reply("o", {}); }, CommunicationFailed,
         timeout},
        {"five unrelated lines to o",
         [](Simulated& r, InMemoryPort&) {
             // The Output Mode line comes sixth, after five unrelated lines. The row pins that
             // connect still fails with a timeout rather than finding the line.
             r.override_reply("o", {"a", "b", "c", "d", "e", "Output Mode = 1"});
         },
         CommunicationFailed, timeout},
        {"an invalid echo mode", [](Simulated& r, InMemoryPort&) { r.override_reply("e", {"Echo Mode = maybe"}); },
         CommunicationFailed, DeviceError::parse("Invalid Echo mode")},
        {"an unknown transmitter kind",
         [](Simulated& r, InMemoryPort&) {
             // The first line parses and the second names an unknown kind, so the failure comes
             // from the kind word and not from the first line.
             r.override_reply("l", {"Axis 1 unprogrammed", "Axis 3 is warm"});
         },
         CommunicationFailed, DeviceError::parse("Invalid Transmitter Type")},
        {"a slot digit out of range",
         [](Simulated& r, InMemoryPort&) { r.override_reply("l", {"Axis 9 unprogrammed"}); }, CommunicationFailed,
         DeviceError::parse("Invalid Axis Index")},
        {"no answer to the association query", [](Simulated& r, InMemoryPort&) { r.override_reply("a", {}); },
         CommunicationFailed, timeout},
        {"a write that fails",
         [busy](Simulated& r, InMemoryPort& port) {
             // Wraps the simulator so that only the write following the "d" query fails. Every
             // line, "d" included, is still answered by r.respond. The expected error is the io
             // wrap of busy.
             port.set_responder([&r, &port, busy](std::string_view line, char) {
                 if (line == "d") port.fail_next_write(busy);
                 return r.respond(line);
             });
         },
         CommunicationFailed, DeviceError::io(busy)},
        {"a read that fails",
         [gone](Simulated& r, InMemoryPort& port) {
             // On "t" a read error is queued and an empty reply is returned instead of the
             // simulator's answer, so the failure surfaces on the read side. Every other line goes
             // to r.respond as usual.
             port.set_responder([&r, &port, gone](std::string_view line, char) {
                 if (line == "t") {
                     port.queue_read_error(gone);
                     return std::string();
                 }
                 return r.respond(line);
             });
         },
         CommunicationFailed, DeviceError::io(gone)},
    };
    // With a transmitter in slot 0, so that the slot queries are asked too.
    for (Row& row : rows) {
        // The old arrange is copied into the new lambda by an init-capture before row.arrange is
        // replaced. A capture of row.arrange by reference would call itself. Learning slot 0 runs
        // first, so the row's own overrides still apply on top of it.
        row.arrange = [arrange = row.arrange](Simulated& r, InMemoryPort& port) {
            r.learn(
                0, KestoV3Transmitter::EncoderTransmitter,
                {KestoV3UnitsReported::MM, KestoV3ScaleDirectionMode::Default, KestoV3LongScaleUsageMode::Disabled});
            arrange(r, port);
        };
    }
    return rows;
}

// Each row holds the call, the exact line it must write with a "\r" end, and the edit it makes to
// the expected settings. Transmitter slots are zero-based in the call and one-based on the wire:
// slot 2 is sent as "U 3 1", and slot 7 is sent as "S 8 1" and "G 8 1". The delimiter 59 goes out
// as the character ';' and is stored as KestoV3DelimiterChar{59}.
inline std::vector<SetterRow<KestoV3Rig::Device, KestoV3Rig::Settings>> KestoV3Rig::setter_rows() {
    using namespace devices::kesto_v3;
    return {
        {[](Device& d) { d.set_output_mode(KestoV3OutputMode::PositionUnits); }, "O 1\r",
         [](Settings& s) { s.output_mode = KestoV3OutputMode::PositionUnits; }},
        {[](Device& d) { d.set_delimiter_char(59); }, "D ;\r",
         [](Settings& s) { s.delimiter_char = KestoV3DelimiterChar{59}; }},
        {[](Device& d) { d.set_echo_mode(KestoV3EchoMode::Enabled); }, "E 1\r",
         [](Settings& s) { s.echo_mode = KestoV3EchoMode::Enabled; }},
        {[](Device& d) { d.set_record_marker_mode(KestoV3RecordMarkerMode::Enabled); }, "M 1\r",
         [](Settings& s) { s.record_marker_mode = KestoV3RecordMarkerMode::Enabled; }},
        {[](Device& d) { d.set_terminator_char(KestoV3TerminatorChar::LfCr); }, "T 2\r",
         [](Settings& s) { s.terminator_char = KestoV3TerminatorChar::LfCr; }},
        {[](Device& d) { d.set_rf_channel_selection(7); }, "F 7\r",
         [](Settings& s) { s.rf_channel_selection = KestoV3RfChannelSelection{7}; }},
        {[](Device& d) { d.set_transmitter_units_reported(2, KestoV3UnitsReported::Inches); }, "U 3 1\r",
         [](Settings& s) { s.transmitters[2]->units_reported = KestoV3UnitsReported::Inches; }},
        {[](Device& d) { d.set_transmitter_scale_direction(7, KestoV3ScaleDirectionMode::Reversed); }, "S 8 1\r",
         [](Settings& s) { s.transmitters[7]->scale_direction = KestoV3ScaleDirectionMode::Reversed; }},
        {[](Device& d) { d.set_transmitter_long_scale_usage(7, KestoV3LongScaleUsageMode::Enabled); }, "G 8 1\r",
         [](Settings& s) { s.transmitters[7]->long_scale_usage = KestoV3LongScaleUsageMode::Enabled; }},
    };
}

// ---- Kesto V4 ------------------------------------------------------------------------------

inline std::vector<ConnectFailureRow<KestoV4Rig::Simulated>> KestoV4Rig::connect_failures() {
    using namespace devices;
    using Row = ConnectFailureRow<Simulated>;
    using enum Row::Outcome;
    // These are the model's own rows behind the two port rows. Where no DeviceError is given, only
    // the outcome is checked. The row for "o" passes std::nullopt and true; the meaning of that
    // flag comes from ConnectFailureRow.
    return rows::behind_port_failures<Simulated>({
        {"banner without a version",
         [](Simulated& r, InMemoryPort&) { r.override_reply("v", {"Tarvexon RF Receiver "}); }, NotRecognized},
        {"another device's banner", [](Simulated& r, InMemoryPort&) { r.override_reply("v", {"Dravik 3 2.1"}); },
         NotRecognized},
        {"version not UTF-8", [](Simulated& r, InMemoryPort&) { r.override_reply("v", {"Tarvexon RF Receiver \xff"}); },
         CommunicationFailed},
        {"echo query unanswered", [](Simulated& r, InMemoryPort&) { r.override_reply("e", {}); }, CommunicationFailed},
        {"echo reply malformed", [](Simulated& r, InMemoryPort&) { r.override_reply("e", {"Echo Mode = maybe."}); },
         CommunicationFailed, DeviceError::parse("Invalid Echo mode")},
        {"a later query unanswered", [](Simulated& r, InMemoryPort&) { r.override_reply("o", {}); },
         CommunicationFailed, std::nullopt, true},
        {"last keyboard delimiter unanswered", [](Simulated& r, InMemoryPort&) { r.override_reply("kd", {}); },
         CommunicationFailed},
        {"multiplier out of range",
         [](Simulated& r, InMemoryPort&) { r.override_reply("lm", {"Axis 1 Scaler value is 7.00000."}); },
         CommunicationFailed, DeviceError::parse("Invalid linear multiplier")},
        {"status malformed", [](Simulated& r, InMemoryPort&) { r.override_reply("stat", {"Axis Status: zz"}); },
         CommunicationFailed, DeviceError::parse("Status OK byte not valid hex")},
    });
}

inline std::vector<IdleRow<KestoV4Rig::Simulated, KestoV4Rig::Device>> KestoV4Rig::idle_rows() {
    using namespace devices::kesto_v4;
    // One reading request per axis, keyed 10 through 80. The map keeps them in key order.
    const std::map<int, std::string> requests{{10, "r 1\n"}, {20, "r 2\n"}, {30, "r 3\n"}, {40, "r 4\n"},
                                              {50, "r 5\n"}, {60, "r 6\n"}, {70, "r 7\n"}, {80, "r 8\n"}};
    // The status schedule adds "stat" at 110 and 220. The last key, 220, matches the 220 that each
    // row passes.
    auto with_status = requests;
    with_status[110] = "stat\n";
    with_status[220] = "stat\n";
    // The change made by the row's action is expected at 90, after the eighth reading request at
    // 80. Axis index 2 with Inches is sent as "U 3 1".
    auto with_change = with_status;
    with_change[90] = "U 3 1\n";
    // Every Kesto V4 idle row ends by expecting an idle_poll_count of zero.
    const auto counted_out = [](const Device& d) { EXPECT_EQ(d.idle_poll_count(), 0u); };
    return {
        {"no status yet", [](Simulated& r) { r.set_axis_status(std::nullopt); }, {}, 220, requests, counted_out},
        {"status seen", {}, {}, 220, with_status, counted_out},
        {"change after the reading requests",
         {},
         [](Device& d) { d.set<devices::kesto_v4::rows::UNITS_REPORTED>(2, KestoV4UnitsReported::Inches); },
         220,
         with_change,
         counted_out},
    };
}

// The lines end in "\n", and axis indexes go out one-based: index 7 is sent as 8, and index 0 as
// 1. LM 0.987654 is written with five decimals as "0.98765". The two keyboard-delimiter rows pin
// that a second argument of 2 is sent as 3 and one of 9 is sent as 1.
inline std::vector<SetterRow<KestoV4Rig::Device, KestoV4Rig::Settings>> KestoV4Rig::setter_rows() {
    using namespace devices::kesto_v4;
    return {
        {[](Device& d) { d.device_default(); }, rows::factory_default_line("\n")},
        {[](Device& d) { d.set_serial_echo(KestoV4SerialEchoMode::Enabled); }, "E 1\n"},
        {[](Device& d) { d.set_serial_output_mode(KestoV4SerialOutputMode::PositionUnits); }, "O 1\n"},
        {[](Device& d) { d.set_keyboard_output_mode(KestoV4KeyboardOutputMode::PositionUnitsTx); }, "KO 3\n"},
        {[](Device& d) { d.set_serial_delimiter_char(KestoV4SerialDelimiterMode::Space); }, "D 1\n"},
        {[](Device& d) { d.set_serial_record_marker(KestoV4SerialRecordMarkerMode::Disabled); }, "M 0\n"},
        {[](Device& d) { d.set_serial_terminator_char(KestoV4SerialTerminatorMode::Asterisk); }, "T 5\n"},
        {[](Device& d) { d.set_units_reported(7, KestoV4UnitsReported::DroDefined); }, "U 8 2\n"},
        {[](Device& d) { d.set_scale_direction(0, KestoV4ScaleDirectionMode::Reversed); }, "S 1 1\n"},
        {[](Device& d) { d.set_long_scale_mode(2, KestoV4LongScaleUsage::Disabled); }, "G 3 0\n"},
        {[](Device& d) { d.set_output_ports(4, KestoV4OutputPorts::SerialOnly); }, "OP 5 1\n"},
        {[](Device& d) { d.set_linear_multiplier(0, 0.987654); }, "LM 1 0.98765\n"},
        {[](Device& d) { d.set_display_resolution(6, KestoV4DisplayResolution::Dp2); }, "DR 7 2\n"},
        {[](Device& d) { d.set_keyboard_delimiter(7, 2, KestoV4KeyboardDelimiter::ArrowDown); }, "KD 8 3 7\n"},
        {[](Device& d) { d.set_keyboard_delimiter(7, 9, KestoV4KeyboardDelimiter::ArrowDown); }, "KD 8 1 7\n"},
    };
}

// The set<UNITS_REPORTED> call must write "U 3 1". The device_default call must write the
// factory-default line.
inline std::vector<SetterRow<KestoV4Rig::Device, KestoV4Rig::Settings>> KestoV4Rig::closing_rows() {
    using namespace devices::kesto_v4;
    return {
        {[](Device& d) { d.set<devices::kesto_v4::rows::UNITS_REPORTED>(2, KestoV4UnitsReported::Inches); }, "U 3 1\n"},
        {[](Device& d) { d.device_default(); }, rows::factory_default_line("\n")},
    };
}

// Only the confirmations change the cache.
inline ConfirmationsRow<KestoV4Rig::Simulated, KestoV4Rig::Device, KestoV4Rig::Settings>
KestoV4Rig::confirmations_row() {
    using namespace devices::kesto_v4;
    // There is no arrange and no final check. The device itself sets the terminator and axis 4's
    // resolution, and nine confirmation lines follow. The expected settings take each line's
    // value. For example, "Axis 5 Resolution is 1." maps to per_axis_settings[4] as Dp1, "Output
    // Mode now set to 2." maps to PositionTx, and "axis 8" maps to per_axis_settings[7].
    return {
        {},
        [](Device& d) {
            d.set<devices::kesto_v4::rows::SERIAL_TERMINATOR>(KestoV4SerialTerminatorMode::Asterisk);
            d.set<devices::kesto_v4::rows::DISPLAY_RESOLUTION>(4, KestoV4DisplayResolution::Dp1);
        },
        {"Terminator now set to *.\n", "Axis 5 Resolution is 1.\n", "Long ABS scale operation for axis 8 is Enabled.\n",
         "Output Mode now set to 2.\n", "Keyboard output mode is now 3.\n", "Delimiter now set to <tab>.\n",
         "Serial Record Marker is now on.\n", "Scale direction for axis 1 is 1.\n",
         "Axis 3 output port is: Keyboard Only.\n"},
        [](Settings& expected) {
            // This matches the device's own set call and the first confirmation line, so the two
            // agree.
            expected.serial_terminator_char = KestoV4SerialTerminatorMode::Asterisk;
            expected.per_axis_settings[4].display_resolution = KestoV4DisplayResolution::Dp1;
            expected.per_axis_settings[7].long_scale_mode = KestoV4LongScaleUsage::Enabled;
            expected.serial_output_mode = KestoV4SerialOutputMode::PositionTx;
            expected.keyboard_output_mode = KestoV4KeyboardOutputMode::PositionUnitsTx;
            expected.serial_delimiter_char = KestoV4SerialDelimiterMode::Tab;
            expected.serial_record_marker = KestoV4SerialRecordMarkerMode::Enabled;
            expected.per_axis_settings[0].scale_direction = KestoV4ScaleDirectionMode::Reversed;
            // "Axis 3 output port is: Keyboard Only." lands on index 2, one below the number on
            // the wire.
            expected.per_axis_settings[2].output_ports = KestoV4OutputPorts::KeyboardOnly;
        },
        {},
    };
}

// ---- Dravik V3 -----------------------------------------------------------------------------

inline std::vector<ConnectFailureRow<DravikV3Rig::Simulated>> DravikV3Rig::connect_failures() {
    using namespace devices;
    using Row = ConnectFailureRow<Simulated>;
    using enum Row::Outcome;
    // As for the Kesto V4, two rows pass std::nullopt and true, so they are checked by outcome
    // alone. The exact errors differ from the Kesto V4's in case and wording, for example "Invalid
    // echo mode", and the rows pin each model's own text.
    return rows::behind_port_failures<Simulated>({
        {"banner without a version", [](Simulated& m, InMemoryPort&) { m.override_reply("v", {"Dravik 3 "}); },
         NotRecognized},
        {"a receiver's banner",
         [](Simulated& m, InMemoryPort&) { m.override_reply("v", {"Tarvexon RF Receiver 4.2"}); }, NotRecognized},
        {"version not UTF-8", [](Simulated& m, InMemoryPort&) { m.override_reply("v", {"Dravik 3 \xff"}); },
         CommunicationFailed, DeviceError::from_utf8("\xff", 0)},
        {"echo reply malformed", [](Simulated& m, InMemoryPort&) { m.override_reply("e", {"Echo Mode = maybe."}); },
         CommunicationFailed, DeviceError::parse("Invalid echo mode")},
        {"terminator unanswered", [](Simulated& m, InMemoryPort&) { m.override_reply("t", {}); }, CommunicationFailed,
         std::nullopt, true},
        {"sensitivity out of range",
         [](Simulated& m, InMemoryPort&) { m.override_reply("es", {"Axis 1 Sensitivity is 7."}); }, CommunicationFailed,
         DeviceError::parse("Invalid Encoder Sensitivity Mode")},
        // Where the receiver would connect without a status, the multiplexer does not.
        {"status unanswered", [](Simulated& m, InMemoryPort&) { m.set_axis_status(std::nullopt); }, CommunicationFailed,
         std::nullopt, true},
        {"status malformed", [](Simulated& m, InMemoryPort&) { m.override_reply("stat", {"Axis Status: x"}); },
         CommunicationFailed, DeviceError::parse("Invalid u8 in axis status")},
    });
}

// Status requests are in the base schedule from the first cycle, at 110 and 220, next to the three
// reading requests at 10, 20 and 30.
inline std::vector<IdleRow<DravikV3Rig::Simulated, DravikV3Rig::Device>> DravikV3Rig::idle_rows() {
    using namespace devices::dravik_v3;
    const std::map<int, std::string> base{
        {10, "r 1\n"}, {20, "r 2\n"}, {30, "r 3\n"}, {110, "stat\n"}, {220, "stat\n"}};
    // The change, sensitivity Sense3 on axis index 2, is expected at 40 as "ES 3 3", after the
    // last reading request at 30.
    auto with_change = base;
    with_change[40] = "ES 3 3\n";
    // As for the Kesto V4, the idle poll count must end at zero.
    const auto counted_out = [](const Device& d) { EXPECT_EQ(d.idle_poll_count(), 0u); };
    return {
        {"status from the first cycle on", {}, {}, 220, base, counted_out},
        {"a change goes out after the reading requests",
         {},
         [](Device& d) {
             d.set<devices::dravik_v3::rows::ENCODER_SENSITIVITY>(2, DravikV3EncoderSensitivityMode::Sense3);
         },
         220,
         with_change,
         counted_out},
    };
}

// Paired rows for the same axis, such as G 2 1 and G 2 0, pin both values of a setting. LM rounds
// to five decimals: 4.999999 becomes "5.00000", so the value is rounded rather than cut off, and
// 2.0 is sent as "2.00000".
inline std::vector<SetterRow<DravikV3Rig::Device, DravikV3Rig::Settings>> DravikV3Rig::setter_rows() {
    using namespace devices::dravik_v3;
    return {
        {[](Device& d) { d.device_default(); }, rows::factory_default_line("\n")},
        {[](Device& d) { d.set_serial_echo(DravikV3SerialEchoMode::Disabled); }, "E 0\n"},
        {[](Device& d) { d.set_serial_output_mode(DravikV3SerialOutputMode::PositionUnitsTx); }, "O 3\n"},
        {[](Device& d) { d.set_serial_delimiter_char(DravikV3SerialDelimiterMode::Comma); }, "D 2\n"},
        {[](Device& d) { d.set_serial_record_marker(DravikV3SerialRecordMarkerMode::Disabled); }, "M 0\n"},
        {[](Device& d) { d.set_serial_terminator_char(DravikV3SerialTerminatorMode::CrCr); }, "T 3\n"},
        {[](Device& d) { d.set_units_reported(0, DravikV3UnitsReported::Inches); }, "U 1 1\n"},
        {[](Device& d) { d.set_scale_direction(2, DravikV3ScaleDirectionMode::Reversed); }, "S 3 1\n"},
        {[](Device& d) { d.set_long_scale_mode(1, DravikV3LongScaleUsage::Enabled); }, "G 2 1\n"},
        {[](Device& d) { d.set_long_scale_mode(1, DravikV3LongScaleUsage::Disabled); }, "G 2 0\n"},
        {[](Device& d) { d.set_linear_multiplier(1, 2.0); }, "LM 2 2.00000\n"},
        {[](Device& d) { d.set_linear_multiplier(0, 4.999999); }, "LM 1 5.00000\n"},
        {[](Device& d) { d.set_display_resolution(2, DravikV3DisplayResolution::Dp4); }, "DR 3 4\n"},
        {[](Device& d) { d.set_encoder_sensitivity_mode(2, DravikV3EncoderSensitivityMode::Sense3); }, "ES 3 3\n"},
    };
}

// Index 0 with Dp1 is sent as "DR 1 1". The factory-default line ends in "\n".
inline std::vector<SetterRow<DravikV3Rig::Device, DravikV3Rig::Settings>> DravikV3Rig::closing_rows() {
    using namespace devices::dravik_v3;
    return {
        {[](Device& d) { d.set<devices::dravik_v3::rows::DISPLAY_RESOLUTION>(0, DravikV3DisplayResolution::Dp1); },
         "DR 1 1\n"},
        {[](Device& d) { d.device_default(); }, rows::factory_default_line("\n")},
    };
}

// Only the confirmations change the cache; a status reply among them moves the status from the 1
// read at connect.
inline ConfirmationsRow<DravikV3Rig::Simulated, DravikV3Rig::Device, DravikV3Rig::Settings>
DravikV3Rig::confirmations_row() {
    using namespace devices::dravik_v3;
    // The arrange sets the multiplexer's status to 1 before connect, so the final check can see
    // that "Axis Status: 6" among the confirmations replaced it with 6.
    return {
        [](Simulated& multiplexer) { multiplexer.set_axis_status(1); },
        [](Device& d) {
            // The device's own changes are the terminator and the sensitivity of axis index 1. The
            // later "Axis 2 Sensitivity is 2." confirmation carries the same value.
            d.set<devices::dravik_v3::rows::SERIAL_TERMINATOR>(DravikV3SerialTerminatorMode::Asterisk);
            d.set<devices::dravik_v3::rows::ENCODER_SENSITIVITY>(1, DravikV3EncoderSensitivityMode::Sense2);
        },
        {"Terminator now set to *.\n", "Axis 2 Sensitivity is 2.\n",
         "Long ABS scale operation for axis 3 is Enabled.\n", "Delimiter now set to <tab>.\n",
         "Serial Record Marker is now on.\n", "Scale direction for axis 1 is 1.\n", "Axis 1 Resolution is 0.\n",
         "Axis Status: 6\n"},
        [](Settings& expected) {
            expected.serial_terminator_char = DravikV3SerialTerminatorMode::Asterisk;
            expected.per_axis_settings[1].encoder_sensitivity_mode = DravikV3EncoderSensitivityMode::Sense2;
            expected.per_axis_settings[2].long_scale_mode = DravikV3LongScaleUsage::Enabled;
            expected.serial_delimiter_char = DravikV3SerialDelimiterMode::Tab;
            expected.serial_record_marker = DravikV3SerialRecordMarkerMode::Enabled;
            expected.per_axis_settings[0].scale_direction = DravikV3ScaleDirectionMode::Reversed;
            // "Axis 1 Resolution is 0." lands on index 0 as Dp0.
            expected.per_axis_settings[0].display_resolution = DravikV3DisplayResolution::Dp0;
        },
        [](const Device& d) { EXPECT_EQ(d.last_axis_status(), DravikV3AxisStatus{6}); },
    };
}

// ---- Demo (made up, test-only) --------------------------------------------------------------

inline std::vector<ConnectFailureRow<DemoRig::Simulated>> DemoRig::connect_failures() {
    using namespace devices;
    using Row = ConnectFailureRow<Simulated>;
    using enum Row::Outcome;
    // There are fewer rows than for the other models. Axis 3 draws "Bad axis", and the unknown
    // word FT draws "Bad units", so each field's check is pinned separately.
    return rows::behind_port_failures<Simulated>({
        {"banner without a version", [](Simulated& g, InMemoryPort&) { g.override_reply("v", {"Demo Gauge "}); },
         NotRecognized},
        {"another device's banner", [](Simulated& g, InMemoryPort&) { g.override_reply("v", {"Dravik 3 2.1"}); },
         NotRecognized},
        {"echo reply malformed", [](Simulated& g, InMemoryPort&) { g.override_reply("x", {"Echo is maybe."}); },
         CommunicationFailed, DeviceError::parse("Bad echo")},
        {"separator unanswered", [](Simulated& g, InMemoryPort&) { g.override_reply("p", {}); }, CommunicationFailed,
         std::nullopt, true},
        {"units of an axis it does not have",
         [](Simulated& g, InMemoryPort&) { g.override_reply("w", {"Axis 3 units MM"}); }, CommunicationFailed,
         DeviceError::parse("Bad axis")},
        {"units word unknown", [](Simulated& g, InMemoryPort&) { g.override_reply("w", {"Axis 1 units FT"}); },
         CommunicationFailed, DeviceError::parse("Bad units")},
    });
}

inline std::vector<IdleRow<DemoRig::Simulated, DemoRig::Device>> DemoRig::idle_rows() {
    using namespace demo;
    // Only two axes are read, at 4 and 8. The change follows at 12.
    const std::map<int, std::string> requests{{4, "r 1\n"}, {8, "r 2\n"}};
    auto with_change = requests;
    // Units Inches on axis index 1 is sent as "W 2 1".
    with_change[12] = "W 2 1\n";
    // The Demo rows expect an idle_poll_count of 20 instead of zero. This matches the 20 that each
    // row passes.
    const auto counted_on = [](const Device& d) { EXPECT_EQ(d.idle_poll_count(), 20u); };
    return {
        {"reading requests, then nothing", {}, {}, 20, requests, counted_on},
        {"a change goes out after the reading requests",
         {},
         [](Device& d) { d.set_units(1, DemoUnits::Inches); },
         20,
         with_change,
         counted_on},
    };
}

// Each setting is written with both of its values: echo 1 and 0, separator 1 for Space and 0 for
// Tab, and units with a one-based axis followed by 1 for Inches or 0 for MM.
inline std::vector<SetterRow<DemoRig::Device, DemoRig::Settings>> DemoRig::setter_rows() {
    using namespace demo;
    return {
        {[](Device& d) { d.set_echo(DemoEcho::Enabled); }, "X 1\n"},
        {[](Device& d) { d.set_echo(DemoEcho::Disabled); }, "X 0\n"},
        {[](Device& d) { d.set_separator(DemoSeparator::Space); }, "P 1\n"},
        {[](Device& d) { d.set_separator(DemoSeparator::Tab); }, "P 0\n"},
        {[](Device& d) { d.set_units(1, DemoUnits::Inches); }, "W 2 1\n"},
        {[](Device& d) { d.set_units(0, DemoUnits::MM); }, "W 1 0\n"},
    };
}

// The closing lines pin the values not covered above: Comma is sent as "P 2", and Inches on axis 0
// is sent as "W 1 1".
inline std::vector<SetterRow<DemoRig::Device, DemoRig::Settings>> DemoRig::closing_rows() {
    using namespace demo;
    return {
        {[](Device& d) { d.set_units(0, DemoUnits::Inches); }, "W 1 1\n"},
        {[](Device& d) { d.set_separator(DemoSeparator::Comma); }, "P 2\n"},
    };
}

}  // namespace qorv_hardware::testing
