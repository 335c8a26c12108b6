// Every model against a receiver that ends its readings the way its terminator setting says:
// whatever that terminator, the reading requests and the settings queued behind them reach the
// device, and the lines after a reading come through as themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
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
};

template <class Message>
Outcome classify(const std::expected<std::optional<Message>, DeviceError>& polled) {
    if (!polled) return Outcome::Error;
    if (!*polled) return Outcome::Nothing;
    if (std::holds_alternative<typename Message::AxisReading>((*polled)->value)) return Outcome::Reading;
    return Outcome::OtherMessage;
}

// What differs between the models' rigs.
struct KestoV4Traits {
    using RigModel = qorv_hardware::testing::KestoV4Rig;
    using Device = kesto_v4::KestoV4Device;
    using Message = kesto_v4::KestoV4Message;
    using Simulated = qorv_hardware::testing::KestoV4Receiver;
    static void prepare(Simulated& receiver, std::uint8_t terminator) {
        auto settings = receiver.settings();
        settings.serial_terminator_char = static_cast<kesto_v4::KestoV4SerialTerminatorMode>(terminator);
        receiver.set_settings(settings);
        for (std::size_t axis = 0; axis < 8; ++axis) receiver.set_reading(axis, 1.5);
    }
    static Message echo_off_confirmed() {
        return Message{Message::SerialEchoModeSet{kesto_v4::KestoV4SerialEchoMode::Disabled}};
    }
    static void queue_echo_off(Device& device) {
        device.set<kesto_v4::rows::SERIAL_ECHO>(kesto_v4::KestoV4SerialEchoMode::Disabled);
    }
};

struct DravikV3Traits {
    using RigModel = qorv_hardware::testing::DravikV3Rig;
    using Device = dravik_v3::DravikV3Device;
    using Message = dravik_v3::DravikV3Message;
    using Simulated = qorv_hardware::testing::DravikV3Multiplexer;
    static void prepare(Simulated& multiplexer, std::uint8_t terminator) {
        auto settings = multiplexer.settings();
        settings.serial_terminator_char = static_cast<dravik_v3::DravikV3SerialTerminatorMode>(terminator);
        multiplexer.set_settings(settings);
        for (std::size_t axis = 0; axis < 3; ++axis) multiplexer.set_reading(axis, 1.5);
    }
    static Message echo_off_confirmed() {
        return Message{Message::SerialEchoModeSet{dravik_v3::DravikV3SerialEchoMode::Disabled}};
    }
    static void queue_echo_off(Device& device) {
        device.set<dravik_v3::rows::SERIAL_ECHO>(dravik_v3::DravikV3SerialEchoMode::Disabled);
    }
};

struct KestoV3Traits {
    using RigModel = qorv_hardware::testing::KestoV3Rig;
    using Device = kesto_v3::KestoV3Device;
    using Message = kesto_v3::KestoV3Message;
    using Simulated = qorv_hardware::testing::KestoV3Receiver;
    static void prepare(Simulated& receiver, std::uint8_t terminator) {
        auto settings = receiver.settings();
        settings.terminator_char = static_cast<kesto_v3::KestoV3TerminatorChar>(terminator);
        receiver.set_settings(settings);
        for (std::size_t slot = 0; slot < 8; ++slot) {
            receiver.learn(slot, kesto_v3::KestoV3Transmitter::SPCTransmitter);
            receiver.set_reading(slot, 1.5);
        }
    }
    static Message echo_off_confirmed() { return Message{Message::EchoSet{kesto_v3::KestoV3EchoMode::Disabled}}; }
    static void queue_echo_off(Device& device) {
        device.set<kesto_v3::rows::ECHO>(kesto_v3::KestoV3EchoMode::Disabled);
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
        if (polled && *polled && **polled == Traits::echo_off_confirmed()) return Outcome::EchoOffConfirmed;
        return classify(polled);
    }
    void queue_echo_off() override { Traits::queue_echo_off(*device_); }
    std::string reading_bytes(double value) override { return rig_.simulated().reading_bytes(0, value); }
    std::string answer(std::string_view line) override { return rig_.simulated().respond(line); }

private:
    DeviceRig<typename Traits::RigModel> rig_;
    std::optional<typename Traits::Device> device_;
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
        // A reading is taken whole, and its terminator does not hold the line: ";" and "*" end no
        // line, so such a reading is taken after a quiet poll.
        rig->port.queue_chunk(rig->reading_bytes(2.5));
        Outcome reading = rig->poll();
        if (terminator.setting >= 4) {
            EXPECT_EQ(reading, Outcome::Nothing);
            reading = rig->poll();
        }
        EXPECT_EQ(reading, Outcome::Reading);
        rig->port.queue_chunk(model.echo_off_answer);
        EXPECT_EQ(rig->poll(), Outcome::EchoOffConfirmed);
        EXPECT_TRUE(rig->port.writes().empty());
    });
}

TEST_F(PollLineEnds, ASettingQueuedDuringABurstOfReadingsGoesOutOnceTheBurstIsWorkedOff) {
    constexpr int BURST = 20;
    for_each_case([&](const Model& model, const Terminator& terminator) {
        auto rig = model.make();
        rig->connect(terminator.setting);
        // Answer the reading requests first, so that only the setting is left to go out.
        (void)poll_until(*rig, [&](const Tally& t) {
            return t.readings + t.errors == static_cast<int>(model.reading_requests.size());
        });
        rig->port.set_responder([&rig](std::string_view line, char) { return rig->answer(line); });
        rig->port.clear_log();
        std::string burst;
        for (int i = 0; i < BURST; ++i) burst += rig->reading_bytes(0.5 * i);
        rig->port.queue_chunk(burst);
        rig->queue_echo_off();

        const Tally tally = poll_until(*rig, [](const Tally& t) { return t.confirmations > 0; });
        ASSERT_FALSE(rig->port.writes().empty());
        EXPECT_EQ(rig->port.writes().front(), model.echo_off_line);
        EXPECT_EQ(tally.confirmations, 1);
        if (terminator.setting < 4) {
            EXPECT_EQ(tally.readings, BURST);
        } else {
            // The burst is one run without a line end: it comes through as one line.
            EXPECT_GE(tally.errors + tally.others, 1);
        }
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

}  // namespace
