/*
 * Runs simulated serial devices for the test host and steers them from JSON control lines.
 * `SimulatedDevice` holds one simulator of three models in a variant; each simulator is reached as
 * its `PtyHarness` for pseudo-terminal actions, and through its receiver or multiplexer for model
 * behaviour. `start` checks the spec, builds the simulator and port listing, then replays start
 * knobs through `control`. `control` handles actions common to every model and hands the rest to
 * `apply_model_knob`, which uses `if constexpr` to add model-only actions. `SimulatorBench` owns
 * the devices under a mutex, lists the plugged-in ones as ports and routes each `"sim"` line to a
 * device by name.
 */
#include "host/simulated_device.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>

namespace app_test::host {

namespace {

using nlohmann::json;
using qorv_hardware::devices::PortInfo;
using qorv_hardware::devices::PortKind;
using qorv_hardware::devices::SerialBaudRate;
using qorv_hardware::testing::DravikV3Simulator;
using qorv_hardware::testing::KestoV3Receiver;
using qorv_hardware::testing::KestoV3Simulator;
using qorv_hardware::testing::KestoV4Simulator;
using qorv_hardware::testing::LineEnd;

// Every failure carries a text that is passed unchanged back to the caller of `handle`.
template <class T>
using Result = std::expected<T, std::string>;

// Only an unsigned JSON integer equal to a listed rate is accepted. `9600.0`, `"9600"` and `-9600`
// all fail, because they are not unsigned integers.
Result<SerialBaudRate> baud_rate_of(const json& value) {
    static constexpr std::array<std::pair<std::uint32_t, SerialBaudRate>, 7> rates{{
        {1200, SerialBaudRate::B1200},
        {2400, SerialBaudRate::B2400},
        {9600, SerialBaudRate::B9600},
        {19200, SerialBaudRate::B19200},
        {38400, SerialBaudRate::B38400},
        {57600, SerialBaudRate::B57600},
        {115200, SerialBaudRate::B115200},
    }};
    // The loop runs only for unsigned integers, so `get<std::uint64_t>` never sees a signed or
    // floating value.
    if (value.is_number_unsigned()) {
        for (const auto& [number, rate] : rates) {
            if (value.get<std::uint64_t>() == number) return rate;
        }
    }
    return std::unexpected("no such baud rate: " + value.dump());
}

// Compares the JSON value to each literal, so a non-string such as `1` or `null` falls through to
// the error. The error dumps it, e.g. `not null`.
Result<LineEnd> line_end_of(const json& value) {
    if (value == "lf") return LineEnd::Lf;
    if (value == "cr") return LineEnd::Cr;
    if (value == "crlf") return LineEnd::CrLf;
    return std::unexpected("replyEnd is lf, cr or crlf, not " + value.dump());
}

Result<KestoV3Receiver::Transmitter> transmitter_of(const json& value) {
    if (value == "encoder") return KestoV3Receiver::Transmitter::EncoderTransmitter;
    if (value == "spc") return KestoV3Receiver::Transmitter::SPCTransmitter;
    if (value == "none") return KestoV3Receiver::Transmitter::None;
    return std::unexpected("a transmitter kind is encoder, spc or none, not " + value.dump());
}

// A missing key, a negative or fractional number and a value above `max` all give the same
// message. For example, 8 with `max` 7 yields "from 0 to 7".
Result<std::uint64_t> whole(const json& line, const char* key, std::uint64_t max) {
    const auto it = line.find(key);
    if (it == line.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() > max) {
        return std::unexpected(std::string("\"") + key + "\" must be a whole number from 0 to " + std::to_string(max));
    }
    return it->get<std::uint64_t>();
}

// Integers and floats are both accepted and read as `double`. A non-finite value is still
// rejected.
Result<double> number(const json& line, const char* key) {
    const auto it = line.find(key);
    if (it == line.end() || !it->is_number() || !std::isfinite(it->get<double>())) {
        return std::unexpected(std::string("\"") + key + "\" must be a number");
    }
    return it->get<double>();
}

Result<std::string> text(const json& line, const char* key) {
    const auto it = line.find(key);
    if (it == line.end() || !it->is_string()) {
        return std::unexpected(std::string("\"") + key + "\" must be a text");
    }
    return it->get<std::string>();
}

// Unlike the other readers, a missing or non-boolean value never fails and quietly yields
// `fallback`.
bool flag(const json& line, const char* key, bool fallback) {
    const auto it = line.find(key);
    return it != line.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

Result<std::string> hex_bytes(std::string_view hex) {
    // Rejecting an odd length first keeps `hex[i + 1]` inside the string in the loop below.
    if (hex.size() % 2 != 0) return std::unexpected(std::string("\"hex\" needs two digits a byte"));
    // Accepts upper- and lower-case digits, so `"0aFF"` becomes the two bytes 0x0A and 0xFF.
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::unexpected(std::string("\"hex\" holds a non-hex digit"));
        // The high digit weighs 16. For example, `'F'` and `'F'` give 15*16+15 = 255, stored as
        // one `char`.
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// The model's behaviour object: the receiver or multiplexer behind the pty.
auto& behaviour(KestoV4Simulator& sim) { return sim.receiver(); }
// These overloads let the generic code below reach each model's behaviour object under one name,
// resolved per simulator type at compile time.
auto& behaviour(DravikV3Simulator& sim) { return sim.multiplexer(); }
auto& behaviour(KestoV3Simulator& sim) { return sim.receiver(); }

// Kesto V4 and Dravik V3 keep a serial echo setting; the Kesto V3 an echo mode.
template <class Sim>
void set_echo(Sim& sim, bool on) {
    // Reads, edits and writes back the whole settings struct, so all other settings keep their
    // current values.
    auto& device = behaviour(sim);
    auto settings = device.settings();
    // `if constexpr` is needed because the field has a different name per model. The branch for
    // the other model is never compiled for this type.
    if constexpr (std::is_same_v<Sim, KestoV3Simulator>) {
        settings.echo_mode = on ? decltype(settings.echo_mode)::Enabled : decltype(settings.echo_mode)::Disabled;
    } else {
        settings.serial_echo = on ? decltype(settings.serial_echo)::Enabled : decltype(settings.serial_echo)::Disabled;
    }
    device.set_settings(settings);
}

// Sets the status the device reports to "stat"; null: it never answers.
template <class Sim>
Result<void> set_axis_status(Sim& sim, const json& status) {
    // Kesto V4: three status bytes, each 0–255; null clears the status.
    if constexpr (std::is_same_v<Sim, KestoV4Simulator>) {
        if (status.is_null()) {
            sim.receiver().set_axis_status(std::nullopt);
            return {};
        }
        auto ok = whole(status, "ok", 255);
        auto low = whole(status, "lowBattery", 255);
        auto connected = whole(status, "connected", 255);
        // Any missing or out-of-range byte gives one combined message naming all three keys.
        if (!ok || !low || !connected)
            return std::unexpected(std::string("a Kesto V4 status has ok, lowBattery, connected"));
        sim.receiver().set_axis_status(qorv_hardware::devices::kesto_v4::KestoV4AxisStatus{
            static_cast<std::uint8_t>(*ok), static_cast<std::uint8_t>(*low), static_cast<std::uint8_t>(*connected)});
        return {};
    } else if constexpr (std::is_same_v<Sim, DravikV3Simulator>) {
        if (status.is_null()) {
            sim.multiplexer().set_axis_status(std::nullopt);
            return {};
        }
        // Dravik V3 takes a single connected value from 0 to 7, and its own range error is passed
        // on.
        auto connected = whole(status, "connected", 7);
        if (!connected) return std::unexpected(connected.error());
        sim.multiplexer().set_axis_status(static_cast<std::uint8_t>(*connected));
        return {};
    } else {
        (void)sim;
        (void)status;
        // The Kesto V3 case always fails, whatever the status.
        return std::unexpected(std::string("a Kesto V3 reports no axis status"));
    }
}

// Only the given options override the simulator's defaults; the baud rate is always set.
template <class Sim>
std::unique_ptr<Sim> make_simulator(SerialBaudRate rate, std::optional<LineEnd> end, std::optional<std::string> fw) {
    typename Sim::Options options;
    options.baud_rate = rate;
    if (end) options.reply_end = *end;
    if (fw) options.firmware_version = *fw;
    return std::make_unique<Sim>(std::move(options));
}

}  // namespace

// Checks the optional baud, reply end and firmware first, so a bad value fails before any
// simulator is built. Without `"baud"` the device runs at 9600.
std::expected<std::unique_ptr<SimulatedDevice>, std::string> SimulatedDevice::start(std::string name,
                                                                                    const json& spec) {
    SerialBaudRate rate = SerialBaudRate::B9600;
    if (spec.contains("baud")) {
        auto parsed = baud_rate_of(spec["baud"]);
        if (!parsed) return std::unexpected(parsed.error());
        rate = *parsed;
    }
    std::optional<LineEnd> end;
    if (spec.contains("replyEnd")) {
        auto parsed = line_end_of(spec["replyEnd"]);
        if (!parsed) return std::unexpected(parsed.error());
        end = *parsed;
    }
    std::optional<std::string> firmware;
    if (spec.contains("firmware")) {
        auto parsed = text(spec, "firmware");
        if (!parsed) return std::unexpected(parsed.error());
        firmware = *parsed;
    }

    Simulator simulator;
    // A missing model reads as null and is reported as `not null`.
    const json model = spec.value("model", json());
    if (model == "kestoV4") {
        simulator = make_simulator<KestoV4Simulator>(rate, end, firmware);
    } else if (model == "dravikV3") {
        simulator = make_simulator<DravikV3Simulator>(rate, end, firmware);
    } else if (model == "kestoV3") {
        simulator = make_simulator<KestoV3Simulator>(rate, end, firmware);
    } else {
        return std::unexpected("\"model\" is kestoV4, dravikV3 or kestoV3, not " + model.dump());
    }

    // Without `"usb"` the port is listed as another kind with zero ids. The constructor fills in
    // the name.
    PortInfo listing{"", PortKind::Other, 0, 0};
    if (const auto usb = spec.find("usb"); usb != spec.end()) {
        // Capping both ids at 0xFFFF keeps the `uint16_t` casts below from truncating.
        auto vendor = whole(*usb, "vendor", 0xFFFF);
        auto product = whole(*usb, "product", 0xFFFF);
        if (!vendor || !product) return std::unexpected(std::string("\"usb\" has vendor and product ids"));
        listing =
            PortInfo{"", PortKind::Usb, static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product)};
    }

    std::unique_ptr<SimulatedDevice> device(new SimulatedDevice(std::move(name), std::move(simulator), listing));
    // On failure the new device is dropped here, together with its simulator.
    if (!device->harness().valid()) return std::unexpected("no pseudo-terminal: " + device->harness().error());

    // Knobs that only shape the device before the program sees it.
    // Each start knob is the control line of the same name, its value under the key shown.
    static constexpr std::array<std::pair<const char*, const char*>, 7> knobs{{
        {"echo", "on"},
        {"gluedEcho", "on"},
        {"silent", "on"},
        {"setup", "lines"},
        {"axisStatus", "status"},
        {"readings", "entries"},
        {"transmitters", "entries"},
    }};
    // Knobs run in this array's order. Each spec value is wrapped under its key, so `"echo":
    // false` becomes `control("echo", {"on": false})`. The first failing knob ends `start` with
    // that knob's error.
    for (const auto& [knob, key] : knobs) {
        if (!spec.contains(knob)) continue;
        // The time only matters to the `"received"` action, which is not a knob.
        if (auto applied = device->control(knob, json{{key, spec[knob]}}, Clock::now()); !applied) {
            return std::unexpected(applied.error());
        }
    }
    return device;
}

SimulatedDevice::SimulatedDevice(std::string name, Simulator simulator, PortInfo listing)
    : name_(std::move(name)), simulator_(std::move(simulator)), listing_(std::move(listing)) {
    // The listed port name is the pseudo-terminal's slave path, so the path the program opens is
    // the one `list_ports` reports.
    listing_.name = harness().slave_path();
}

SimulatedDevice::~SimulatedDevice() = default;

qorv_hardware::testing::PtyHarness& SimulatedDevice::harness() {
    // Every variant alternative points to a simulator that binds to `PtyHarness&`, so
    // pseudo-terminal actions need no per-model code.
    return std::visit([](auto& sim) -> qorv_hardware::testing::PtyHarness& { return *sim; }, simulator_);
}

const qorv_hardware::testing::PtyHarness& SimulatedDevice::harness() const {
    return std::visit([](const auto& sim) -> const qorv_hardware::testing::PtyHarness& { return *sim; }, simulator_);
}

const std::string& SimulatedDevice::port_name() const { return listing_.name; }

// Reads the flag under the device's mutex because `unplug` can set it while the bench is listing
// ports.
bool SimulatedDevice::plugged_in() const {
    const std::lock_guard lock(mutex_);
    return !unplugged_;
}

PortInfo SimulatedDevice::port_info() const { return listing_; }

// Actions common to every model come first; any other action name is tried against the model's own
// controls.
std::expected<json, std::string> SimulatedDevice::control(std::string_view action, const json& line,
                                                          Clock::time_point epoch) {
    auto& pty = harness();
    if (action == "received") {
        json lines = json::array();
        for (const auto& received : pty.received_log()) {
            // Times are fractional milliseconds since the given epoch, which for the bench is the
            // time the host started.
            const std::chrono::duration<double, std::milli> at = received.at - epoch;
            lines.push_back({{"line", received.text}, {"atMs", at.count()}});
        }
        return lines;
    }
    if (action == "line") {
        auto sent = text(line, "text");
        if (!sent) return std::unexpected(sent.error());
        return json{{"sent", pty.send(*sent)}};
    }
    if (action == "bytes") {
        // When both `"hex"` and `"text"` are given, `"hex"` wins and is decoded from its text form
        // into raw bytes.
        Result<std::string> bytes = text(line, line.contains("hex") ? "hex" : "text");
        if (bytes && line.contains("hex")) bytes = hex_bytes(*bytes);
        if (!bytes) return std::unexpected(bytes.error());
        return json{{"sent", pty.send_raw(*bytes)}};
    }
    if (action == "silent") {
        // The flag defaults to true, so a bare `{"sim":"silent",...}` line switches silence on.
        pty.set_silent(flag(line, "on", true));
        return json(nullptr);
    }
    if (action == "confirm") {
        // `"confirm"` is the inverse of muting: `on: true` lets replies through and `on: false`
        // mutes them.
        pty.set_replies_muted(!flag(line, "on", true));
        return json(nullptr);
    }
    if (action == "replyEnd") {
        auto end = line_end_of(line.value("end", json()));
        if (!end) return std::unexpected(end.error());
        pty.set_reply_end(*end);
        return json(nullptr);
    }
    if (action == "replyDelay") {
        // The reply delay is limited to 0–60000 ms.
        auto ms = whole(line, "ms", 60'000);
        if (!ms) return std::unexpected(ms.error());
        pty.set_reply_delay(std::chrono::milliseconds(*ms));
        return json(nullptr);
    }
    if (action == "unplug") {
        {
            // The flag is set before the pty is unplugged, so from that point on `list_ports`
            // omits this device.
            const std::lock_guard lock(mutex_);
            unplugged_ = true;
        }
        pty.unplug();
        return json(nullptr);
    }
    return apply_model_knob(action, line);
}

// The lambda is instantiated once per simulator type. Actions valid for every model come first,
// then the `if constexpr` blocks add model-only ones. Any name not matched ends in the error at
// the bottom.
std::expected<json, std::string> SimulatedDevice::apply_model_knob(std::string_view action, const json& line) {
    return std::visit(
        [&](auto& sim) -> std::expected<json, std::string> {
            using Sim = std::decay_t<decltype(*sim)>;
            auto& device = behaviour(*sim);
            if (action == "reading" || action == "setReading") {
                // Both values are parsed before either is checked, and an axis error is reported
                // ahead of a value error. Axes run from 0 to 7.
                auto axis = whole(line, "axis", 7);
                auto value = number(line, "value");
                if (!axis) return std::unexpected(axis.error());
                if (!value) return std::unexpected(value.error());
                // `"setReading"` only stores the value for later answers, while `"reading"` also
                // sends it to the program now.
                if (action == "setReading") {
                    device.set_reading(*axis, *value);
                    return json(nullptr);
                }
                return json{{"sent", sim->send_reading(*axis, *value)}};
            }
            if (action == "stream") {
                auto axis = whole(line, "axis", 7);
                // One stream sends at most 100000 readings.
                auto count = whole(line, "count", 100'000);
                if (!axis) return std::unexpected(axis.error());
                if (!count) return std::unexpected(count.error());
                return json{{"sent", sim->stream_readings(*axis, *count)}};
            }
            if (action == "axisStatus" || action == "status") {
                // The status may sit under `"status"`, as the start knob passes it, or be the
                // line's own keys, e.g. `{"sim":"status","name":"sim1","connected":5}`. Extra keys
                // are ignored. `"status": null` clears it.
                const json status = line.contains("status") ? line["status"] : line;
                if (auto set = set_axis_status(*sim, status); !set) return std::unexpected(set.error());
                if (action == "axisStatus") return json(nullptr);
                // Sends the device's own answer to a status request, unasked.
                if constexpr (!std::is_same_v<Sim, KestoV3Simulator>) {
                    bool sent = true;
                    // Feeds `"stat"` to the device as if the program had asked, then sends each
                    // reply. Because `sent` is on the right of `&&`, every reply is still sent
                    // after one fails, and the result is true only if all sends succeeded.
                    for (const std::string& reply : device.on_line("stat").replies) sent = sim->send(reply) && sent;
                    return json{{"sent", sent}};
                }
                return json(nullptr);
            }
            if (action == "setup") {
                // Setup lines are fed to the device as if received, and its replies are dropped. A
                // non-string entry stops the loop, but the lines before it are already applied.
                const json lines = line.value("lines", json());
                if (!lines.is_array()) return std::unexpected(std::string("\"setup\" is a list of lines"));
                for (const json& setup_line : lines) {
                    if (!setup_line.is_string()) return std::unexpected(std::string("\"setup\" is a list of lines"));
                    (void)device.on_line(setup_line.get<std::string>());
                }
                return json(nullptr);
            }
            if (action == "readings") {
                const json entries = line.value("entries", json());
                if (!entries.is_object()) return std::unexpected(std::string("\"readings\" maps axes to values"));
                for (const auto& [axis, value] : entries.items()) {
                    // Object keys are strings, so `"3"` is parsed to the number 3 and then
                    // range-checked 0–7. A non-numeric key parses to a discarded value and fails
                    // the unsigned check.
                    auto parsed = whole(json{{"axis", json::parse(axis, nullptr, false)}}, "axis", 7);
                    if (!parsed || !value.is_number())
                        return std::unexpected(std::string("\"readings\" maps axes to values"));
                    device.set_reading(*parsed, value.template get<double>());
                }
                return json(nullptr);
            }
            if (action == "echo") {
                set_echo(*sim, flag(line, "on", true));
                return json(nullptr);
            }
            if (action == "override" || action == "clearOverride") {
                auto word = text(line, "word");
                if (!word) return std::unexpected(word.error());
                if (action == "clearOverride") {
                    device.clear_override(*word);
                    return json(nullptr);
                }
                std::vector<std::string> replies;
                // Without `"replies"` the word is overridden with an empty list.
                for (const json& reply : line.value("replies", json::array())) {
                    if (!reply.is_string()) return std::unexpected(std::string("\"replies\" is a list of lines"));
                    replies.push_back(reply.get<std::string>());
                }
                device.override_reply(*word, std::move(replies));
                return json(nullptr);
            }
            // `"gluedEcho"` exists only for Dravik V3; on other models it falls through to the
            // error.
            if constexpr (std::is_same_v<Sim, DravikV3Simulator>) {
                if (action == "gluedEcho") {
                    device.set_glued_echo(flag(line, "on", true));
                    return json(nullptr);
                }
            }
            if constexpr (std::is_same_v<Sim, KestoV3Simulator>) {
                if (action == "transmitters" || action == "learned") {
                    // `"learned"` treats the line itself as one entry and reports it to the
                    // program. `"transmitters"` takes a list under `"entries"` and only stores it
                    // in the receiver. Slots run from 0 to 7.
                    const json entries = action == "learned" ? json::array({line}) : line.value("entries", json());
                    if (!entries.is_array()) return std::unexpected(std::string("\"transmitters\" is a list"));
                    bool sent = true;
                    for (const json& entry : entries) {
                        auto slot = whole(entry, "slot", 7);
                        auto kind = transmitter_of(entry.value("kind", json()));
                        if (!slot) return std::unexpected(slot.error());
                        if (!kind) return std::unexpected(kind.error());
                        if (action == "learned") {
                            sent = sim->report_learned(*slot, *kind) && sent;
                        } else {
                            device.learn(*slot, *kind);
                        }
                    }
                    // Entries before a failing one stay applied, since the loop returns at the
                    // first error.
                    return action == "learned" ? json{{"sent", sent}} : json(nullptr);
                }
            }
            return std::unexpected("no such control for this device: " + std::string(action));
        },
        simulator_);
}

// Never fails. It lists only plugged-in devices, in the order they were started.
std::expected<std::vector<PortInfo>, qorv_hardware::devices::SerialError> SimulatorBench::list_ports() {
    const std::lock_guard lock(mutex_);
    std::vector<PortInfo> ports;
    for (const auto& device : devices_) {
        if (device->plugged_in()) ports.push_back(device->port_info());
    }
    return ports;
}

std::expected<json, std::string> SimulatorBench::handle(const json& line) {
    const json action = line.value("sim", json());
    if (!action.is_string()) return std::unexpected(std::string("\"sim\" names the action"));
    if (action == "start") {
        const std::lock_guard lock(mutex_);
        // The default name counts the running devices, e.g. `"sim3"` when two are running. It can
        // clash with an explicit name, which the loop below rejects.
        std::string name = line.value("name", json()).is_string() ? line["name"].get<std::string>()
                                                                  : "sim" + std::to_string(devices_.size() + 1);
        for (const auto& device : devices_) {
            if (device->name() == name) return std::unexpected("a device named " + name + " is running already");
        }
        // Starting under the lock keeps two concurrent starts from taking the same name.
        auto started = SimulatedDevice::start(name, line);
        if (!started) return std::unexpected(started.error());
        devices_.push_back(std::move(*started));
        return json{{"name", name}, {"port", devices_.back()->port_name()}};
    }
    const json name = line.value("name", json());
    SimulatedDevice* target = nullptr;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& device : devices_) {
            if (name == device->name()) target = device.get();
        }
    }
    // A missing or non-string name is dumped as JSON in the error, e.g. `null`.
    if (target == nullptr) return std::unexpected("no device named " + name.dump());
    // Devices stay until clear(); a long control (a stream of readings) holds no scan up.
    return target->control(action.get<std::string>(), line, epoch_);
}

// The devices are swapped out under the lock and destroyed after it is released, so their
// destructors run without holding the bench mutex. Any listing after the swap sees no ports.
void SimulatorBench::clear() {
    std::vector<std::unique_ptr<SimulatedDevice>> devices;
    {
        const std::lock_guard lock(mutex_);
        devices.swap(devices_);
    }
    devices.clear();
}

}  // namespace app_test::host
