// The 35 settings commands through the real command table and dispatcher: what each answers
// and which line it leaves in the connected device's queue, the order of their checks, the
// linear-multiplier range, the Kesto V3's immediate settings record, their spans, and the road
// of one change through the polling task to a simulated device.

#include <algorithm>
#include <cstddef>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/device_connection.hpp"
#include "logging/logging.hpp"
#include "models/dravik_v3/device.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/kesto_v4/device.hpp"
#include "protocol/factory_default_code.hpp"
#include "support/command_host.hpp"
#include "testing/dravik_v3_simulator.hpp"
#include "testing/in_memory_port.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"

namespace {

namespace devices = qorv_hardware::devices;
namespace testing_ = qorv_hardware::testing;
namespace logging = app_lib::logging;
using app_lib::ipc::CommandReply;
using app_test::CommandHost;

// Both device_default commands are expected to queue this line, which is LF-terminated.
const std::string DEFAULT_LINE = std::string("DEFAULT ") + QORV_FACTORY_DEFAULT_CODE + "\n";

// None stands for an empty slot: no device attached.
enum class Model { None, DravikV3, KestoV3, KestoV4 };

// Used only to label SCOPED_TRACE output.
const char* model_name(Model model) {
    switch (model) {
        case Model::None: return "no device";
        case Model::DravikV3: return "Dravik V3";
        case Model::KestoV3: return "Kesto V3";
        case Model::KestoV4: return "Kesto V4";
    }
    return "?";
}

// The refusal texts the tests expect for each model's commands. None gives an empty string.
std::string not_connected_text(Model model) {
    switch (model) {
        case Model::DravikV3: return "Not connected to DravikV3 device";
        case Model::KestoV3: return "Not connected to KestoV3 device";
        case Model::KestoV4: return "Not connected to KestoV4 device";
        case Model::None: break;
    }
    return {};
}

// Classifies a command by its name prefix. For example, "kesto_v3_set_echo_mode" gives KestoV3.
// The three prefixes are disjoint, so the order of the checks does not matter.
Model model_of_command(std::string_view command) {
    if (command.starts_with("dravik_v3_")) return Model::DravikV3;
    if (command.starts_with("kesto_v3_")) return Model::KestoV3;
    if (command.starts_with("kesto_v4_")) return Model::KestoV4;
    return Model::None;
}

// Slots of the Kesto V3 receiver that hold a learned transmitter; the others are empty.
constexpr std::size_t LEARNED_SLOTS[] = {0, 2, 7};

// A command host without the polling task, whose slot holds a device of one model connected
// over an in-memory port to a simulated device. Nothing takes lines out of the queue, so the
// test sees exactly what the commands queued.
class Bench {
public:
    // The host starts without polling, so every line a command queues stays in the device's queue
    // for the test to read.
    explicit Bench(Model model) : host_(quiet_host()) {
        if (model != Model::None) attach(model);
    }

    // Synchronous dispatch through the command table; the reply carries ok and the JSON or error
    // payload.
    CommandReply call(std::string_view command, std::string args) { return host_.call(command, std::move(args)); }
    CommandHost& host() { return host_; }

    // Reads the connected device's queue inside with_device. std::visit lets one lambda serve all
    // three device types, and an empty slot gives an empty list.
    std::vector<std::string> queue() {
        return host_.with_device([](std::optional<app_lib::state::DeviceConnection>& slot) {
            if (!slot) return std::vector<std::string>{};
            return std::visit([](const auto& device) { return device.command_queue().lines(); }, slot->device());
        });
    }

    // The lines queued since the connect (which queues reading requests of its own).
    std::vector<std::string> queued() {
        // Drops the first connect_lines_ entries. This works because nothing here takes lines out,
        // so the connect's own lines stay at the front.
        auto lines = queue();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(connect_lines_));
        return lines;
    }

    // Expects the call to succeed, then parses its payload as JSON so tests can compare or edit
    // whole settings documents.
    nlohmann::json current_settings() {
        auto reply = call("get_current_settings", "{}");
        EXPECT_TRUE(reply.ok);
        return nlohmann::json::parse(reply.payload);
    }

private:
    // Polling off is what makes queue() show exactly what the commands queued.
    static CommandHost::Options quiet_host() {
        CommandHost::Options options;
        options.start_polling = false;
        return options;
    }

    // Ignores the path and baud rate; each open hands out a handle to the same in-memory port.
    devices::PortOpener opener() {
        return
            [this](const std::string&, devices::SerialBaudRate)
                -> std::expected<std::unique_ptr<devices::SerialPort>, devices::SerialError> { return port_.handle(); };
    }

    // ASSERT_TRUE here returns only from place, so a failed connect leaves the slot empty and the
    // case fails on its later checks.
    template <class Connection>
    void place(Connection connection) {
        ASSERT_TRUE(connection.has_value());
        // The simulator's responder is swapped for an empty one once the connect exchange is done.
        port_.set_responder({});
        host_.with_device([&](std::optional<app_lib::state::DeviceConnection>& slot) {
            slot.emplace(std::move(connection->device));
        });
        // Counts the lines the connect itself left queued, so queued() starts after them.
        connect_lines_ = queue().size();
    }

    // Each model's responder is installed before connect, so the simulator answers the connect's
    // exchange over the in-memory port.
    void attach(Model model) {
        constexpr auto rate = devices::SerialBaudRate::B9600;
        switch (model) {
            case Model::KestoV4:
                port_.set_responder([this](std::string_view line, char) { return kesto_v4_.respond(line); });
                place(devices::kesto_v4::KestoV4Device::connect("/dev/ttyV4", rate, opener()));
                break;
            case Model::KestoV3:
                // Transmitters are learned in slots 0, 2 and 7 before connecting, so the device is
                // created with those three slots filled.
                for (std::size_t slot : LEARNED_SLOTS) {
                    kesto_v3_.learn(slot, devices::kesto_v3::KestoV3Transmitter::EncoderTransmitter);
                }
                port_.set_responder([this](std::string_view line, char) { return kesto_v3_.respond(line); });
                place(devices::kesto_v3::KestoV3Device::connect("/dev/ttyV3", rate, opener()));
                break;
            case Model::DravikV3:
                dravik_v3_.set_axis_status(0b111);
                port_.set_responder([this](std::string_view line, char) { return dravik_v3_.respond(line); });
                place(devices::dravik_v3::DravikV3Device::connect("/dev/ttyD3", rate, opener()));
                break;
            case Model::None: break;
        }
    }

    // The host owns the slot holding the connected device. port_ and the simulators back that
    // device's I/O.
    CommandHost host_;
    testing_::InMemoryPort port_;
    testing_::KestoV4Receiver kesto_v4_;
    testing_::KestoV3Receiver kesto_v3_;
    testing_::DravikV3Multiplexer dravik_v3_;
    std::size_t connect_lines_ = 0;
};

// For example, arg_error("x", "mode", "r") gives "invalid args `mode` for command `x`: r".
std::string arg_error(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// The reason repeats the command and key. For kesto_v4_set_serial_echo it ends in ": command
// kesto_v4_set_serial_echo missing required key mode".
std::string missing_key(std::string_view command, std::string_view key) {
    return arg_error(command, key, "command " + std::string(command) + " missing required key " + std::string(key));
}

// What a call should answer: null, an exact error text, or an argument error for a key (whose
// reason, the JSON reader's wording, is not fixed).
struct Answer {
    // Null expects ok with "null". Error expects an exact payload. ArgumentError fixes only the
    // prefix naming the command and key.
    enum Kind { Null, Error, ArgumentError } kind = Null;
    std::string text;  // the error text, or the key of the argument error
};
Answer null_answer() { return {}; }
Answer error(std::string text) { return {Answer::Error, std::move(text)}; }
Answer bad_argument(std::string key) { return {Answer::ArgumentError, std::move(key)}; }

// For ArgumentError, the prefix is built with an empty reason. The payload must start with it and
// be longer, so some reason text must follow.
void expect_answer(const CommandReply& reply, const Answer& answer, std::string_view command) {
    switch (answer.kind) {
        case Answer::Null:
            EXPECT_TRUE(reply.ok) << reply.payload;
            EXPECT_EQ(reply.payload, "null");
            break;
        case Answer::Error:
            EXPECT_FALSE(reply.ok);
            EXPECT_EQ(reply.payload, answer.text);
            break;
        case Answer::ArgumentError: {
            EXPECT_FALSE(reply.ok);
            const std::string prefix = arg_error(command, answer.text, "");
            EXPECT_TRUE(reply.payload.starts_with(prefix)) << reply.payload;
            EXPECT_GT(reply.payload.size(), prefix.size()) << "the reason is missing";
            break;
        }
    }
}

struct Case {
    std::string command;
    std::string args;
    Model model;
    Answer answer;
    // The lines expected after the connect's own lines, in order and with their terminators. An
    // empty list means the call queued nothing.
    std::vector<std::string> queued;
};

// Kesto V4 and Dravik V3 lines end in LF, while Kesto V3 lines end in CR.
std::string kesto_v4(std::string body) { return body + "\n"; }
std::string dravik_v3(std::string body) { return body + "\n"; }
std::string kesto_v3(std::string body) { return body + "\r"; }

// Each case gets a fresh Bench, so the queue and the settings start from a just-connected device
// and cases cannot affect one another.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args + " with " + model_name(c.model));
        Bench bench(c.model);
        expect_answer(bench.call(c.command, c.args), c.answer, c.command);
        EXPECT_EQ(bench.queued(), c.queued);
    }
}

// Axis indexes are zero-based in the arguments and one-based in the line, so axis 7 is sent as "U
// 8 …". Enum names map to fixed digits, and multipliers go out with five decimals, so 1.5 becomes
// "1.50000".
TEST(KestoV4SettingsCommandsTest, QueueTheirLines) {
    const Model M = Model::KestoV4;
    // A mode can be a plain string or an object with that name as its only key and a null value.
    // Unknown extra keys are ignored, and device_default accepts any object, even one with stray
    // keys.
    run_cases({
        {"kesto_v4_device_default", "{}", M, null_answer(), {DEFAULT_LINE}},
        {"kesto_v4_device_default", R"({"mode":"enabled","axis":-1})", M, null_answer(), {DEFAULT_LINE}},
        {"kesto_v4_set_serial_echo", R"({"mode":"enabled"})", M, null_answer(), {kesto_v4("E 1")}},
        {"kesto_v4_set_serial_echo", R"({"mode":"disabled"})", M, null_answer(), {kesto_v4("E 0")}},
        {"kesto_v4_set_serial_echo", R"({"mode":{"enabled":null}})", M, null_answer(), {kesto_v4("E 1")}},
        {"kesto_v4_set_serial_echo",
         R"({"state":null,"mode":"disabled","other":[1]})",
         M,
         null_answer(),
         {kesto_v4("E 0")}},
        {"kesto_v4_set_serial_output_mode", R"({"mode":"positionTx"})", M, null_answer(), {kesto_v4("O 2")}},
        {"kesto_v4_set_keyboard_output_mode", R"({"mode":"positionTx"})", M, null_answer(), {kesto_v4("KO 2")}},
        {"kesto_v4_set_keyboard_output_mode", R"({"mode":"positionUnitsTx"})", M, null_answer(), {kesto_v4("KO 3")}},
        {"kesto_v4_set_serial_delimiter_char", R"({"mode":{"tab":null}})", M, null_answer(), {kesto_v4("D 0")}},
        {"kesto_v4_set_serial_delimiter_char", R"({"mode":"comma"})", M, null_answer(), {kesto_v4("D 2")}},
        {"kesto_v4_set_serial_record_marker", R"({"mode":"enabled"})", M, null_answer(), {kesto_v4("M 1")}},
        {"kesto_v4_set_serial_record_marker", R"({"mode":"disabled"})", M, null_answer(), {kesto_v4("M 0")}},
        {"kesto_v4_set_serial_terminator_char", R"({"mode":"asterisk"})", M, null_answer(), {kesto_v4("T 5")}},
        {"kesto_v4_set_serial_terminator_char", R"({"mode":"cr"})", M, null_answer(), {kesto_v4("T 1")}},
        {"kesto_v4_set_units_reported", R"({"axis":7,"units":"droDefined"})", M, null_answer(), {kesto_v4("U 8 2")}},
        {"kesto_v4_set_units_reported", R"({"axis":2,"units":"inches"})", M, null_answer(), {kesto_v4("U 3 1")}},
        {"kesto_v4_set_units_reported", R"({"axis":0,"units":"mm"})", M, null_answer(), {kesto_v4("U 1 0")}},
        {"kesto_v4_set_scale_direction", R"({"axis":5,"direction":"reversed"})", M, null_answer(), {kesto_v4("S 6 1")}},
        {"kesto_v4_set_long_scale_mode", R"({"axis":0,"mode":"enabled"})", M, null_answer(), {kesto_v4("G 1 1")}},
        {"kesto_v4_set_long_scale_mode", R"({"axis":0,"mode":"disabled"})", M, null_answer(), {kesto_v4("G 1 0")}},
        {"kesto_v4_set_output_ports", R"({"axis":3,"ports":"keyboardOnly"})", M, null_answer(), {kesto_v4("OP 4 2")}},
        {"kesto_v4_set_linear_multiplier",
         R"({"axis":7,"multiplier":1.5})",
         M,
         null_answer(),
         {kesto_v4("LM 8 1.50000")}},
        {"kesto_v4_set_linear_multiplier",
         R"({"axis":0,"multiplier":2})",
         M,
         null_answer(),
         {kesto_v4("LM 1 2.00000")}},
        {"kesto_v4_set_display_resolution", R"({"axis":1,"resolution":"dp4"})", M, null_answer(), {kesto_v4("DR 2 4")}},
        {"kesto_v4_set_keyboard_delimiter",
         R"({"axis":0,"delimiterIndex":2,"delimiter":"enter"})",
         M,
         null_answer(),
         {kesto_v4("KD 1 3 8")}},
        {"kesto_v4_set_keyboard_delimiter",
         R"({"axis":4,"delimiterIndex":1,"delimiter":"tab"})",
         M,
         null_answer(),
         {kesto_v4("KD 5 2 1")}},
        {"kesto_v4_set_keyboard_delimiter",
         R"({"axis":7,"delimiterIndex":0,"delimiter":"arrowDown"})",
         M,
         null_answer(),
         {kesto_v4("KD 8 1 7")}},
        // Any other delimiter index is taken and means the first delimiter: the whole index counts.
        {"kesto_v4_set_keyboard_delimiter",
         R"({"axis":0,"delimiterIndex":3,"delimiter":"none"})",
         M,
         null_answer(),
         {kesto_v4("KD 1 1 0")}},
        {"kesto_v4_set_keyboard_delimiter",
         R"({"axis":0,"delimiterIndex":257,"delimiter":"comma"})",
         M,
         null_answer(),
         {kesto_v4("KD 1 1 3")}},
        {"kesto_v4_set_keyboard_delimiter",
         R"({"axis":0,"delimiterIndex":18446744073709551615,"delimiter":"space"})",
         M,
         null_answer(),
         {kesto_v4("KD 1 1 2")}},
        // The axis bound, compared on the whole index.
        {"kesto_v4_set_units_reported", R"({"axis":8,"units":"mm"})", M, error("Invalid axis index"), {}},
        {"kesto_v4_set_units_reported", R"({"axis":256,"units":"mm"})", M, error("Invalid axis index"), {}},
        {"kesto_v4_set_keyboard_delimiter",
         R"({"axis":18446744073709551615,"delimiterIndex":0,"delimiter":"none"})",
         M,
         error("Invalid axis index"),
         {}},
        {"kesto_v4_set_output_ports",
         R"({"axis":4294967296,"ports":"serialOnly"})",
         M,
         error("Invalid axis index"),
         {}},
    });
}

// Delimiter values 0 to 127 are sent as the raw byte after "D ". So 44 gives ",", 9 a tab, and 0 a
// NUL, which is why that expectation is built with an explicit length of 4. 128 and 255 are
// refused. RF channels 0 to 15 are accepted, and channel 0 goes out as "F  0" with two spaces.
// Slots 1, 5 and 6 hold no learned transmitter, so calls naming them answer null and queue
// nothing.
TEST(KestoV3SettingsCommandsTest, QueueTheirLines) {
    const Model M = Model::KestoV3;
    run_cases({
        {"kesto_v3_set_output_mode", R"({"mode":"positionUnitsTxSignal"})", M, null_answer(), {kesto_v3("O 4")}},
        {"kesto_v3_set_output_mode", R"({"mode":"position"})", M, null_answer(), {kesto_v3("O 0")}},
        {"kesto_v3_set_delimiter_char", R"({"delimiter":44})", M, null_answer(), {kesto_v3("D ,")}},
        {"kesto_v3_set_delimiter_char", R"({"delimiter":9})", M, null_answer(), {kesto_v3("D \t")}},
        {"kesto_v3_set_delimiter_char", R"({"delimiter":127})", M, null_answer(), {kesto_v3("D \x7f")}},
        {"kesto_v3_set_delimiter_char", R"({"delimiter":0})", M, null_answer(), {std::string("D \0\r", 4)}},
        {"kesto_v3_set_delimiter_char", R"({"delimiter":128})", M, error("Invalid delimiter character"), {}},
        {"kesto_v3_set_delimiter_char", R"({"delimiter":255})", M, error("Invalid delimiter character"), {}},
        {"kesto_v3_set_echo_mode", R"({"mode":"enabled"})", M, null_answer(), {kesto_v3("E 1")}},
        {"kesto_v3_set_echo_mode", R"({"mode":"disabled"})", M, null_answer(), {kesto_v3("E 0")}},
        {"kesto_v3_set_record_marker_mode", R"({"mode":"enabled"})", M, null_answer(), {kesto_v3("M 1")}},
        {"kesto_v3_set_record_marker_mode", R"({"mode":"disabled"})", M, null_answer(), {kesto_v3("M 0")}},
        {"kesto_v3_set_terminator_char", R"({"terminator":"semicolon"})", M, null_answer(), {kesto_v3("T 4")}},
        {"kesto_v3_set_terminator_char", R"({"terminator":"crLf"})", M, null_answer(), {kesto_v3("T 0")}},
        {"kesto_v3_set_rf_channel_selection", R"({"channel":12})", M, null_answer(), {kesto_v3("F 12")}},
        {"kesto_v3_set_rf_channel_selection", R"({"channel":15})", M, null_answer(), {kesto_v3("F 15")}},
        {"kesto_v3_set_rf_channel_selection", R"({"channel":1})", M, null_answer(), {kesto_v3("F 1")}},
        {"kesto_v3_set_rf_channel_selection", R"({"channel":0})", M, null_answer(), {kesto_v3("F  0")}},
        {"kesto_v3_set_rf_channel_selection", R"({"channel":16})", M, error("Invalid RF channel"), {}},
        {"kesto_v3_set_rf_channel_selection", R"({"channel":255})", M, error("Invalid RF channel"), {}},
        {"kesto_v3_set_transmitter_units_reported",
         R"({"axis":7,"units":"inches"})",
         M,
         null_answer(),
         {kesto_v3("U 8 1")}},
        {"kesto_v3_set_transmitter_units_reported",
         R"({"axis":2,"units":"droDefined"})",
         M,
         null_answer(),
         {kesto_v3("U 3 2")}},
        {"kesto_v3_set_transmitter_scale_direction",
         R"({"axis":0,"direction":"reversed"})",
         M,
         null_answer(),
         {kesto_v3("S 1 1")}},
        {"kesto_v3_set_transmitter_long_scale_usage",
         R"({"axis":0,"mode":"enabled"})",
         M,
         null_answer(),
         {kesto_v3("G 1 1")}},
        {"kesto_v3_set_transmitter_long_scale_usage",
         R"({"axis":2,"mode":"disabled"})",
         M,
         null_answer(),
         {kesto_v3("G 3 0")}},
        // An empty slot passes the checks and changes nothing.
        {"kesto_v3_set_transmitter_units_reported", R"({"axis":1,"units":"mm"})", M, null_answer(), {}},
        {"kesto_v3_set_transmitter_scale_direction", R"({"axis":5,"direction":"reversed"})", M, null_answer(), {}},
        {"kesto_v3_set_transmitter_long_scale_usage", R"({"axis":6,"mode":"enabled"})", M, null_answer(), {}},
        {"kesto_v3_set_transmitter_units_reported", R"({"axis":8,"units":"mm"})", M, error("Invalid axis index"), {}},
        {"kesto_v3_set_transmitter_units_reported", R"({"axis":9,"units":"mm"})", M, error("Invalid axis index"), {}},
        {"kesto_v3_set_transmitter_scale_direction",
         R"({"axis":256,"direction":"default"})",
         M,
         error("Invalid axis index"),
         {}},
        {"kesto_v3_set_transmitter_long_scale_usage",
         R"({"axis":18446744073709551615,"mode":"enabled"})",
         M,
         error("Invalid axis index"),
         {}},
    });
}

// The Dravik V3 takes axes 0 to 2, so axis 3 is refused. Enum names the Kesto V4 accepts, such as
// droDefined or positionUnitsTxSignal, are argument errors here, not device errors.
TEST(DravikV3SettingsCommandsTest, QueueTheirLines) {
    const Model M = Model::DravikV3;
    run_cases({
        {"dravik_v3_device_default", "{}", M, null_answer(), {DEFAULT_LINE}},
        {"dravik_v3_device_default", R"({"axis":"x"})", M, null_answer(), {DEFAULT_LINE}},
        {"dravik_v3_set_serial_echo", R"({"mode":"disabled"})", M, null_answer(), {dravik_v3("E 0")}},
        {"dravik_v3_set_serial_echo", R"({"mode":"enabled"})", M, null_answer(), {dravik_v3("E 1")}},
        {"dravik_v3_set_serial_output_mode", R"({"mode":"positionUnitsTx"})", M, null_answer(), {dravik_v3("O 3")}},
        {"dravik_v3_set_serial_delimiter_char", R"({"mode":"space"})", M, null_answer(), {dravik_v3("D 1")}},
        {"dravik_v3_set_serial_record_marker", R"({"mode":"enabled"})", M, null_answer(), {dravik_v3("M 1")}},
        {"dravik_v3_set_serial_record_marker", R"({"mode":"disabled"})", M, null_answer(), {dravik_v3("M 0")}},
        {"dravik_v3_set_serial_terminator_char", R"({"mode":"lfCr"})", M, null_answer(), {dravik_v3("T 2")}},
        {"dravik_v3_set_units_reported", R"({"axis":2,"units":"inches"})", M, null_answer(), {dravik_v3("U 3 1")}},
        {"dravik_v3_set_scale_direction",
         R"({"axis":1,"direction":"reversed"})",
         M,
         null_answer(),
         {dravik_v3("S 2 1")}},
        {"dravik_v3_set_long_scale_mode", R"({"axis":0,"mode":"enabled"})", M, null_answer(), {dravik_v3("G 1 1")}},
        {"dravik_v3_set_long_scale_mode", R"({"axis":2,"mode":"disabled"})", M, null_answer(), {dravik_v3("G 3 0")}},
        {"dravik_v3_set_linear_multiplier",
         R"({"axis":2,"multiplier":1.5})",
         M,
         null_answer(),
         {dravik_v3("LM 3 1.50000")}},
        {"dravik_v3_set_linear_multiplier",
         R"({"axis":0,"multiplier":2})",
         M,
         null_answer(),
         {dravik_v3("LM 1 2.00000")}},
        {"dravik_v3_set_display_resolution",
         R"({"axis":0,"resolution":"dp3"})",
         M,
         null_answer(),
         {dravik_v3("DR 1 3")}},
        {"dravik_v3_set_encoder_sensitivity_mode",
         R"({"axis":1,"mode":"sense3"})",
         M,
         null_answer(),
         {dravik_v3("ES 2 3")}},
        {"dravik_v3_set_units_reported", R"({"axis":3,"units":"inches"})", M, error("Invalid axis index"), {}},
        {"dravik_v3_set_encoder_sensitivity_mode",
         R"({"axis":256,"mode":"sense0"})",
         M,
         error("Invalid axis index"),
         {}},
        {"dravik_v3_set_linear_multiplier", R"({"axis":5,"multiplier":9})", M, error("Invalid axis index"), {}},
        // Names that only another model's enumeration has.
        {"dravik_v3_set_units_reported", R"({"axis":0,"units":"droDefined"})", M, bad_argument("units"), {}},
        {"dravik_v3_set_serial_output_mode", R"({"mode":"positionUnitsTxSignal"})", M, bad_argument("mode"), {}},
    });
}

// Arguments are read before anything else, in order, by their exact kinds; the first faulty one
// ends the call, even with the right device connected.
TEST(SettingsCommandArgumentsTest, FaultyArgumentsAreRefusedBeforeTheDeviceIsTouched) {
    // Every case here has the right device connected, so each refusal comes from argument reading
    // alone and the queue stays empty.
    const Model M = Model::KestoV4;
    const std::string echo = "kesto_v4_set_serial_echo";
    const std::string units = "kesto_v4_set_units_reported";
    const std::string multiplier = "kesto_v4_set_linear_multiplier";
    const std::string delimiter = "kesto_v4_set_keyboard_delimiter";
    // A body that is not an object, is not JSON, or spells a key in another case reports the key
    // as missing. Only a non-negative integer within 64 bits passes as an index: 1.0, 1e2, "1",
    // -1, true, null and 2^64 are refused. With several faults, the key read first names the
    // error, here axis before units.
    run_cases({
        {echo, "{}", M, error(missing_key(echo, "mode")), {}},
        {echo, "[1,2]", M, error(missing_key(echo, "mode")), {}},
        {echo, "not json", M, error(missing_key(echo, "mode")), {}},
        {echo, R"({"Mode":"enabled"})", M, error(missing_key(echo, "mode")), {}},
        {echo,
         R"({"mode":"on"})",
         M,
         error(arg_error(echo, "mode", "unknown variant `on`, expected `enabled` or `disabled`")),
         {}},
        {"kesto_v4_set_serial_delimiter_char",
         R"({"mode":"Tab"})",
         M,
         error(arg_error("kesto_v4_set_serial_delimiter_char", "mode",
                         "unknown variant `Tab`, expected one of `tab`, `space`, `comma`")),
         {}},
        {"kesto_v4_set_serial_output_mode", R"({"mode":"positionUnitsTxSignal"})", M, bad_argument("mode"), {}},
        {echo, R"({"mode":"Enabled"})", M, bad_argument("mode"), {}},
        {echo, R"({"mode":{"enabled":true}})", M, bad_argument("mode"), {}},
        {echo, R"({"mode":{"enabled":null,"disabled":null}})", M, bad_argument("mode"), {}},
        {echo, R"({"mode":{}})", M, bad_argument("mode"), {}},
        {echo, R"({"mode":1})", M, bad_argument("mode"), {}},
        {echo, R"({"mode":null})", M, bad_argument("mode"), {}},
        {echo, R"({"mode":["enabled"]})", M, bad_argument("mode"), {}},
        {units, R"({"axis":1.0,"units":"mm"})", M, bad_argument("axis"), {}},
        {units, R"({"axis":1e2,"units":"mm"})", M, bad_argument("axis"), {}},
        {units, R"({"axis":"1","units":"mm"})", M, bad_argument("axis"), {}},
        {units, R"({"axis":-1,"units":"mm"})", M, bad_argument("axis"), {}},
        {units, R"({"axis":true,"units":"mm"})", M, bad_argument("axis"), {}},
        {units, R"({"axis":null,"units":"mm"})", M, bad_argument("axis"), {}},
        {units, R"({"axis":18446744073709551616,"units":"mm"})", M, bad_argument("axis"), {}},
        {units, R"({"units":"mm"})", M, error(missing_key(units, "axis")), {}},
        // The first faulty argument names the answer; later ones are not read.
        {units, R"({"axis":-1,"units":"MM"})", M, bad_argument("axis"), {}},
        {units, R"({"axis":0,"units":"MM"})", M, bad_argument("units"), {}},
        {units, R"({"axis":0,"units":"Mm"})", M, bad_argument("units"), {}},
        {multiplier, R"({"axis":0,"multiplier":null})", M, bad_argument("multiplier"), {}},
        {multiplier, R"({"axis":0,"multiplier":"1.5"})", M, bad_argument("multiplier"), {}},
        {multiplier, R"({"axis":0})", M, error(missing_key(multiplier, "multiplier")), {}},
        {delimiter, R"({"axis":0,"delimiter":"tab"})", M, error(missing_key(delimiter, "delimiterIndex")), {}},
        {delimiter,
         R"({"axis":0,"delimiter_index":1,"delimiter":"tab"})",
         M,
         error(missing_key(delimiter, "delimiterIndex")),
         {}},
        {delimiter, R"({"axis":0,"delimiterIndex":-1,"delimiter":"tab"})", M, bad_argument("delimiterIndex"), {}},
        {"kesto_v3_set_delimiter_char", R"({"delimiter":256})", Model::KestoV3, bad_argument("delimiter"), {}},
        {"kesto_v3_set_delimiter_char", R"({"delimiter":-1})", Model::KestoV3, bad_argument("delimiter"), {}},
        {"kesto_v3_set_delimiter_char", R"({"delimiter":9.0})", Model::KestoV3, bad_argument("delimiter"), {}},
        {"kesto_v3_set_delimiter_char", R"({"delimiter":9.5})", Model::KestoV3, bad_argument("delimiter"), {}},
        {"kesto_v3_set_delimiter_char", R"({"delimiter":","})", Model::KestoV3, bad_argument("delimiter"), {}},
        {"kesto_v3_set_rf_channel_selection", R"({"channel":null})", Model::KestoV3, bad_argument("channel"), {}},
        {"kesto_v3_set_transmitter_units_reported",
         R"({"axis":0,"units":"MM"})",
         Model::KestoV3,
         bad_argument("units"),
         {}},
        {"dravik_v3_set_scale_direction",
         R"({"axis":0,"direction":"Reversed"})",
         Model::DravikV3,
         bad_argument("direction"),
         {}},
    });
}

// The model is checked before the index, the index before the value, and the arguments before
// all of them.
TEST(SettingsCommandChecksTest, RunInOrder) {
    // Argument errors win over everything, e.g. axis -5 with no device. Next comes the model
    // check: axis 9 with no device or the wrong model gives "Not connected". Only then come the
    // index and value checks: axis 9 with multiplier 7 on a Kesto V4 reports the axis, not the
    // multiplier.
    run_cases({
        {"kesto_v4_set_units_reported",
         R"({"axis":9,"units":"mm"})",
         Model::None,
         error("Not connected to KestoV4 device"),
         {}},
        {"kesto_v4_set_units_reported",
         R"({"axis":8,"units":"mm"})",
         Model::DravikV3,
         error("Not connected to KestoV4 device"),
         {}},
        {"kesto_v4_set_linear_multiplier",
         R"({"axis":9,"multiplier":7})",
         Model::KestoV4,
         error("Invalid axis index"),
         {}},
        {"kesto_v4_set_linear_multiplier",
         R"({"axis":9,"multiplier":7})",
         Model::None,
         error("Not connected to KestoV4 device"),
         {}},
        {"kesto_v4_set_serial_echo", "{}", Model::None, error(missing_key("kesto_v4_set_serial_echo", "mode")), {}},
        {"dravik_v3_set_units_reported",
         R"({"axis":3,"units":"inches"})",
         Model::None,
         error("Not connected to DravikV3 device"),
         {}},
        {"dravik_v3_set_linear_multiplier",
         R"({"axis":5,"multiplier":9})",
         Model::DravikV3,
         error("Invalid axis index"),
         {}},
        {"dravik_v3_set_linear_multiplier", R"({"axis":-5,"multiplier":9})", Model::None, bad_argument("axis"), {}},
        {"kesto_v3_set_rf_channel_selection",
         R"({"channel":99})",
         Model::None,
         error("Not connected to KestoV3 device"),
         {}},
        {"kesto_v3_set_delimiter_char",
         R"({"delimiter":200})",
         Model::KestoV4,
         error("Not connected to KestoV3 device"),
         {}},
        {"kesto_v3_set_transmitter_units_reported",
         R"({"axis":9,"units":"mm"})",
         Model::DravikV3,
         error("Not connected to KestoV3 device"),
         {}},
        {"kesto_v3_set_transmitter_units_reported",
         R"({"axis":9,"units":"MM"})",
         Model::None,
         bad_argument("units"),
         {}},
    });
}

// A valid call of each of the 35 commands.
const std::vector<std::pair<std::string, std::string>>& valid_calls() {
    // Built once on first use: 12 Dravik V3, 9 Kesto V3 and 14 Kesto V4 commands. The transmitter
    // calls use axis 0, a learned slot, so each one queues a line.
    static const std::vector<std::pair<std::string, std::string>> calls = {
        {"dravik_v3_device_default", "{}"},
        {"dravik_v3_set_serial_echo", R"({"mode":"enabled"})"},
        {"dravik_v3_set_serial_output_mode", R"({"mode":"position"})"},
        {"dravik_v3_set_serial_delimiter_char", R"({"mode":"tab"})"},
        {"dravik_v3_set_serial_record_marker", R"({"mode":"enabled"})"},
        {"dravik_v3_set_serial_terminator_char", R"({"mode":"crLf"})"},
        {"dravik_v3_set_units_reported", R"({"axis":0,"units":"mm"})"},
        {"dravik_v3_set_scale_direction", R"({"axis":0,"direction":"default"})"},
        {"dravik_v3_set_long_scale_mode", R"({"axis":0,"mode":"enabled"})"},
        {"dravik_v3_set_linear_multiplier", R"({"axis":0,"multiplier":1})"},
        {"dravik_v3_set_display_resolution", R"({"axis":0,"resolution":"dp0"})"},
        {"dravik_v3_set_encoder_sensitivity_mode", R"({"axis":0,"mode":"sense0"})"},
        {"kesto_v3_set_output_mode", R"({"mode":"position"})"},
        {"kesto_v3_set_delimiter_char", R"({"delimiter":44})"},
        {"kesto_v3_set_echo_mode", R"({"mode":"enabled"})"},
        {"kesto_v3_set_record_marker_mode", R"({"mode":"enabled"})"},
        {"kesto_v3_set_terminator_char", R"({"terminator":"crLf"})"},
        {"kesto_v3_set_rf_channel_selection", R"({"channel":3})"},
        {"kesto_v3_set_transmitter_units_reported", R"({"axis":0,"units":"mm"})"},
        {"kesto_v3_set_transmitter_scale_direction", R"({"axis":0,"direction":"default"})"},
        {"kesto_v3_set_transmitter_long_scale_usage", R"({"axis":0,"mode":"enabled"})"},
        {"kesto_v4_device_default", "{}"},
        {"kesto_v4_set_serial_echo", R"({"mode":"enabled"})"},
        {"kesto_v4_set_serial_output_mode", R"({"mode":"position"})"},
        {"kesto_v4_set_keyboard_output_mode", R"({"mode":"position"})"},
        {"kesto_v4_set_serial_delimiter_char", R"({"mode":"tab"})"},
        {"kesto_v4_set_serial_record_marker", R"({"mode":"enabled"})"},
        {"kesto_v4_set_serial_terminator_char", R"({"mode":"crLf"})"},
        {"kesto_v4_set_units_reported", R"({"axis":0,"units":"mm"})"},
        {"kesto_v4_set_scale_direction", R"({"axis":0,"direction":"default"})"},
        {"kesto_v4_set_long_scale_mode", R"({"axis":0,"mode":"enabled"})"},
        {"kesto_v4_set_output_ports", R"({"axis":0,"ports":"serialOnly"})"},
        {"kesto_v4_set_linear_multiplier", R"({"axis":0,"multiplier":1})"},
        {"kesto_v4_set_display_resolution", R"({"axis":0,"resolution":"dp0"})"},
        {"kesto_v4_set_keyboard_delimiter", R"({"axis":0,"delimiterIndex":0,"delimiter":"none"})"},
    };
    return calls;
}

// Every command refuses a device of another model, and no device, with its own model's text and
// leaves the connected device's queue as it was; with its own model it queues exactly one line
// (the Kesto V3 transmitter calls name a learned slot).
TEST(SettingsCommandChecksTest, EveryCommandNeedsItsOwnModel) {
    // The list must name all 35 commands, or the loop below would skip one.
    ASSERT_EQ(valid_calls().size(), 35u);
    // One Bench serves each connection state for the whole list, so queued() accumulates across
    // the calls.
    for (Model connected : {Model::None, Model::DravikV3, Model::KestoV3, Model::KestoV4}) {
        Bench bench(connected);
        // Running count of accepted calls. Each accepted call must raise the queue by exactly one
        // line, and each refusal must leave it unchanged.
        std::size_t own_calls = 0;
        for (const auto& [command, args] : valid_calls()) {
            SCOPED_TRACE(command + " with " + model_name(connected));
            const Model model = model_of_command(command);
            const auto reply = bench.call(command, args);
            if (model == connected) {
                ++own_calls;
                expect_answer(reply, null_answer(), command);
                EXPECT_EQ(bench.queued().size(), own_calls);
            } else {
                expect_answer(reply, error(not_connected_text(model)), command);
                EXPECT_EQ(bench.queued().size(), own_calls);
            }
        }
    }
}

// The range is checked on the value the line carries (five decimals): a value that rounds onto a
// bound is refused, with the value as given in the text.
TEST(LinearMultiplierCommandsTest, AcceptOnlyValuesSentStrictlyBetweenTheBounds) {
    // The refusal repeats the given value as a plain decimal: 1e6 becomes "1000000", 5.0 becomes
    // "5", -0.0 becomes "-0", and 1e-7 becomes "0.0000001".
    struct Row {
        std::string multiplier;  // as JSON
        std::optional<std::string> refusal;
        std::string sent;  // the value field of the line when accepted
    };
    // The bounds 0.1 and 5 are exclusive and are applied after rounding to five decimals. 4.999996
    // rounds to 5.00000 and is refused, while 4.999994 rounds to 4.99999 and is sent. Likewise
    // 0.100004 and 0.099996 round to 0.10000 and are refused, while 0.100006 rounds to 0.10001 and
    // is sent.
    const std::vector<Row> rows = {
        {"0.1", "Invalid multiplier: 0.1", ""},
        {"5", "Invalid multiplier: 5", ""},
        {"5.0", "Invalid multiplier: 5", ""},
        {"0.05", "Invalid multiplier: 0.05", ""},
        {"0", "Invalid multiplier: 0", ""},
        {"-0.0", "Invalid multiplier: -0", ""},
        {"-1.5", "Invalid multiplier: -1.5", ""},
        {"7", "Invalid multiplier: 7", ""},
        {"1e6", "Invalid multiplier: 1000000", ""},
        {"1e-7", "Invalid multiplier: 0.0000001", ""},
        {"1e23", "Invalid multiplier: 100000000000000000000000", ""},
        {"-2.5e-10", "Invalid multiplier: -0.00000000025", ""},
        // These would go out as 5.00000 or 0.10000, which the device refuses.
        {"4.999999", "Invalid multiplier: 4.999999", ""},
        {"4.999996", "Invalid multiplier: 4.999996", ""},
        {"5.000001", "Invalid multiplier: 5.000001", ""},
        {"0.1000001", "Invalid multiplier: 0.1000001", ""},
        {"0.100004", "Invalid multiplier: 0.100004", ""},
        {"0.099996", "Invalid multiplier: 0.099996", ""},
        {"0.10001", std::nullopt, "0.10001"},
        {"0.100006", std::nullopt, "0.10001"},
        {"4.99999", std::nullopt, "4.99999"},
        {"4.999994", std::nullopt, "4.99999"},
        {"0.25", std::nullopt, "0.25000"},
        {"1", std::nullopt, "1.00000"},
        {"3", std::nullopt, "3.00000"},
        {"1.234567", std::nullopt, "1.23457"},
    };
    // Both commands share the rows. Each has one Bench, and expected grows only on accepted rows,
    // so after every row the whole queue is compared. Axis 1 is sent as "LM 2".
    for (const auto& [command, model] : {std::pair{"kesto_v4_set_linear_multiplier", Model::KestoV4},
                                         std::pair{"dravik_v3_set_linear_multiplier", Model::DravikV3}}) {
        Bench bench(model);
        std::vector<std::string> expected;
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(command) + " " + row.multiplier);
            const auto reply = bench.call(command, R"({"axis":1,"multiplier":)" + row.multiplier + "}");
            if (row.refusal) {
                expect_answer(reply, error(*row.refusal), command);
            } else {
                expect_answer(reply, null_answer(), command);
                expected.push_back("LM 2 " + row.sent + "\n");
            }
            EXPECT_EQ(bench.queued(), expected);
        }
    }
}

// The settings document changes as soon as each accepted call returns, without any device
// confirmation. Two output_mode calls leave the later value. Calls naming empty slot 4 and refused
// calls leave it untouched.
TEST(KestoV3SettingsCommandsTest, RecordTheNewValueAtOnce) {
    Bench bench(Model::KestoV3);
    const auto before = bench.current_settings();
    ASSERT_EQ(before["type"], "kestoV3");

    ASSERT_TRUE(bench.call("kesto_v3_set_echo_mode", R"({"mode":"disabled"})").ok);
    ASSERT_TRUE(bench.call("kesto_v3_set_delimiter_char", R"({"delimiter":59})").ok);
    ASSERT_TRUE(bench.call("kesto_v3_set_rf_channel_selection", R"({"channel":13})").ok);
    ASSERT_TRUE(bench.call("kesto_v3_set_output_mode", R"({"mode":"positionTx"})").ok);
    ASSERT_TRUE(bench.call("kesto_v3_set_output_mode", R"({"mode":"positionUnitsTxSignal"})").ok);
    ASSERT_TRUE(bench.call("kesto_v3_set_transmitter_units_reported", R"({"axis":7,"units":"inches"})").ok);
    ASSERT_TRUE(bench.call("kesto_v3_set_transmitter_long_scale_usage", R"({"axis":2,"mode":"enabled"})").ok);
    // Empty slot: nothing is recorded.
    ASSERT_TRUE(bench.call("kesto_v3_set_transmitter_scale_direction", R"({"axis":4,"direction":"reversed"})").ok);
    // Refused: nothing is recorded either.
    EXPECT_FALSE(bench.call("kesto_v3_set_rf_channel_selection", R"({"channel":16})").ok);
    EXPECT_FALSE(bench.call("kesto_v3_set_delimiter_char", R"({"delimiter":200})").ok);

    auto expected = before;
    auto& settings = expected["settings"];
    settings["echoMode"] = "disabled";
    // The delimiter is recorded as the number 59 but sent as the character ";", as the queue check
    // below shows.
    settings["delimiterChar"] = 59;
    settings["rfChannelSelection"] = 13;
    settings["outputMode"] = "positionUnitsTxSignal";
    settings["transmitters"][7]["unitsReported"] = "inches";
    settings["transmitters"][2]["longScaleUsage"] = "enabled";
    EXPECT_EQ(bench.current_settings(), expected);
    // Checks that the expected document itself has slot 4 as null, so the equality above also
    // proves nothing was recorded for the empty slot.
    EXPECT_TRUE(expected["settings"]["transmitters"][4].is_null());

    // Seven lines in call order. The empty-slot call and the two refused calls queued nothing.
    EXPECT_EQ(bench.queued(),
              (std::vector<std::string>{kesto_v3("E 0"), kesto_v3("D ;"), kesto_v3("F 13"), kesto_v3("O 2"),
                                        kesto_v3("O 4"), kesto_v3("U 8 1"), kesto_v3("G 3 1")}));
}

// The Kesto V4 and Dravik V3 keep their settings until the device confirms.
TEST(SettingsCommandsTest, KestoV4AndDravikV3SettingsWaitForTheConfirmation) {
    // Each accepted call queues its one line, yet the settings read back unchanged. Without
    // polling, no confirmation can arrive.
    for (const auto& [model, command, args] :
         {std::tuple{Model::KestoV4, "kesto_v4_set_serial_echo", R"({"mode":"disabled"})"},
          std::tuple{Model::KestoV4, "kesto_v4_set_units_reported", R"({"axis":3,"units":"inches"})"},
          std::tuple{Model::DravikV3, "dravik_v3_set_serial_echo", R"({"mode":"disabled"})"},
          std::tuple{Model::DravikV3, "dravik_v3_set_linear_multiplier", R"({"axis":2,"multiplier":3.25})"}}) {
        SCOPED_TRACE(command);
        Bench bench(model);
        const auto before = bench.current_settings();
        expect_answer(bench.call(command, args), null_answer(), command);
        EXPECT_EQ(bench.current_settings(), before);
        EXPECT_EQ(bench.queued().size(), 1u);
    }
}

// Calls are not merged, and lines enter the queue in the order the calls were dispatched, also
// when they are all in flight at once.
TEST(SettingsCommandsTest, OverlappingCallsQueueInDispatchOrder) {
    // 24 unit calls (3 rounds of 8 axes) and 2 identical echo calls are all dispatched before any
    // reply is read. Units alternate on (axis + round) % 2, so round 1 axis 0 is inches and
    // expects "U 1 1\n". Both echo calls must queue, which shows identical calls are not merged.
    Bench bench(Model::KestoV4);
    std::vector<std::future<CommandReply>> replies;
    std::vector<std::string> expected;
    for (int round = 0; round < 3; ++round) {
        for (int axis = 0; axis < 8; ++axis) {
            const char* units = (axis + round) % 2 == 0 ? "mm" : "inches";
            replies.push_back(
                bench.host().call_async("kesto_v4_set_units_reported",
                                        R"({"axis":)" + std::to_string(axis) + R"(,"units":")" + units + R"("})"));
            expected.push_back("U " + std::to_string(axis + 1) + ((axis + round) % 2 == 0 ? " 0\n" : " 1\n"));
        }
    }
    replies.push_back(bench.host().call_async("kesto_v4_set_serial_echo", R"({"mode":"enabled"})"));
    replies.push_back(bench.host().call_async("kesto_v4_set_serial_echo", R"({"mode":"enabled"})"));
    expected.push_back("E 1\n");
    expected.push_back("E 1\n");
    // Every future must become ready within ANSWER_TIMEOUT before the queue is read, so all 26
    // calls have finished.
    for (auto& reply : replies) {
        ASSERT_EQ(reply.wait_for(CommandHost::ANSWER_TIMEOUT), std::future_status::ready);
        const auto answer = reply.get();
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.payload, "null");
    }
    EXPECT_EQ(bench.queued(), expected);
}

// Keeps every span the logger reports. The mutex guards the list because spans may be reported
// from other threads than the test's.
class RecordingSpans : public logging::SpanSink {
public:
    void on_new_span(const logging::SpanRecord& span) override {
        std::scoped_lock lock(mutex_);
        spans_.push_back(span);
    }
    // Returns copies of the spans with the given name, taken under the lock.
    std::vector<logging::SpanRecord> named(std::string_view name) {
        std::scoped_lock lock(mutex_);
        std::vector<logging::SpanRecord> out;
        for (const auto& span : spans_) {
            if (span.name == name) out.push_back(span);
        }
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<logging::SpanRecord> spans_;
};

// Each command opens one Info span, with its module as the target. Its fields hold the parsed
// arguments: axis and indexes as uint64, enum values in capitalised form ("mm" becomes "MM",
// "crLf" becomes "CrLf"), and delimiterIndex renamed delimiter_index. device_default has no fields
// even when given arguments. Calls refused for range or for no device still record their span.
TEST(SettingsCommandSpansTest, NameTargetAndFields) {
    using Fields = std::vector<logging::SpanField>;
    struct Row {
        Model model;
        std::string command;
        std::string args;
        std::string target;
        Fields fields;
    };
    const std::vector<Row> rows = {
        {Model::KestoV4, "kesto_v4_device_default", R"({"mode":"enabled"})", "app_lib::commands::kesto_v4", {}},
        {Model::KestoV4, "kesto_v4_set_units_reported", R"({"axis":3,"units":"mm"})", "app_lib::commands::kesto_v4",
         Fields{{"axis", std::uint64_t{3}}, {"units", std::string("MM")}}},
        {Model::KestoV4, "kesto_v4_set_keyboard_delimiter", R"({"axis":1,"delimiterIndex":2,"delimiter":"arrowUp"})",
         "app_lib::commands::kesto_v4",
         Fields{
             {"axis", std::uint64_t{1}}, {"delimiter_index", std::uint64_t{2}}, {"delimiter", std::string("ArrowUp")}}},
        {Model::KestoV4, "kesto_v4_set_serial_terminator_char", R"({"mode":"crLf"})", "app_lib::commands::kesto_v4",
         Fields{{"mode", std::string("CrLf")}}},
        // A refused call still runs inside its span.
        {Model::KestoV4, "kesto_v4_set_linear_multiplier", R"({"axis":0,"multiplier":5})",
         "app_lib::commands::kesto_v4", Fields{{"axis", std::uint64_t{0}}, {"multiplier", 5.0}}},
        {Model::None, "dravik_v3_set_linear_multiplier", R"({"axis":2,"multiplier":1.5})",
         "app_lib::commands::dravik_v3", Fields{{"axis", std::uint64_t{2}}, {"multiplier", 1.5}}},
        {Model::None, "dravik_v3_set_display_resolution", R"({"axis":0,"resolution":"dp0"})",
         "app_lib::commands::dravik_v3", Fields{{"axis", std::uint64_t{0}}, {"resolution", std::string("Dp0")}}},
        {Model::KestoV3, "kesto_v3_set_delimiter_char", R"({"delimiter":44})", "app_lib::commands::kesto_v3",
         Fields{{"delimiter", std::uint64_t{44}}}},
        {Model::KestoV3, "kesto_v3_set_output_mode", R"({"mode":"positionUnitsTxSignal"})",
         "app_lib::commands::kesto_v3", Fields{{"mode", std::string("PositionUnitsTxSignal")}}},
        {Model::KestoV3, "kesto_v3_set_transmitter_units_reported", R"({"axis":2,"units":"droDefined"})",
         "app_lib::commands::kesto_v3", Fields{{"axis", std::uint64_t{2}}, {"units", std::string("DroDefined")}}},
    };
    // The default filter is set before the sink is added. The sink stays registered for the whole
    // test, and each command appears in only one row, so named() must find exactly one span per
    // row.
    logging::set_filter(logging::LogFilter());
    auto sink = std::make_shared<RecordingSpans>();
    logging::add_span_sink(sink);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        Bench bench(row.model);
        bench.call(row.command, row.args);
        const auto spans = sink->named(row.command);
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0].level, logging::Level::Info);
        EXPECT_EQ(spans[0].target, row.target);
        EXPECT_EQ(spans[0].fields, row.fields);
    }
    // An argument error opens no span.
    {
        Bench bench(Model::KestoV3);
        // "on" fails argument reading, which happens before the span opens.
        bench.call("kesto_v3_set_echo_mode", R"({"mode":"on"})");
        EXPECT_TRUE(sink->named("kesto_v3_set_echo_mode").empty());
    }
    // Nor does a filter that turns the commands' information level off; the call is the same.
    {
        // The Kesto V3 commands' target is raised to warn while everything else stays at info. The
        // call below must still succeed and queue "M 1", yet record no span.
        auto filter = logging::LogFilter::parse("info,app_lib::commands::kesto_v3=warn");
        ASSERT_TRUE(filter.has_value());
        logging::set_filter(*filter);
        Bench bench(Model::KestoV3);
        expect_answer(bench.call("kesto_v3_set_record_marker_mode", R"({"mode":"enabled"})"), null_answer(),
                      "kesto_v3_set_record_marker_mode");
        EXPECT_EQ(bench.queued(), std::vector<std::string>{kesto_v3("M 1")});
        EXPECT_TRUE(sink->named("kesto_v3_set_record_marker_mode").empty());
        // The default filter is restored so that later tests log as usual.
        logging::set_filter(logging::LogFilter());
    }
    logging::remove_span_sink(sink);
}

// The whole road on a pseudo-terminal: the command queues the line, the polling task writes it
// to the simulated device, and the device's confirmation comes back as the event.
TEST(SettingsCommandsTest, ChangeReachesTheSimulatedDeviceAndIsConfirmed) {
    struct Row {
        std::string type;
        std::string command;
        std::string args;
        std::string line_sent;
        // line_sent has no terminator, and confirmation is matched as a quoted JSON string in an
        // event payload.
        std::string confirmation;  // the message type of the event
    };
    const std::vector<Row> rows = {
        {"kestoV4", "kesto_v4_set_output_ports", R"({"axis":6,"ports":"keyboardOnly"})", "OP 7 2", "outputPortsSet"},
        {"kestoV3", "kesto_v3_set_rf_channel_selection", R"({"channel":0})", "F  0", "rfChannelSet"},
        {"dravikV3", "dravik_v3_set_encoder_sensitivity_mode", R"({"axis":2,"mode":"sense2"})", "ES 3 2",
         "encoderSensitivityModeSet"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        std::unique_ptr<testing_::PtyHarness> device;
        // Picks the simulator by the type string. Each row names one of the three types, so device
        // is set before it is used.
        if (row.type == "kestoV4") device = std::make_unique<testing_::KestoV4Simulator>();
        if (row.type == "kestoV3") device = std::make_unique<testing_::KestoV3Simulator>();
        if (row.type == "dravikV3") {
            auto dravik = std::make_unique<testing_::DravikV3Simulator>();
            dravik->multiplexer().set_axis_status(0b111);
            device = std::move(dravik);
        }
        ASSERT_TRUE(device->valid()) << device->error();
        // Unlike Bench, this host runs with its default options. The test relies on its polling
        // task to write the queued line and deliver the confirmation event.
        CommandHost host;
        // The connect arguments name the pseudo-terminal's slave path as the port, with an empty
        // fwVersion.
        const std::string port = R"({"port":{"type":")" + row.type + R"(","comPort":")" + device->slave_path() +
                                 R"(","baudRate":"b9600","fwVersion":""}})";
        const auto connected = host.call("connect_device", port);
        ASSERT_TRUE(connected.ok) << connected.payload;

        expect_answer(host.call(row.command, row.args), null_answer(), row.command);
        // Quoting the type makes it match only a whole JSON string, not part of a longer name.
        const std::string wanted = "\"" + row.confirmation + "\"";
        EXPECT_TRUE(host.wait_for([&](const std::vector<app_test::Event>& events) {
            return std::any_of(events.begin(), events.end(),
                               [&](const app_test::Event& e) { return e.payload.find(wanted) != std::string::npos; });
        }));
        // A CR device sees the LF-ended reading requests of the connect in front of the line.
        const auto received = device->received_lines();
        // A line counts if it equals the sent line or ends with it after an LF. Exactly one match
        // shows the command's line reached the device once.
        const auto sent = std::count_if(received.begin(), received.end(), [&](const std::string& line) {
            return line == row.line_sent || line.ends_with("\n" + row.line_sent);
        });
        EXPECT_EQ(sent, 1) << "sent once, byte for byte";
    }
}

}  // namespace
