// Each model's device object through the real termios port, polled as the app polls it, while its
// simulated device streams numbered readings at 50 a second and the settings that decide how the
// readings end (and, on the Kesto V3, how they are split) change every 1.5 s through the object's
// setters. The simulated device takes each change when the setter's line reaches it, confirms it,
// and lays out every reading after that under the new setting, as the real one does. Every
// reading it sent must come out as exactly one reading of its axis and number, each confirmation
// as its message, and nothing else. The readings lost around each change are printed; nothing is
// asserted on time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pthread.h>
#include <sched.h>

#include "json/record.hpp"
#include "json/writer.hpp"
#include "models/dravik_v3/device.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/kesto_v4/device.hpp"
#include "testing/dravik_v3_simulator.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"
#include "typed_rows.hpp"

namespace qorv_hardware::testing {
namespace {

using devices::SerialBaudRate;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds READING_PERIOD{20};  // 50 readings a second
constexpr std::chrono::milliseconds CHANGE_INTERVAL{1500};
constexpr std::chrono::milliseconds APP_POLL_PAUSE{50};  // the app's pause when no line waits
// Reading n carries n millimetres, written with three decimals.
constexpr double METRES_PER_READING = 0.001;

std::string json_of(const auto& message) {
    return json::written([&](json::Writer& w) { json::write_value(w, message); });
}

// A model's simulated device streaming readings of one axis, numbered 1, 2, ... by their value,
// one write() each, on a thread of raised priority. While it streams, the line that changes a
// setting is taken, confirmed and followed by the readings in their new layout, with no reading
// in between: the change and its confirmation go out under the same lock as each reading. It
// notes which reading was the first sent after each change of the readings' layout.
template <class Simulator>
class StreamingDevice : public Simulator {
public:
    struct Change {
        std::string line;
        std::uint64_t first_after;  // the number of the first reading sent after it
    };

    StreamingDevice(typename Simulator::Options options, std::size_t axis)
        : Simulator(std::move(options)), axis_(axis) {}
    ~StreamingDevice() override {
        stop_stream();
        this->stop();  // before this class goes, so the harness's thread never calls into it half destroyed
    }
    StreamingDevice(const StreamingDevice&) = delete;
    StreamingDevice& operator=(const StreamingDevice&) = delete;

    void start_stream() {
        {
            const std::lock_guard lock(order_);
            streaming_ = true;
        }
        streamer_ = std::thread([this] { stream(); });
        sched_param param{};
        param.sched_priority = 1;
        (void)::pthread_setschedparam(streamer_.native_handle(), SCHED_FIFO, &param);  // where allowed
    }

    void stop_stream() {
        {
            const std::lock_guard lock(order_);
            streaming_ = false;
        }
        wake_.notify_all();
        if (streamer_.joinable()) streamer_.join();
    }

    [[nodiscard]] std::uint64_t readings_sent() const {
        const std::lock_guard lock(order_);
        return sent_;
    }
    [[nodiscard]] std::vector<Change> changes() const {
        const std::lock_guard lock(order_);
        return changes_;
    }

protected:
    std::vector<std::string> on_line(std::string_view line) override {
        const std::lock_guard lock(order_);
        const std::string before = this->behaviour().reading_bytes(axis_, 0.0);
        std::vector<std::string> replies = Simulator::on_line(line);
        if (this->behaviour().reading_bytes(axis_, 0.0) != before) changes_.push_back({std::string(line), sent_ + 1});
        // Not streaming: the harness sends the replies, with its delays.
        if (!streaming_) return replies;
        for (const std::string& reply : replies) (void)this->send(reply);
        return {};
    }

private:
    void stream() {
        auto due = Clock::now();
        std::unique_lock lock(order_);
        while (streaming_) {
            ++sent_;
            if (!this->send_reading(axis_, static_cast<double>(sent_))) {
                ADD_FAILURE() << "reading " << sent_ << " could not be written";
                return;
            }
            // Late after a stop of the process, it catches up as the device's bytes would have
            // come meanwhile.
            due += READING_PERIOD;
            wake_.wait_until(lock, due, [this] { return !streaming_; });
        }
    }

    const std::size_t axis_;
    mutable std::mutex order_;  // each reading; each line taken with its replies; the counts
    std::condition_variable wake_;
    bool streaming_ = false;
    std::uint64_t sent_ = 0;
    std::vector<Change> changes_;
    std::thread streamer_;
};

// One change: what it is, the setter that makes it and the confirmation the poll must give.
template <class Device>
struct SettingChange {
    std::string name;
    std::function<void(Device&)> set;
    typename Device::Message confirmation;
};

// A model's row: its device and simulator at one rate, the streamed axis, the simulator's settings
// before connect (position and axis number, comma, CR LF), the changes in order, and which
// messages are status updates (the Kesto V4 and Dravik V3 ask their status on idle polls).
template <class Row>
struct RowOf;

struct KestoV4Row {
    using Device = devices::kesto_v4::KestoV4Device;
    using Simulator = KestoV4Simulator;
    using Message = Device::Message;
    static constexpr SerialBaudRate RATE = SerialBaudRate::B38400;
    static constexpr std::size_t AXIS = 2;
    static Simulator::Options options() { return {RATE, LineEnd::CrLf, "4.7.1"}; }
    static void before_connect(Simulator& sim) {
        auto settings = KestoV4Receiver::factory_settings();
        settings.serial_output_mode = devices::kesto_v4::KestoV4SerialOutputMode::PositionTx;
        sim.receiver().set_settings(settings);
    }
    static std::vector<SettingChange<Device>> changes() {
        using devices::kesto_v4::KestoV4SerialTerminatorMode;
        const auto terminator = [](std::string name, KestoV4SerialTerminatorMode mode) {
            return SettingChange<Device>{std::move(name), [mode](Device& d) { d.set_serial_terminator_char(mode); },
                                         Message{Message::SerialTerminatorModeSet{mode}}};
        };
        return {
            terminator("terminator ;", KestoV4SerialTerminatorMode::Semicolon),
            terminator("terminator *", KestoV4SerialTerminatorMode::Asterisk),
            terminator("terminator CR", KestoV4SerialTerminatorMode::Cr),
            terminator("terminator LF CR", KestoV4SerialTerminatorMode::LfCr),
            terminator("terminator CR CR", KestoV4SerialTerminatorMode::CrCr),
            terminator("terminator CR LF", KestoV4SerialTerminatorMode::CrLf),
        };
    }
    static bool is_status(const Message& m) { return std::holds_alternative<Message::AxisStatusUpdated>(m.value); }
};

struct DravikV3Row {
    using Device = devices::dravik_v3::DravikV3Device;
    using Simulator = DravikV3Simulator;
    using Message = Device::Message;
    static constexpr SerialBaudRate RATE = SerialBaudRate::B19200;
    static constexpr std::size_t AXIS = 2;
    static Simulator::Options options() { return {RATE, LineEnd::CrLf, "3.0.2"}; }
    static void before_connect(Simulator& sim) {
        auto settings = DravikV3Multiplexer::factory_settings();
        settings.serial_output_mode = devices::dravik_v3::DravikV3SerialOutputMode::PositionTx;
        sim.multiplexer().set_settings(settings);
    }
    static std::vector<SettingChange<Device>> changes() {
        using devices::dravik_v3::DravikV3SerialDelimiterMode;
        using devices::dravik_v3::DravikV3SerialTerminatorMode;
        const auto terminator = [](std::string name, DravikV3SerialTerminatorMode mode) {
            return SettingChange<Device>{std::move(name), [mode](Device& d) { d.set_serial_terminator_char(mode); },
                                         Message{Message::SerialTerminatorModeSet{mode}}};
        };
        return {
            terminator("terminator ;", DravikV3SerialTerminatorMode::Semicolon),
            {"delimiter space", [](Device& d) { d.set_serial_delimiter_char(DravikV3SerialDelimiterMode::Space); },
             Message{Message::SerialDelimiterModeSet{DravikV3SerialDelimiterMode::Space}}},
            terminator("terminator *", DravikV3SerialTerminatorMode::Asterisk),
            terminator("terminator CR CR", DravikV3SerialTerminatorMode::CrCr),
            terminator("terminator LF CR", DravikV3SerialTerminatorMode::LfCr),
            terminator("terminator CR LF", DravikV3SerialTerminatorMode::CrLf),
        };
    }
    static bool is_status(const Message& m) { return std::holds_alternative<Message::AxisStatusUpdate>(m.value); }
};

// The receiver's delimiter is any byte: ";" as both delimiter and terminator ends a reading at its
// last field's ";" (two with the axis number, three with the units too).
struct KestoV3Row {
    using Device = devices::kesto_v3::KestoV3Device;
    using Simulator = KestoV3Simulator;
    using Message = Device::Message;
    static constexpr SerialBaudRate RATE = SerialBaudRate::B57600;
    static constexpr std::size_t AXIS = 2;
    static Simulator::Options options() { return {RATE, LineEnd::Cr, "3.1.4"}; }
    static void before_connect(Simulator& sim) {
        auto settings = KestoV3Receiver::default_settings();
        settings.output_mode = devices::kesto_v3::KestoV3OutputMode::PositionTx;
        sim.receiver().set_settings(settings);
    }
    static std::vector<SettingChange<Device>> changes() {
        using devices::kesto_v3::KestoV3DelimiterChar;
        using devices::kesto_v3::KestoV3OutputMode;
        using devices::kesto_v3::KestoV3TerminatorChar;
        const auto terminator = [](std::string name, KestoV3TerminatorChar value) {
            return SettingChange<Device>{std::move(name), [value](Device& d) { d.set_terminator_char(value); },
                                         Message{Message::TerminatorCharSet{value}}};
        };
        const auto delimiter = [](std::string name, char value) {
            const auto byte = static_cast<std::uint8_t>(value);
            return SettingChange<Device>{std::move(name), [byte](Device& d) { d.set_delimiter_char(byte); },
                                         Message{Message::DelimiterSet{KestoV3DelimiterChar{byte}}}};
        };
        const auto output_mode = [](std::string name, KestoV3OutputMode value) {
            return SettingChange<Device>{std::move(name), [value](Device& d) { d.set_output_mode(value); },
                                         Message{Message::OutputModeSet{value}}};
        };
        return {
            delimiter("delimiter ; (terminator CR LF)", ';'),
            terminator("terminator ; (delimiter ;)", KestoV3TerminatorChar::Semicolon),
            output_mode("units too (; and ;)", KestoV3OutputMode::PositionUnitsTx),
            output_mode("units left out (; and ;)", KestoV3OutputMode::PositionTx),
            terminator("terminator * (delimiter ;)", KestoV3TerminatorChar::Asterisk),
            terminator("terminator ; from * (delimiter ;)", KestoV3TerminatorChar::Semicolon),
            delimiter("delimiter , (terminator ;)", ','),
            delimiter("delimiter ; (terminator ;)", ';'),
            terminator("terminator CR (delimiter ;)", KestoV3TerminatorChar::Cr),
        };
    }
    static bool is_status(const Message&) { return false; }
};

template <>
struct RowOf<devices::kesto_v4::KestoV4Device> {
    using type = KestoV4Row;
};
template <>
struct RowOf<devices::dravik_v3::DravikV3Device> {
    using type = DravikV3Row;
};
template <>
struct RowOf<devices::kesto_v3::KestoV3Device> {
    using type = KestoV3Row;
};

// What the polls gave: each message in order, and each failed poll's text.
template <class Message>
struct Polled {
    std::vector<Message> messages;
    std::vector<std::string> errors;
};

template <class Device>
bool poll_once(Device& device, Polled<typename Device::Message>& polled) {
    auto result = device.poll();
    if (!result) {
        polled.errors.push_back(to_string(result.error()));
        return false;
    }
    if (!*result) return false;
    polled.messages.push_back(std::move(**result));
    return true;
}

template <class Row>
class PollSettingChange : public ::testing::Test {};

using Rows = ListRows<devices::Models, RowOf>::type;
TYPED_TEST_SUITE(PollSettingChange, Rows, RowName);

TYPED_TEST(PollSettingChange, EveryReadingStreamedAcrossTheChangesComesOutOnceAndEachConfirmationAsItsMessage) {
    using Row = TypeParam;
    using Device = typename Row::Device;
    using Message = typename Row::Message;
    StreamingDevice<typename Row::Simulator> sim(Row::options(), Row::AXIS);
    ASSERT_TRUE(sim.valid()) << sim.error();
    Row::before_connect(sim);
    auto connection = Device::connect(sim.slave_path(), Row::RATE);
    ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
    Device device = std::move(connection->device);
    Polled<Message> polled;

    // The lines queued at connect (reading requests, answered by nothing that makes a message
    // here) go out first, in quick polls, so that the changes' lines do not wait behind them.
    for (int i = 0; i < 5000 && !device.command_queue().empty(); ++i) (void)poll_once(device, polled);
    ASSERT_TRUE(device.command_queue().empty());

    // The app's loop: a poll, at once again while a line waits, else after a pause. The changes
    // are made between polls, one every interval; the stream runs one interval past the last.
    const std::vector<SettingChange<Device>> changes = Row::changes();
    sim.start_stream();
    const Clock::time_point start = Clock::now();
    std::size_t made = 0;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= start + CHANGE_INTERVAL * static_cast<int>(changes.size() + 1)) break;
        if (made < changes.size() && now >= start + CHANGE_INTERVAL * static_cast<int>(made + 1)) {
            changes[made].set(device);
            ++made;
        }
        (void)poll_once(device, polled);
        if (!device.line_waiting()) std::this_thread::sleep_for(APP_POLL_PAUSE);
    }
    sim.stop_stream();
    const std::uint64_t sent = sim.readings_sent();

    // The same loop takes the rest, until every reading and confirmation is out or the line has
    // stayed empty for a good while.
    const auto readings_out = [&] {
        return static_cast<std::uint64_t>(std::ranges::count_if(polled.messages, [](const Message& m) {
            return std::holds_alternative<typename Message::AxisReading>(m.value);
        }));
    };
    const auto others_out = [&] {
        return static_cast<std::size_t>(std::ranges::count_if(polled.messages, [](const Message& m) {
            return !std::holds_alternative<typename Message::AxisReading>(m.value) && !Row::is_status(m);
        }));
    };
    for (int quiet = 0, polls = 0; quiet < 40 && polls < 20000 && (readings_out() < sent || others_out() < made);
         ++polls) {
        const bool message = poll_once(device, polled);
        const bool waiting = device.line_waiting();
        quiet = message || waiting || !device.line_buffer().empty() ? 0 : quiet + 1;
        if (!waiting) std::this_thread::sleep_for(APP_POLL_PAUSE);
    }

    // How often each number came out; readings of another axis or of no number sent are garbled.
    std::map<std::uint64_t, std::size_t> times_out;
    std::vector<std::string> garbled;
    std::vector<std::string> others;
    for (const Message& m : polled.messages) {
        if (const auto* reading = std::get_if<typename Message::AxisReading>(&m.value)) {
            const double number = std::round(reading->position / METRES_PER_READING);
            const bool numbered = number >= 1 && number <= static_cast<double>(sent) &&
                                  std::abs(reading->position - number * METRES_PER_READING) < 1e-9;
            if (reading->axis != Row::AXIS || !numbered) {
                garbled.push_back(json_of(m));
            } else {
                ++times_out[static_cast<std::uint64_t>(number)];
            }
        } else if (!Row::is_status(m)) {
            others.push_back(json_of(m));
        }
    }

    // Each reading that did not come out is counted against the change it was sent nearest to.
    const auto seen = sim.changes();
    ASSERT_EQ(seen.size(), changes.size()) << "the simulated device took another number of changes";
    std::vector<std::vector<std::uint64_t>> lost_at(changes.size());
    std::vector<std::uint64_t> twice;
    for (std::uint64_t n = 1; n <= sent; ++n) {
        const std::size_t times = times_out.contains(n) ? times_out.at(n) : 0;
        if (times > 1) twice.push_back(n);
        if (times != 0) continue;
        std::size_t nearest = 0;
        for (std::size_t k = 1; k < seen.size(); ++k) {
            const auto distance = [&](std::size_t at) {
                return seen[at].first_after > n ? seen[at].first_after - n : n - seen[at].first_after;
            };
            if (distance(k) < distance(nearest)) nearest = k;
        }
        lost_at[nearest].push_back(n);
    }
    std::size_t lost = 0;
    fmt::print("{}: {} readings sent, {} changes\n", RowName::GetName<Row>(0), sent, changes.size());
    for (std::size_t k = 0; k < changes.size(); ++k) {
        fmt::print("  change {}, {:<36} (line \"{}\") at reading {:>5}: {} lost{}{}\n", k + 1, changes[k].name,
                   seen[k].line, seen[k].first_after, lost_at[k].size(), lost_at[k].empty() ? "" : " ",
                   fmt::join(lost_at[k], " "));
        lost += lost_at[k].size();
    }
    fmt::print("  lost {}, out twice {}, garbled {}, poll errors {}\n", lost, twice.size(), garbled.size(),
               polled.errors.size());
    std::fflush(stdout);

    EXPECT_EQ(lost, 0U);
    EXPECT_EQ(twice, std::vector<std::uint64_t>{});
    EXPECT_EQ(garbled, std::vector<std::string>{});
    EXPECT_EQ(polled.errors, std::vector<std::string>{});
    std::vector<std::string> confirmations;
    confirmations.reserve(changes.size());
    for (const SettingChange<Device>& change : changes) confirmations.push_back(json_of(change.confirmation));
    EXPECT_EQ(others, confirmations) << "every message other than readings must be a change's confirmation, in order";
}

}  // namespace
}  // namespace qorv_hardware::testing
