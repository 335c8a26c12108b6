/*
 * Tests the command frame built by make_command: how JSON arguments are read and checked, which
 * errors are answered, where bodies run, and which logging spans they open. The fixture registers
 * six commands over a real AppState. Each body records what it saw in Seen under its mutex, and a
 * span sink added for the fixture's lifetime counts spans. Calls go through the handler and wait
 * on a promise because a reply may come from another thread; each test then reads Seen and the
 * sink under their mutexes.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/frame.hpp"
#include "commands/registry.hpp"
#include "core/state.hpp"
#include "logging/logging.hpp"
#include "models/kesto_v4/types.hpp"
#include "support/command_host.hpp"

namespace {

namespace commands = app_lib::commands;
namespace logging = app_lib::logging;
using app_lib::ipc::CommandReply;
using app_lib::state::AppState;
using commands::CommandResult;
using commands::Param;
using qorv_hardware::devices::kesto_v4::KestoV4SerialDelimiterMode;
using qorv_hardware::messages::DevicePort;

// The target given to every command; the span tests compare each span's target with it.
constexpr std::string_view MODULE = "app_lib::commands::probe";

// Written by command bodies on other threads and read by the test thread, so every access takes
// `mutex`.
struct Seen {
    std::mutex mutex;
    int runs = 0;
    std::size_t axis = 0;
    std::uint8_t delimiter = 0;
    double multiplier = 0;
    KestoV4SerialDelimiterMode mode{};
    std::size_t delimiter_index = 0;
    bool on_strand = false;
    std::vector<int> order;
};

// Counts enters and closes, so a test can check that a span is entered and closed once per call.
class RecordingSpanSink : public logging::SpanSink {
public:
    void on_new_span(const logging::SpanRecord& span) override {
        std::scoped_lock lock(mutex);
        spans.push_back(span);
    }
    void on_enter(std::uint64_t) override {
        std::scoped_lock lock(mutex);
        ++enters;
    }
    void on_close(std::uint64_t) override {
        std::scoped_lock lock(mutex);
        ++closes;
    }
    std::mutex mutex;
    std::vector<logging::SpanRecord> spans;
    int enters = 0;
    int closes = 0;
};

class CommandFrameTest : public ::testing::Test {
protected:
    CommandFrameTest() {
        // A default filter is set so that a filter left by an earlier test cannot hide the info
        // spans these tests expect.
        logging::set_filter(logging::LogFilter());
        logging::add_span_sink(spans);
        std::vector<commands::CommandEntry> entries;
        // The last Param reads the JSON key delimiterIndex but logs the field as delimiter_index,
        // as the span test and the final argument case show.
        entries.push_back(commands::make_command(
            {"probe", MODULE},
            {Param("axis"), Param("delimiter"), Param("multiplier"), Param("mode"),
             Param("delimiterIndex", "delimiter_index")},
            [this](AppState& app, std::size_t axis, std::uint8_t delimiter, double multiplier,
                   KestoV4SerialDelimiterMode mode, std::size_t delimiter_index) -> CommandResult<void> {
                std::scoped_lock lock(seen.mutex);
                ++seen.runs;
                seen.axis = axis;
                seen.delimiter = delimiter;
                seen.multiplier = multiplier;
                seen.mode = mode;
                seen.delimiter_index = delimiter_index;
                // Records whether the body runs on the device strand; probe is expected to.
                seen.on_strand = app.device_strand().running_in_this_thread();
                return {};
            }));
        entries.push_back(commands::make_command(
            {"echo_port", MODULE}, {Param("port")},
            [](AppState&, DevicePort port) -> CommandResult<std::optional<DevicePort>> { return port; }));
        entries.push_back(commands::make_command({"fail", MODULE}, [](AppState&) -> CommandResult<void> {
            return std::unexpected(std::string("Not connected to KestoV4 device"));
        }));
        entries.push_back(commands::make_command(
            {"throw", MODULE}, [](AppState&) -> CommandResult<void> { throw std::runtime_error("boom"); }));
        // This body takes a PortScanner rather than AppState, and records whether it runs on the
        // strand anyway.
        entries.push_back(commands::make_command(
            {"unlocked", MODULE}, [this](const app_lib::state::PortScanner&) -> CommandResult<std::vector<DevicePort>> {
                std::scoped_lock lock(seen.mutex);
                seen.on_strand = state.device_strand().running_in_this_thread();
                return std::vector<DevicePort>{};
            }));
        // Appends `n` in the order the bodies ran, which the ordering test compares with dispatch
        // order.
        entries.push_back(commands::make_command({"ordered", MODULE}, {Param("n")},
                                                 [this](AppState&, std::size_t n) -> CommandResult<void> {
                                                     std::scoped_lock lock(seen.mutex);
                                                     seen.order.push_back(static_cast<int>(n));
                                                     return {};
                                                 }));
        registry = std::make_shared<const commands::CommandRegistry>(std::move(entries));
        handler = commands::make_command_handler(registry, state);
    }
    // The sink is removed so later tests do not write spans into this fixture's sink.
    ~CommandFrameTest() override { logging::remove_span_sink(spans); }

    CommandReply call(std::string_view name, std::string args) {
        // The reply closure holds the promise through a shared_ptr, so the promise lives as long
        // as the handler keeps the closure.
        auto promise = std::make_shared<std::promise<CommandReply>>();
        auto future = promise->get_future();
        handler(name, app_test::arguments_from_text(args),
                [promise](CommandReply reply) { promise->set_value(std::move(reply)); });
        // A reply that never comes turns into the failure "no answer" after 30 seconds instead of
        // hanging the test.
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            return CommandReply::failure("no answer");
        }
        return future.get();
    }

    Seen seen;
    std::shared_ptr<RecordingSpanSink> spans = std::make_shared<RecordingSpanSink>();
    AppState state;
    std::shared_ptr<const commands::CommandRegistry> registry;
    app_lib::ipc::CommandHandler handler;
};

struct ArgumentCase {
    const char* args;
    const char* answer;
};

// Valid values for every parameter after axis, so a call can be completed once axis is given.
const std::string VALID_TAIL = R"("delimiter":9,"multiplier":1.5,"mode":"tab","delimiterIndex":0)";

TEST_F(CommandFrameTest, ArgumentErrorsAnswerTheFrameTextAndNothingElseHappens) {
    const std::string missing_axis = "invalid args `axis` for command `probe`: command probe missing required key axis";
    // Texts that are not a JSON object, or not JSON at all, read as the first key missing. Keys
    // match case exactly. Integral floats such as 1.0 and 1e2 are still refused as usize, and 2^64
    // no longer fits an integer, so it arrives as a float.
    const std::vector<ArgumentCase> cases = {
        {"{}", missing_axis.c_str()},
        {"[]", missing_axis.c_str()},
        {"null", missing_axis.c_str()},
        {"\"axis\"", missing_axis.c_str()},
        {"{not json", missing_axis.c_str()},
        {R"({"Axis":1})", missing_axis.c_str()},
        {R"({"axis":1.0})",
         "invalid args `axis` for command `probe`: invalid type: floating point `1.0`, expected usize"},
        {R"({"axis":1e2})",
         "invalid args `axis` for command `probe`: invalid type: floating point `100.0`, expected usize"},
        {R"({"axis":-1})", "invalid args `axis` for command `probe`: invalid value: integer `-1`, expected usize"},
        {R"({"axis":"1"})", "invalid args `axis` for command `probe`: invalid type: string \"1\", expected usize"},
        {R"({"axis":null})", "invalid args `axis` for command `probe`: invalid type: null, expected usize"},
        {R"({"axis":true})", "invalid args `axis` for command `probe`: invalid type: boolean `true`, expected usize"},
        {R"({"axis":18446744073709551616})",
         "invalid args `axis` for command `probe`: invalid type: floating point `1.8446744073709552e19`, expected "
         "usize"},
        // The first argument that fails is the one reported; later ones are not read.
        {R"({"axis":-1,"mode":"bogus"})",
         "invalid args `axis` for command `probe`: invalid value: integer `-1`, expected usize"},
        {R"({"axis":0})", "invalid args `delimiter` for command `probe`: command probe missing required key delimiter"},
        {R"({"axis":0,"delimiter":256})",
         "invalid args `delimiter` for command `probe`: invalid value: integer `256`, expected u8"},
        {R"({"axis":0,"delimiter":-3})",
         "invalid args `delimiter` for command `probe`: invalid value: integer `-3`, expected u8"},
        {R"({"axis":0,"delimiter":[1]})",
         "invalid args `delimiter` for command `probe`: invalid type: sequence, expected u8"},
        {R"({"axis":0,"delimiter":1,"multiplier":null})",
         "invalid args `multiplier` for command `probe`: invalid type: null, expected f64"},
        {R"({"axis":0,"delimiter":1,"multiplier":"2"})",
         "invalid args `multiplier` for command `probe`: invalid type: string \"2\", expected f64"},
        {R"({"axis":0,"delimiter":1,"multiplier":2,"mode":"Tab"})",
         "invalid args `mode` for command `probe`: unknown variant `Tab`, expected one of `tab`, `space`, `comma`"},
        {R"({"axis":0,"delimiter":1,"multiplier":2,"mode":{"tab":true}})",
         "invalid args `mode` for command `probe`: invalid type: boolean `true`, expected unit"},
        {R"({"axis":0,"delimiter":1,"multiplier":2,"mode":{}})",
         "invalid args `mode` for command `probe`: invalid value: map, expected map with a single key"},
        {R"({"axis":0,"delimiter":1,"multiplier":2,"mode":0})",
         "invalid args `mode` for command `probe`: invalid type: integer `0`, expected string or map"},
        {R"({"axis":0,"delimiter":1,"multiplier":2,"mode":"tab","delimiter_index":1})",
         "invalid args `delimiterIndex` for command `probe`: command probe missing required key delimiterIndex"},
    };
    // Each case is checked apart, and the failing args are printed so the case can be found.
    for (const auto& c : cases) {
        const CommandReply reply = call("probe", c.args);
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_EQ(reply.payload, c.answer) << c.args;
    }
    // No body ran and no span opened, so argument errors are answered before the span and before
    // the device lock.
    std::scoped_lock lock(seen.mutex, spans->mutex);
    EXPECT_EQ(seen.runs, 0);
    EXPECT_TRUE(spans->spans.empty());
}

TEST_F(CommandFrameTest, BytesPayloadIsRefusedWithTheShellText) {
    auto promise = std::make_shared<std::promise<CommandReply>>();
    auto future = promise->get_future();
    // The command's own run is called with a bytes payload, bypassing the handler; the refusal
    // names the first parameter.
    registry->find("probe")->run(state, commands::BytesPayload{{1, 2, 3}},
                                 [promise](CommandReply reply) { promise->set_value(std::move(reply)); });
    const CommandReply reply = future.get();
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.payload,
              "invalid args `axis` for command `probe`: command probe expected a value for key axis but the IPC call "
              "used a bytes payload");
}

TEST_F(CommandFrameTest, ReadArgumentsReachTheBodyOnTheStrandInsideItsSpan) {
    // Unknown keys (extra, state) are ignored. The largest u64 and u8 values are accepted, an
    // integer 1 is taken as f64, and mode's map form with a null value selects Comma.
    const CommandReply reply = call(
        "probe",
        R"({"extra":[1,2],"axis":18446744073709551615,"delimiter":255,"multiplier":1,"mode":{"comma":null},"delimiterIndex":2,"state":"ignored"})");
    EXPECT_TRUE(reply.ok) << reply.payload;
    // A void body answers the JSON text null.
    EXPECT_EQ(reply.payload, "null");
    {
        std::scoped_lock lock(seen.mutex);
        EXPECT_EQ(seen.runs, 1);
        EXPECT_EQ(seen.axis, 18446744073709551615ull);
        EXPECT_EQ(seen.delimiter, 255);
        EXPECT_EQ(seen.multiplier, 1.0);
        EXPECT_EQ(seen.mode, KestoV4SerialDelimiterMode::Comma);
        EXPECT_EQ(seen.delimiter_index, 2u);
        EXPECT_TRUE(seen.on_strand);
    }
    std::scoped_lock lock(spans->mutex);
    ASSERT_EQ(spans->spans.size(), 1u);
    const auto& span = spans->spans[0];
    EXPECT_EQ(span.name, "probe");
    EXPECT_EQ(span.target, MODULE);
    EXPECT_EQ(span.level, logging::Level::Info);
    // Unsigned fields log as uint64, the enum logs as its variant name Comma, and the key is
    // delimiter_index rather than delimiterIndex.
    const std::vector<logging::SpanField> expected = {
        {"axis", std::uint64_t{18446744073709551615ull}},
        {"delimiter", std::uint64_t{255}},
        {"multiplier", 1.0},
        {"mode", std::string("Comma")},
        {"delimiter_index", std::uint64_t{2}},
    };
    EXPECT_EQ(span.fields, expected);
    EXPECT_EQ(spans->enters, 1);
    EXPECT_EQ(spans->closes, 1);
}

TEST_F(CommandFrameTest, PortArgumentShowsInItsLogFormAndResultIsCompactJson) {
    // The unknown key k is ignored, and the echoed port comes back in a fixed key order, whatever
    // order it was sent in.
    const CommandReply reply = call(
        "echo_port", R"({"port":{"fwVersion":"x","baudRate":"b19200","type":"kestoV3","comPort":"/dev/pts/9","k":1}})");
    EXPECT_TRUE(reply.ok) << reply.payload;
    EXPECT_EQ(reply.payload, R"({"type":"kestoV3","comPort":"/dev/pts/9","baudRate":"b19200","fwVersion":"x"})");
    std::scoped_lock lock(spans->mutex);
    ASSERT_EQ(spans->spans.size(), 1u);
    ASSERT_EQ(spans->spans[0].fields.size(), 1u);
    EXPECT_EQ(spans->spans[0].fields[0].name, "port");
    // In the span the port appears in its log form, not as JSON.
    EXPECT_EQ(std::get<std::string>(spans->spans[0].fields[0].value),
              R"(KestoV3 { com_port: "/dev/pts/9", baud_rate: B19200, fw_version: "x" })");
}

TEST_F(CommandFrameTest, BodyErrorsAndThrowsAreAnsweredAndTheLockIsFreedAgain) {
    const CommandReply failed = call("fail", "{}");
    EXPECT_FALSE(failed.ok);
    // A body's error text is answered verbatim.
    EXPECT_EQ(failed.payload, "Not connected to KestoV4 device");

    const CommandReply thrown = call("throw", "{}");
    EXPECT_FALSE(thrown.ok);
    // A thrown exception becomes the fixed internal-error text for the command name, not the
    // exception's message.
    EXPECT_EQ(thrown.payload, commands::internal_error_text("throw"));

    // An ordered call succeeding after these shows the device lock was freed on both the error
    // path and the throw path.
    EXPECT_TRUE(call("ordered", R"({"n":1})").ok);
    std::scoped_lock lock(spans->mutex);
    EXPECT_EQ(spans->spans.size(), 3u);
    EXPECT_EQ(spans->closes, 3) << "a span closes on every way out of the body";
}

TEST_F(CommandFrameTest, UnlockedBodiesRunOffTheStrand) {
    const CommandReply reply = call("unlocked", "{}");
    EXPECT_TRUE(reply.ok);
    // The empty vector is answered as the JSON text [].
    EXPECT_EQ(reply.payload, "[]");
    std::scoped_lock lock(seen.mutex);
    EXPECT_FALSE(seen.on_strand);
}

TEST_F(CommandFrameTest, CallsReachTheDeviceLockInDispatchOrder) {
    std::vector<std::future<CommandReply>> answers;
    // Forty calls are dispatched back to back without waiting, so they queue together and their
    // bodies must still run in order 0 to 39.
    for (int n = 0; n < 40; ++n) {
        auto promise = std::make_shared<std::promise<CommandReply>>();
        answers.push_back(promise->get_future());
        handler("ordered", nlohmann::json{{"n", n}},
                [promise](CommandReply reply) { promise->set_value(std::move(reply)); });
    }
    for (auto& answer : answers) {
        EXPECT_TRUE(answer.get().ok);
    }
    std::scoped_lock lock(seen.mutex);
    ASSERT_EQ(seen.order.size(), 40u);
    for (int n = 0; n < 40; ++n) {
        EXPECT_EQ(seen.order[static_cast<std::size_t>(n)], n);
    }
}

TEST_F(CommandFrameTest, NoSpanWhenTheFilterTurnsInformationOff) {
    // The commands target is raised to warn, so probe's info span is filtered out while the body
    // still runs.
    logging::set_filter(*logging::LogFilter::parse("info,app_lib::commands=warn"));
    const CommandReply reply = call("probe", R"({"axis":1,)" + VALID_TAIL + "}");
    // The filter is restored before any assertion, so a failing expectation cannot leave it set
    // for later tests.
    logging::set_filter(logging::LogFilter());
    EXPECT_TRUE(reply.ok) << reply.payload;
    std::scoped_lock lock(seen.mutex, spans->mutex);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_TRUE(spans->spans.empty());
}

TEST_F(CommandFrameTest, TheDispatcherTakesAKnownNameAndItsCommandAnswersThroughTheRequest) {
    auto promise = std::make_shared<std::promise<CommandReply>>();
    auto answer = promise->get_future();
    commands::CommandRequest request{"ordered", nlohmann::json{{"n", 7}},
                                     [promise](CommandReply reply) { promise->set_value(std::move(reply)); }};
    // dispatch_command returns true for a known name, and the answer arrives later through
    // request.reply.
    EXPECT_TRUE(commands::dispatch_command(*registry, state, request));
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const CommandReply reply = answer.get();
    EXPECT_TRUE(reply.ok) << reply.payload;
    EXPECT_EQ(reply.payload, "null");
    std::scoped_lock lock(seen.mutex);
    EXPECT_EQ(seen.order, std::vector<int>{7});
}

TEST_F(CommandFrameTest, UnknownNamesAreRefusedAsSentOnceAndRunNothing) {
    // Names must match exactly: a case change, a leading or trailing space, a prefix, an extension
    // and the empty name are all refused.
    for (const char* name : {"Probe", " probe", "probe ", "prob", "probe_", ""}) {
        const CommandReply reply = call(name, "{}");
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.payload, "Command " + std::string(name) + " not found");
        // The refusal comes at once, on the caller's thread, and only once.
        std::vector<std::string> answers;
        // `answers` is a local read right after the call returns, so one entry proves the refusal
        // was synchronous and given exactly once.
        handler(name, nlohmann::json::object(),
                [&answers](CommandReply refusal) { answers.push_back(refusal.payload); });
        EXPECT_EQ(answers, std::vector<std::string>{"Command " + std::string(name) + " not found"}) << name;
        // The dispatcher answers nothing itself: it says no command has the name and leaves the
        // reply with the caller.
        int answered = 0;
        commands::CommandRequest request{name, nlohmann::json::object(), [&answered](CommandReply) { ++answered; }};
        EXPECT_FALSE(commands::dispatch_command(*registry, state, request)) << name;
        EXPECT_EQ(answered, 0);
        // The reply callable is still in the request, showing the dispatcher neither used it nor
        // moved it out.
        EXPECT_TRUE(request.reply) << name;
    }
    // None of these names reached probe, and no span was opened for them.
    std::scoped_lock lock(seen.mutex, spans->mutex);
    EXPECT_EQ(seen.runs, 0);
    EXPECT_TRUE(spans->spans.empty());
}

}  // namespace
