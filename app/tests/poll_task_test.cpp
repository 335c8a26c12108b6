/*
 * Drives AppState's polling loop with a scripted FakeConnection held in an optional slot, and
 * checks what the loop emits, in what order, and how it behaves around failures, sleep, wake,
 * commands and device swaps. Each pass calls poll_pass on the slot with an emitter that records
 * every event's name and payload, and whether it ran on the device strand. The pass wrapper then
 * appends "pass" to the Recorder's sequence. Commands posted to the strand append their own
 * markers to the same sequence, so one vector shows how passes and commands interleave. Every wait
 * is bounded by WAIT, and the Gate can hold a pass inside poll.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <asio/post.hpp>

#include "core/device_message.hpp"
#include "core/state.hpp"
#include "link/errors.hpp"

namespace {

using app_lib::state::AppState;
using app_lib::state::DeviceMessage;
using qorv_hardware::devices::DeviceError;
using qorv_hardware::devices::kesto_v4::KestoV4Message;
using namespace std::chrono_literals;

// Upper bound on every wait. A timed-out wait returns false, so the surrounding ASSERT_TRUE fails
// instead of hanging the run.
constexpr auto WAIT = 20s;

// Builds both the messages the fake returns and the expected payloads, so that expected and actual
// events come from the same DeviceMessage.
DeviceMessage unrecognized(std::string line) {
    return DeviceMessage{KestoV4Message{KestoV4Message::Unrecognized{std::move(line)}}};
}

// What one scripted poll does.
struct Step {
    // Message returns the step's line as an Unrecognized message. Nothing returns an empty
    // optional. Error returns a Disconnected I/O error. Throw raises std::runtime_error out of
    // poll itself.
    enum Kind { Message, Nothing, Error, Throw } kind = Nothing;
    std::string line;
};

// Stands in for DeviceConnection: polls follow a script, then report nothing.
struct FakeConnection {
    // Consumed from the front, one step per poll. Once it is empty, every later poll reports no
    // message.
    std::deque<Step> script;
    // When null, polls are not counted. It points at a fixture atomic so the count stays readable
    // after the slot is reset or replaced.
    std::atomic<int>* polls = nullptr;
    // Runs inside every poll, after the counters change and before the script step. This lets a
    // test block a pass mid-poll or post work while a pass holds the strand.
    std::function<void()> during_poll;
    int lines_waiting = 0;  // polls still to answer that a complete line waits

    // With lines_waiting = 40, this reports true until the 40th poll has run, because poll
    // decrements before it returns.
    bool line_waiting() const { return lines_waiting > 0; }

    // The order is count, decrement, hook, script. Because the counter is raised first, a hook
    // that reads polls during the fifth poll already sees 5.
    std::expected<std::optional<DeviceMessage>, DeviceError> poll() {
        if (polls != nullptr) {
            ++*polls;
        }
        if (lines_waiting > 0) {
            --lines_waiting;
        }
        if (during_poll) {
            during_poll();
        }
        // With no script left, the fake keeps answering "no message" for as long as the loop
        // polls.
        if (script.empty()) {
            return std::optional<DeviceMessage>();
        }
        // The step is copied before pop_front, which would destroy the element a reference points
        // at.
        Step step = script.front();
        script.pop_front();
        switch (step.kind) {
            case Step::Message: return std::optional<DeviceMessage>(unrecognized(step.line));
            case Step::Error:
                return std::unexpected(DeviceError::io(qorv_hardware::devices::SerialError{
                    qorv_hardware::devices::SerialErrorKind::Disconnected, "hang-up"}));
            // The exception leaves poll. The first test expects the loop to keep polling
            // afterwards.
            case Step::Throw: throw std::runtime_error("poll threw");
            case Step::Nothing: break;
        }
        return std::optional<DeviceMessage>();
    }
};

// Shared by the emitter, the pass wrapper and the handlers posted to the strand. All four vectors
// and the flag are read and written only under mutex, and each update is followed by notify_all.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> names;
    std::vector<std::string> payloads;
    std::vector<std::string> sequence;
    // Starts true and is ANDed with each emission's strand check, so one emission off the strand
    // leaves it false for the rest of the test.
    bool emitted_under_lock = true;

    template <class Pred>
    bool wait(Pred pred) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, WAIT, [&] { return pred(); });
    }
    // Appends a marker such as "pass" or "command". Notifying after the lock is released keeps
    // woken waiters from blocking straight away on the mutex.
    void note(std::string what) {
        {
            std::scoped_lock lock(mutex);
            sequence.push_back(std::move(what));
        }
        changed.notify_all();
    }
};

class PollTaskTest : public ::testing::Test {
protected:
    // Records each event. The strand check is taken at emission time, so emitted_under_lock tells
    // whether poll_pass emitted from inside the device strand.
    app_lib::ipc::EventEmitter emitter() {
        return [this](std::string_view name, std::string payload) {
            const bool locked = state.device_strand().running_in_this_thread();
            {
                std::scoped_lock lock(recorder.mutex);
                recorder.names.emplace_back(name);
                recorder.payloads.push_back(std::move(payload));
                recorder.emitted_under_lock = recorder.emitted_under_lock && locked;
            }
            recorder.changed.notify_all();
        };
    }

    // Wraps poll_pass so that "pass" is noted only after the pass returns. Its NextPass goes back
    // to the loop unchanged, so the loop's choice between pausing and sleeping is poll_pass's own.
    // The pause is passed through as given.
    void start(std::chrono::nanoseconds pause) {
        state.start_poll_loop(
            [this, emit = emitter()] {
                const app_lib::state::NextPass next = app_lib::state::poll_pass(slot, emit);
                recorder.note("pass");
                return next;
            },
            pause);
    }

    // Outlive the loop: the state (declared last) stops its pool first.
    struct Gate {
        // Set only by the CommandArrivingDuringAPass test's hook. in_pass tells the test a pass is
        // parked in poll, and release lets it go and makes later polls skip the hook's wait.
        std::mutex mutex;
        std::condition_variable changed;
        bool in_pass = false;
        bool release = false;
    } gate;
    // Atomics because the loop's thread increments them while the test thread reads them.
    // old_polls and new_polls keep a replaced device's polls apart from its successor's.
    std::atomic<int> polls{0};
    std::atomic<int> old_polls{0};
    std::atomic<int> new_polls{0};
    // Only touched on the device strand once the loop runs.
    std::optional<FakeConnection> slot;
    // Declared before state, so it is destroyed after state, as the emitter and pass wrapper
    // require.
    Recorder recorder;
    AppState state;
};

// The seven steps give three messages among one empty poll, two errors and one throw. Exactly
// three events must come out, in script order, each with the device-message-received name and the
// DeviceMessageReceived JSON.
TEST_F(PollTaskTest, EmitsOneEventPerMessageInOrderAndSurvivesFailures) {
    slot.emplace();
    slot->polls = &polls;
    slot->script = {{Step::Message, "first"}, {Step::Nothing, ""}, {Step::Error, ""},       {Step::Message, "second"},
                    {Step::Throw, ""},        {Step::Error, ""},   {Step::Message, "third"}};
    start(1ms);
    ASSERT_TRUE(recorder.wait([&] { return recorder.payloads.size() >= 3; }));
    // The task goes on polling after the script, failures and a throw included.
    ASSERT_TRUE(recorder.wait([&] { return polls.load() >= 12; }));

    // The lock is held to the end of the test, so the loop cannot change the vectors while they
    // are checked.
    std::scoped_lock lock(recorder.mutex);
    ASSERT_EQ(recorder.payloads.size(), 3u);
    const char* lines[] = {"first", "second", "third"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(recorder.names[i], "device-message-received");
        const auto& payload = recorder.payloads[i];
        EXPECT_EQ(payload, app_lib::state::DeviceMessageReceived{unrecognized(lines[i])}.to_json());
        // rfind with position 0 only matches at the start, so this asserts the JSON begins with
        // the message object and the kestoV4 device type.
        EXPECT_EQ(payload.rfind(R"({"message":{"deviceType":"kestoV4","type":)", 0), 0u) << payload;
        EXPECT_NE(payload.find(lines[i]), std::string::npos) << payload;
    }
    // Every one of the three emissions happened on the device strand.
    EXPECT_TRUE(recorder.emitted_under_lock);
}

TEST_F(PollTaskTest, AnEmptySlotPutsTheTaskToSleepUntilAConnectWakesIt) {
    // Counts sequence entries under the lock. Before any marker is noted, these are passes only.
    const auto passes = [this] {
        std::scoped_lock lock(recorder.mutex);
        return recorder.sequence.size();
    };
    // With no slot filled, the first pass finds nothing and the loop is expected to sleep after
    // it.
    start(1ms);
    ASSERT_TRUE(recorder.wait([&] { return !recorder.sequence.empty(); }));
    // Asleep: at a 1 ms pause an awake task would have made dozens of passes by now.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(passes(), 1u);

    // The slot is filled from a strand handler because, once the loop runs, the slot is only
    // touched on the strand.
    asio::post(state.device_strand(), [this] {
        slot.emplace();
        slot->polls = &polls;
    });
    // Two wakes in a row must not start a second loop or break the running one. Reaching 20 polls
    // shows the loop woke and keeps polling the new slot.
    state.wake_poll_loops();
    state.wake_poll_loops();  // a second wake while awake changes nothing
    ASSERT_TRUE(recorder.wait([&] { return polls.load() >= 20; }));

    // Disconnected: one more pass finds the slot empty, then the task sleeps again.
    asio::post(state.device_strand(), [this] {
        // Emptying the slot and noting the marker happen in one strand handler, so no pass can run
        // between them.
        slot.reset();
        recorder.note("disconnected");
    });
    // If the last entry is "pass" while "disconnected" is somewhere in the sequence, at least one
    // pass ran after the slot was emptied.
    ASSERT_TRUE(recorder.wait([&] {
        return recorder.sequence.back() == "pass" &&
               std::ranges::find(recorder.sequence, "disconnected") != recorder.sequence.end();
    }));
    // The count is snapshotted after that pass. If it is unchanged 100 ms later, the loop went
    // back to sleep rather than polling an empty slot every 1 ms.
    const std::size_t asleep_at = passes();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(passes(), asleep_at);
    std::scoped_lock lock(recorder.mutex);
    // The fake had no script, so even while awake it produced no events.
    EXPECT_TRUE(recorder.payloads.empty());
}

// With a one-hour pause, the pass appears within WAIT only if the first pass does not wait for the
// pause.
TEST_F(PollTaskTest, FirstPassRunsAtOnceAndThePauseHoldsNoLock) {
    slot.emplace();
    slot->polls = &polls;
    // A second pass inside the test is impossible, so polls must stay at 1.
    start(1h);
    ASSERT_TRUE(recorder.wait([&] { return !recorder.sequence.empty(); }));
    // During the (long) pause a command gets the lock at once.
    asio::post(state.device_strand(), [this] { recorder.note("command"); });
    ASSERT_TRUE(recorder.wait([&] { return recorder.sequence.size() >= 2; }));
    std::scoped_lock lock(recorder.mutex);
    // The posted command runs right after the first pass, which shows the loop is not holding the
    // strand during the pause.
    EXPECT_EQ(recorder.sequence, (std::vector<std::string>{"pass", "command"}));
    EXPECT_EQ(polls.load(), 1);
}

// The first poll parks in the hook while its pass holds the strand. The test posts a command, then
// releases the hook. The expected order pass, command, pass shows the command queued during the
// pass ran before the next pass.
TEST_F(PollTaskTest, CommandArrivingDuringAPassRunsBeforeTheNextPass) {
    slot.emplace();
    slot->polls = &polls;
    // The first call flags in_pass and waits for release. Once release is set, every later call
    // returns at once, so later passes never block.
    slot->during_poll = [this] {
        std::unique_lock lock(gate.mutex);
        if (gate.release) {
            return;
        }
        gate.in_pass = true;
        gate.changed.notify_all();
        gate.changed.wait(lock, [this] { return gate.release; });
    };
    start(1ms);
    {
        std::unique_lock lock(gate.mutex);
        // Waiting for in_pass ensures the post below lands while the pass is still inside poll.
        ASSERT_TRUE(gate.changed.wait_for(lock, WAIT, [this] { return gate.in_pass; }));
    }
    // The command is posted before release is set, so it is already queued on the strand when the
    // pass finishes.
    asio::post(state.device_strand(), [this] { recorder.note("command"); });
    {
        std::scoped_lock lock(gate.mutex);
        gate.release = true;
    }
    gate.changed.notify_all();
    ASSERT_TRUE(recorder.wait([&] { return recorder.sequence.size() >= 3; }));
    std::scoped_lock lock(recorder.mutex);
    EXPECT_EQ((std::vector<std::string>(recorder.sequence.begin(), recorder.sequence.begin() + 3)),
              (std::vector<std::string>{"pass", "command", "pass"}));
}

// After at least two polls of the first fake, one strand handler swaps in a new fake with a
// one-message script. The first event must come from the new fake, and the old counter must stay
// frozen while the new one reaches 5.
TEST_F(PollTaskTest, NextPassPollsOnlyTheDeviceNowInTheSlot) {
    slot.emplace();
    slot->polls = &old_polls;
    start(1ms);
    ASSERT_TRUE(recorder.wait([&] { return old_polls.load() >= 2; }));
    asio::post(state.device_strand(), [this] {
        slot.reset();
        slot.emplace();
        slot->polls = &new_polls;
        slot->script = {{Step::Message, "from the new device"}};
        recorder.note("replaced");
    });
    ASSERT_TRUE(recorder.wait([&] { return recorder.payloads.size() >= 1; }));
    // Snapshot taken after the new fake's message arrived, which proves the swap has already run.
    // Any later increase would mean the old device was still being polled.
    const int old_after = old_polls.load();
    ASSERT_TRUE(recorder.wait([&] { return new_polls.load() >= 5; }));
    EXPECT_EQ(old_polls.load(), old_after);
    std::scoped_lock lock(recorder.mutex);
    EXPECT_NE(recorder.payloads[0].find("from the new device"), std::string::npos);
}

// With 40 lines waiting and a one-hour pause, any pause between passes would stop the stream
// before 40 events. Receiving all 40 shows passes skip the pause while lines wait.
TEST_F(PollTaskTest, WhileLinesWaitPassesSkipThePauseAndACommandCalledMidStreamRunsAfterOnePass) {
    constexpr int LINES = 40;
    slot.emplace();
    slot->polls = &polls;
    slot->lines_waiting = LINES;
    for (int i = 0; i < LINES; ++i) slot->script.push_back({Step::Message, "line " + std::to_string(i)});
    // The command comes while the fifth pass polls.
    slot->during_poll = [this] {
        // The counter is raised before the hook runs, so this fires in the fifth poll only. The
        // command then lands after the fifth pass and before the sixth.
        if (polls.load() == 5) asio::post(state.device_strand(), [this] { recorder.note("command"); });
    };
    start(1h);  // a pause would stall the stream for good
    ASSERT_TRUE(recorder.wait([&] { return recorder.payloads.size() >= static_cast<std::size_t>(LINES); }));

    std::scoped_lock lock(recorder.mutex);
    ASSERT_EQ(recorder.payloads.size(), static_cast<std::size_t>(LINES));
    for (int i = 0; i < LINES; ++i) {
        EXPECT_EQ(recorder.payloads[static_cast<std::size_t>(i)],
                  app_lib::state::DeviceMessageReceived{unrecognized("line " + std::to_string(i))}.to_json());
    }
    // The first seven markers: five passes, the command, then the sixth pass. The command did not
    // wait for the stream of waiting lines to end.
    const std::vector<std::string> head(recorder.sequence.begin(), recorder.sequence.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"pass", "pass", "pass", "pass", "pass", "command", "pass"}));
}

// The parse error's own text follows the fixed "Poll error: " prefix.
TEST(PollErrorTextTest, PrefixesTheDeviceErrorText) {
    EXPECT_EQ(app_lib::state::poll_error_text(DeviceError::parse("Invalid axis index")),
              "Poll error: error parsing message from the device: Invalid axis index");
}

}  // namespace
