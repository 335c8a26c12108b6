// Every model against a receiver that ends its readings the way its terminator setting says:
// whatever that terminator, the reading requests and the settings queued behind them reach the
// device, and the lines after a reading come through as themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "device_rig.hpp"
#include "models/dravik_v3/device.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/kesto_v4/device.hpp"
#include "testing/dravik_v3_simulator.hpp"
#include "testing/in_memory_port.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"

namespace {

using namespace qorv_hardware::devices;
using qorv_hardware::testing::DeviceRig;
using qorv_hardware::testing::InMemoryPort;

// What one poll gave, as far as these tests care.
enum class Outcome { Nothing, Reading, EchoOffConfirmed, OtherMessage, Error };

// One model behind an in-memory port answered by its simulated receiver.
class ModelRig {
public:
    explicit ModelRig(InMemoryPort& model_port) : port(model_port) {}
    virtual ~ModelRig() = default;
    ModelRig(const ModelRig&) = delete;
    ModelRig& operator=(const ModelRig&) = delete;
    // Connects to a receiver whose reading terminator setting has index `terminator`.
    virtual void connect(std::uint8_t terminator) = 0;
    virtual Outcome poll() = 0;
    // Whether a complete line waits for the next poll (the polling task then polls at once).
    virtual bool line_waiting() const = 0;
    virtual std::size_t long_lines_dropped() const = 0;
    virtual void queue_echo_off() = 0;
    // The bytes of one reading as the receiver sends it unasked.
    virtual std::string reading_bytes(double value) = 0;
    // The receiver's answer to a line, as it would send it.
    virtual std::string answer(std::string_view line) = 0;

    void go_quiet() {
        port.set_responder({});
        port.clear_log();
    }

    InMemoryPort& port;
    std::vector<double> positions;  // of every reading polled, in metres
};

template <class Message>
Outcome classify(const std::expected<std::optional<Message>, DeviceError>& polled) {
    if (!polled) return Outcome::Error;
    if (!*polled) return Outcome::Nothing;
    if (std::holds_alternative<typename Message::AxisReading>((*polled)->value)) return Outcome::Reading;
    return Outcome::OtherMessage;
}

// What differs between the models' rigs. The LF models set their terminator and a reading on
// each of their `AXES` axes alike.
template <class Model, std::size_t AXES>
struct LfTraits {
    using RigModel = Model;
    using Simulated = typename RigModel::Simulated;
    static void prepare(Simulated& simulated, std::uint8_t terminator) {
        auto settings = simulated.settings();
        settings.serial_terminator_char = static_cast<decltype(settings.serial_terminator_char)>(terminator);
        simulated.set_settings(settings);
        for (std::size_t axis = 0; axis < AXES; ++axis) simulated.set_reading(axis, 1.5);
    }
};
using KestoV4Traits = LfTraits<qorv_hardware::testing::KestoV4Rig, 8>;
using DravikV3Traits = LfTraits<qorv_hardware::testing::DravikV3Rig, 3>;

struct KestoV3Traits {
    using RigModel = qorv_hardware::testing::KestoV3Rig;
    using Simulated = RigModel::Simulated;
    static void prepare(Simulated& receiver, std::uint8_t terminator) {
        auto settings = receiver.settings();
        settings.terminator_char = static_cast<kesto_v3::KestoV3TerminatorChar>(terminator);
        receiver.set_settings(settings);
        for (std::size_t slot = 0; slot < 8; ++slot) {
            receiver.learn(slot, kesto_v3::KestoV3Transmitter::SPCTransmitter);
            receiver.set_reading(slot, 1.5);
        }
    }
};

template <class Traits>
class Rig final : public ModelRig {
public:
    // The base keeps a reference to the port, which is in use only once the rig is built.
    Rig() : ModelRig(rig_.port) {}

    void connect(std::uint8_t terminator) override {
        Traits::prepare(rig_.simulated(), terminator);
        rig_.answer_lines();
        device_.emplace(rig_.connected());
    }
    Outcome poll() override {
        auto polled = device_->poll();
        if (polled && *polled && **polled == Traits::RigModel::echo_off_confirmed()) return Outcome::EchoOffConfirmed;
        if (polled && *polled) {
            if (const auto* reading = std::get_if<typename Traits::RigModel::Message::AxisReading>(&(**polled).value)) {
                positions.push_back(reading->position);
            }
        }
        return classify(polled);
    }
    bool line_waiting() const override { return device_->line_waiting(); }
    std::size_t long_lines_dropped() const override { return device_->line_buffer().long_lines_dropped(); }
    void queue_echo_off() override { Traits::RigModel::queue_echo_off(*device_); }
    std::string reading_bytes(double value) override { return rig_.simulated().reading_bytes(0, value); }
    std::string answer(std::string_view line) override { return rig_.simulated().respond(line); }

private:
    DeviceRig<typename Traits::RigModel> rig_;
    std::optional<typename Traits::RigModel::Device> device_;
};

struct Model {
    const char* name;
    std::unique_ptr<ModelRig> (*make)();
    std::vector<std::string> reading_requests;
    std::string echo_off_line;
    std::string echo_off_answer;  // the receiver's confirmation, as it sends it
};

const std::vector<Model>& models() {
    static const std::vector<Model> all{
        {"Kesto V4",
         []() -> std::unique_ptr<ModelRig> { return std::make_unique<Rig<KestoV4Traits>>(); },
         {"r 1\n", "r 2\n", "r 3\n", "r 4\n", "r 5\n", "r 6\n", "r 7\n", "r 8\n"},
         "E 0\n",
         "Echo Mode now set to off.\r\n"},
        {"Dravik V3",
         []() -> std::unique_ptr<ModelRig> { return std::make_unique<Rig<DravikV3Traits>>(); },
         {"r 1\n", "r 2\n", "r 3\n"},
         "E 0\n",
         "Echo Mode now set to off.\r\n"},
        {"Kesto V3",
         []() -> std::unique_ptr<ModelRig> { return std::make_unique<Rig<KestoV3Traits>>(); },
         {"r 1\n", "r 2\n", "r 3\n", "r 4\n", "r 5\n", "r 6\n", "r 7\n", "r 8\n"},
         "E 0\r",
         "Echo Mode now set to off.\r"},
    };
    return all;
}

struct Terminator {
    std::uint8_t setting;
    const char* name;
};

constexpr Terminator TERMINATORS[] = {
    {0, "CR LF"}, {1, "CR"}, {2, "LF CR"}, {3, "CR CR"}, {4, "';'"}, {5, "'*'"},
};

constexpr int POLL_LIMIT = 3000;

// Polls until `done` says so (or the limit), counting the outcomes.
struct Tally {
    int readings = 0;
    int errors = 0;
    int confirmations = 0;
    int others = 0;
    bool confirmation_last = false;
};

template <class Done>
Tally poll_until(ModelRig& rig, Done done) {
    Tally tally;
    for (int i = 0; i < POLL_LIMIT && !done(tally); ++i) {
        const Outcome outcome = rig.poll();
        switch (outcome) {
            case Outcome::Reading: ++tally.readings; break;
            case Outcome::Error: ++tally.errors; break;
            case Outcome::EchoOffConfirmed: ++tally.confirmations; break;
            case Outcome::OtherMessage: ++tally.others; break;
            case Outcome::Nothing: break;
        }
        if (outcome != Outcome::Nothing) tally.confirmation_last = outcome == Outcome::EchoOffConfirmed;
    }
    return tally;
}

// A connected rig whose reading requests have been answered, so that only what a test queues is
// left to go out; the receiver answers what is written from here on, with the log cleared.
std::unique_ptr<ModelRig> answered_requests(const Model& model, const Terminator& terminator) {
    auto rig = model.make();
    rig->connect(terminator.setting);
    (void)poll_until(
        *rig, [&](const Tally& t) { return t.readings + t.errors == static_cast<int>(model.reading_requests.size()); });
    ModelRig& answering = *rig;
    rig->port.set_responder([&answering](std::string_view line, char) { return answering.answer(line); });
    rig->port.clear_log();
    return rig;
}

class PollLineEnds : public ::testing::Test {
protected:
    template <class Check>
    void for_each_case(Check check) {
        for (const Model& model : models()) {
            for (const Terminator& terminator : TERMINATORS) {
                SCOPED_TRACE(std::string(model.name) + ", readings ended in " + terminator.name);
                check(model, terminator);
            }
        }
    }
};

TEST_F(PollLineEnds, ReadingRequestsAndThenASettingReachTheDeviceAndItsConfirmationComesThrough) {
    for_each_case([](const Model& model, const Terminator& terminator) {
        auto rig = model.make();
        rig->connect(terminator.setting);
        rig->port.clear_log();
        rig->queue_echo_off();

        const Tally tally = poll_until(*rig, [](const Tally& t) { return t.confirmations > 0; });
        std::vector<std::string> expected = model.reading_requests;
        expected.push_back(model.echo_off_line);
        EXPECT_EQ(rig->port.writes(), expected);
        // Each request was answered by a reading, and the confirmation that came right behind
        // the last one is the last message.
        EXPECT_EQ(tally.readings, static_cast<int>(model.reading_requests.size()));
        EXPECT_EQ(tally.errors, 0);
        EXPECT_EQ(tally.confirmations, 1);
        EXPECT_TRUE(tally.confirmation_last);
        EXPECT_EQ(tally.others, 0);
    });
}

TEST_F(PollLineEnds, APartialLineStandsAloneAfterAQuietPollAndTheReplyBehindItIsClean) {
    for_each_case([](const Model& model, const Terminator& terminator) {
        auto rig = model.make();
        rig->connect(terminator.setting);
        rig->go_quiet();
        rig->port.queue_chunk("Axis 1 repo");
        EXPECT_EQ(rig->poll(), Outcome::Nothing);  // still arriving
        EXPECT_NE(rig->poll(), Outcome::Nothing);  // quiet for a whole poll: a line of its own
        rig->port.queue_chunk(model.echo_off_answer);
        EXPECT_EQ(rig->poll(), Outcome::EchoOffConfirmed);
        // A reading is taken whole on the poll that reads it, whatever ends it: ";" and "*" end
        // a reading as a line end does.
        rig->port.queue_chunk(rig->reading_bytes(2.5));
        EXPECT_EQ(rig->poll(), Outcome::Reading);
        rig->port.queue_chunk(model.echo_off_answer);
        EXPECT_EQ(rig->poll(), Outcome::EchoOffConfirmed);
        EXPECT_TRUE(rig->port.writes().empty());
    });
}

TEST_F(PollLineEnds, ASettingQueuedDuringABurstOfReadingsGoesOutOnceTheBurstIsWorkedOff) {
    constexpr int BURST = 20;
    for_each_case([&](const Model& model, const Terminator& terminator) {
        auto rig = answered_requests(model, terminator);
        std::string burst;
        for (int i = 0; i < BURST; ++i) burst += rig->reading_bytes(0.5 * i);
        rig->port.queue_chunk(burst);
        rig->queue_echo_off();

        const Tally tally = poll_until(*rig, [](const Tally& t) { return t.confirmations > 0; });
        ASSERT_FALSE(rig->port.writes().empty());
        EXPECT_EQ(rig->port.writes().front(), model.echo_off_line);
        EXPECT_EQ(tally.confirmations, 1);
        // Every reading of the burst is its own message, also where ";" or "*" ends it.
        EXPECT_EQ(tally.readings, BURST);
        EXPECT_EQ(tally.errors + tally.others, 0);
    });
}

TEST_F(PollLineEnds, AnOverLongLineIsDroppedWholeAndTheReplyBehindItComesThrough) {
    for_each_case([](const Model& model, const Terminator& terminator) {
        auto rig = model.make();
        rig->connect(terminator.setting);
        rig->go_quiet();
        // A 70,505-byte line and the confirmation behind it, one random piece per poll.
        const std::string bytes = std::string(70'505, 'x') + "\r\n" + model.echo_off_answer;
        std::mt19937 random(terminator.setting);
        std::uniform_int_distribution<std::size_t> length(1, 4096);
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t n = std::min(length(random), bytes.size() - at);
            pieces.push_back(bytes.substr(at, n));
            at += n;
        }
        rig->port.queue_passes(pieces);
        std::vector<Outcome> seen;
        for (std::size_t i = 0; i < pieces.size() + 5; ++i) {
            if (const Outcome outcome = rig->poll(); outcome != Outcome::Nothing) seen.push_back(outcome);
        }
        EXPECT_EQ(seen, std::vector<Outcome>{Outcome::EchoOffConfirmed});
    });
}

// The bytes of a stream in the order they arrive, cut into reads at random, and the quiet windows
// between them that the line's pace leaves: line i arrives at i / `per_second` s.
void queue_stream(InMemoryPort& port, const std::vector<std::string>& lines, int per_second, std::size_t first,
                  std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> length(1, 24);
    std::string pending;
    const auto arrival_window = [per_second](std::size_t i) {
        return static_cast<std::size_t>(i * 100 / static_cast<std::size_t>(per_second));  // in 10 ms windows
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t quiet = arrival_window(first + i) - (first + i == 0 ? 0 : arrival_window(first + i - 1));
        if (quiet > 0 && !pending.empty()) {
            // The reads cut what has come so far at random; the quiet windows follow it.
            for (std::string_view rest = pending; !rest.empty();) {
                const std::size_t n = std::min(length(random), rest.size());
                port.queue_chunk(std::string(rest.substr(0, n)));
                rest.remove_prefix(n);
            }
            pending.clear();
        }
        port.queue_timeout(quiet);
        pending += lines[i];
    }
    for (std::string_view rest = pending; !rest.empty();) {
        const std::size_t n = std::min(length(random), rest.size());
        port.queue_chunk(std::string(rest.substr(0, n)));
        rest.remove_prefix(n);
    }
}

TEST_F(PollLineEnds, AStreamGivesEveryReadingInOrderAndAChangeMadeInItIsWrittenWithinASecondAndConfirmed) {
    using namespace std::chrono_literals;
    constexpr int SECONDS = 3;
    constexpr std::size_t SLICE = 10;  // lines scripted at a time, polled off before the next
    for (const int per_second : {10, 50, 400}) {
        for_each_case([&](const Model& model, const Terminator& terminator) {
            SCOPED_TRACE(std::to_string(per_second) + " lines a second");
            auto rig = answered_requests(model, terminator);
            rig->positions.clear();
            // Every read that brings bytes takes a little of the line's time.
            rig->port.set_read_step(1ms);

            const std::size_t count = static_cast<std::size_t>(per_second * SECONDS);
            std::vector<std::string> lines;
            for (std::size_t i = 0; i < count; ++i) lines.push_back(rig->reading_bytes(0.5 * static_cast<double>(i)));
            std::mt19937 random(static_cast<unsigned>(per_second * 10 + terminator.setting));
            Tally tally;
            std::optional<InMemoryPort::Clock::time_point> queued_at;
            std::optional<InMemoryPort::Clock::time_point> written_at;
            const auto start = rig->port.now();
            for (std::size_t first = 0; first < count; first += SLICE) {
                const std::vector<std::string> slice(
                    lines.begin() + static_cast<std::ptrdiff_t>(first),
                    lines.begin() + static_cast<std::ptrdiff_t>(std::min(first + SLICE, count)));
                queue_stream(rig->port, slice, per_second, first, random);
                if (!queued_at && rig->port.now() >= start + 1s) {
                    rig->queue_echo_off();
                    queued_at = rig->port.now();
                }
                // As the polling task does: at once while a line waits, else one pass per quiet window.
                for (int polls = 0;
                     (rig->port.pending_script_entries() > 0 || rig->line_waiting()) && polls < POLL_LIMIT; ++polls) {
                    const Outcome outcome = rig->poll();
                    tally.readings += outcome == Outcome::Reading ? 1 : 0;
                    tally.errors += outcome == Outcome::Error ? 1 : 0;
                    tally.confirmations += outcome == Outcome::EchoOffConfirmed ? 1 : 0;
                    tally.others += outcome == Outcome::OtherMessage ? 1 : 0;
                    if (!written_at && std::ranges::count(rig->port.writes(), model.echo_off_line) > 0) {
                        written_at = rig->port.now();
                    }
                }
            }
            for (int i = 0; i < 5; ++i) tally.confirmations += rig->poll() == Outcome::EchoOffConfirmed ? 1 : 0;

            ASSERT_EQ(rig->positions.size(), count);
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_NEAR(rig->positions[i], 0.0005 * static_cast<double>(i), 1e-12) << "reading " << i;
            }
            // Where the stream leaves the line idle, the status query goes out on its schedule and
            // its answer is the only other message.
            std::vector<std::string> writes = rig->port.writes();
            const auto status_queries = std::erase(writes, std::string("stat\n"));
            EXPECT_EQ(writes, std::vector<std::string>{model.echo_off_line});
            EXPECT_EQ(tally.errors, 0);
            EXPECT_LE(tally.others, static_cast<int>(status_queries));
            EXPECT_EQ(tally.confirmations, 1);
            ASSERT_TRUE(queued_at && written_at);
            EXPECT_LE(*written_at - *queued_at, 1s);
        });
    }
}

// The LF models with ";" or "*" ending their readings: a reply that holds that byte runs to its
// line end, and a "*" that opens a reading is the record marker, not its end.
template <class Model>
void expect_lines_holding_the_reading_end() {
    using Settings = typename Model::Settings;
    using Message = typename Model::Message;
    using Ending = decltype(Settings{}.serial_terminator_char);
    using Output = decltype(Settings{}.serial_output_mode);
    using Delimiter = decltype(Settings{}.serial_delimiter_char);
    using Marker = decltype(Settings{}.serial_record_marker);
    const auto ends_in = [](Ending t) {
        return [t](Settings& s) {
            qorv_hardware::testing::set_output(s, Output::PositionUnitsTx, Delimiter::Comma, Marker::Enabled);
            s.serial_terminator_char = t;
        };
    };
    const auto terminator_set = [](Ending t) { return Message{typename Message::SerialTerminatorModeSet{t}}; };
    const auto unchanged = [](Settings&) {};
    const std::vector<qorv_hardware::testing::LineInForce<Settings, Message>> cases{
        {"the query's reply at ';'", ends_in(Ending::Semicolon), "Terminator = ;.\n", terminator_set(Ending::Semicolon),
         unchanged},
        {"the confirmation at '*'", ends_in(Ending::Asterisk), "Terminator now set to *.\n",
         terminator_set(Ending::Asterisk), unchanged},
        {"the confirmation of '*' at ';'", ends_in(Ending::Semicolon), "Terminator now set to *.\r\n",
         terminator_set(Ending::Asterisk), [](Settings& s) { s.serial_terminator_char = Ending::Asterisk; }},
        {"a reading opened by the record marker at '*'", ends_in(Ending::Asterisk), "*,12.500,MM,1*",
         Message{typename Message::AxisReading{0, 0.0125}}},
    };
    qorv_hardware::testing::expect_each_line<Model>(cases);
}

TEST(PollLinesHoldingTheReadingEnd, KestoV4) {
    expect_lines_holding_the_reading_end<qorv_hardware::testing::KestoV4Rig>();
}
TEST(PollLinesHoldingTheReadingEnd, DravikV3) {
    expect_lines_holding_the_reading_end<qorv_hardware::testing::DravikV3Rig>();
}

// The Kesto V3 may also take the terminator's byte as its delimiter: its confirmation still runs
// to its CR, and a reading ends at the last of its items.
TEST(PollLinesHoldingTheReadingEnd, KestoV3) {
    using Rig = qorv_hardware::testing::KestoV3Rig;
    using kesto_v3::KestoV3Message;
    struct Case {
        const char* name;
        kesto_v3::KestoV3TerminatorChar terminator;
        char delimiter;
        kesto_v3::KestoV3RecordMarkerMode marker;
        std::string bytes;
        KestoV3Message expected;
    };
    using T = kesto_v3::KestoV3TerminatorChar;
    using M = kesto_v3::KestoV3RecordMarkerMode;
    const std::vector<Case> cases{
        {"the delimiter's confirmation at ';'", T::Semicolon, ';', M::Disabled, "Delimiter now set to ;\r",
         KestoV3Message{KestoV3Message::DelimiterSet{kesto_v3::KestoV3DelimiterChar{';'}}}},
        {"the terminator's confirmation at '*'", T::Asterisk, ',', M::Disabled, "Terminator now set to *\r",
         KestoV3Message{KestoV3Message::TerminatorCharSet{T::Asterisk}}},
        {"a reading cut at ';' that ends in ';'", T::Semicolon, ';', M::Disabled, "12.5;MM;3;",
         KestoV3Message{KestoV3Message::AxisReading{2, 0.0125}}},
        {"a reading with the marker cut at ';' that ends in ';'", T::Semicolon, ';', M::Enabled, "*;2.0;MM;8;",
         KestoV3Message{KestoV3Message::AxisReading{7, 0.002}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceRig<Rig> rig;
        auto settings = rig.simulated().settings();
        settings.output_mode = kesto_v3::KestoV3OutputMode::PositionUnitsTx;
        settings.terminator_char = c.terminator;
        settings.delimiter_char = kesto_v3::KestoV3DelimiterChar{static_cast<std::uint8_t>(c.delimiter)};
        settings.record_marker_mode = c.marker;
        rig.simulated().set_settings(settings);
        auto device = rig.quiet_connected();
        // The line comes a byte at a time, each in a pass of its own.
        std::vector<std::string> bytes;
        for (const char byte : c.bytes) bytes.emplace_back(1, byte);
        rig.port.queue_passes(bytes);
        std::vector<KestoV3Message> messages;
        for (std::size_t i = 0; i < bytes.size() + 2; ++i) {
            auto polled = device.poll();
            ASSERT_TRUE(polled.has_value()) << to_string(polled.error());
            if (*polled) messages.push_back(**polled);
        }
        EXPECT_EQ(messages, std::vector<KestoV3Message>{c.expected});
        EXPECT_TRUE(device.line_buffer().empty());
    }
}

TEST_F(PollLineEnds, ALongStreamOfReadingsIsNeverTakenForOneOverLongLine) {
    constexpr std::size_t COUNT = 6000;  // well over the longest line the buffer keeps
    for_each_case([&](const Model& model, const Terminator& terminator) {
        auto rig = answered_requests(model, terminator);
        rig->positions.clear();
        std::string stream;
        for (std::size_t i = 0; i < COUNT; ++i) stream += rig->reading_bytes(0.5 * static_cast<double>(i % 100));
        ASSERT_GT(stream.size(), LineBuffer::MAX_LINE_LENGTH);
        for (std::size_t at = 0; at < stream.size(); at += 4096) rig->port.queue_chunk(stream.substr(at, 4096));
        for (int polls = 0; (rig->port.pending_script_entries() > 0 || rig->line_waiting()) && polls < 2 * 6000;
             ++polls) {
            (void)rig->poll();
        }
        EXPECT_EQ(rig->positions.size(), COUNT);
        EXPECT_EQ(rig->long_lines_dropped(), 0u);
    });
}

}  // namespace
