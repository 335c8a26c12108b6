// The real window under a display of its own: the page loads from the embedded assets, calls
// reach the command handler and come back, events reach the page's listeners, and nothing
// outside the program's own top-level page can call.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../support/virtual_display.hpp"
#include "config/app_config.hpp"
#include "shell/shell.hpp"
#include "shell/window_probe.hpp"

namespace app_config {
// The fixture asset set the shared window suite loads in place of page_assets.
EmbeddedAssetSet fixture_assets();
}

namespace {

using namespace std::chrono_literals;
using app_lib::shell::MainWindow;
using app_lib::shell::WindowProbe;
using nlohmann::json;

// Generous: a loaded two-core machine starts a web process slowly.
constexpr auto kPatience = 60s;

using app_test::VirtualDisplay;

using app_lib::ipc::CommandReply;

// A value this double spells out as text, carried as the core's JSON text.
app_lib::ipc::JsonText raw_json(std::string_view text) {
    // Writes `text` into the JsonText without parsing it again, so echo sends back the page's
    // arguments exactly as nlohmann::json dumped them.
    return app_lib::ipc::JsonText::written([&](qorv_hardware::json::Writer& w) { w.raw(text); });
}

// Stands in for the command dispatcher; runs on the main thread, answers from workers.
struct FakeCore {
    // One recorded invocation, with the command and arguments as the handler received them.
    struct Call {
        std::string cmd;
        json args;
    };
    // Appended only from the handler, which runs on the main thread, so tests read it without
    // locking.
    std::vector<Call> calls;
    // Replies kept back by "hold", for a test to answer later and in an order of its choosing.
    std::vector<app_lib::ipc::ReplyFn> held;
    // Threads that answer "echo" and "fail" off the main thread; jthread joins each one when
    // FakeCore is destroyed.
    std::vector<std::jthread> workers;

    bool saw(std::string_view cmd) const {
        return std::ranges::any_of(calls, [&](const Call& c) { return c.cmd == cmd; });
    }

    app_lib::ipc::CommandHandler handler() {
        // Each command tests one reply path: answered from a worker ("echo", "fail"), answered
        // right away ("quote", port queries), answered twice ("twice"), never answered ("silent"),
        // answered later ("hold"), and any other name fails as not found.
        return [this](std::string_view cmd, json args, app_lib::ipc::ReplyFn reply) {
            calls.push_back({std::string(cmd), args});
            if (cmd == "echo") {
                // `reply` is copied into the worker because the thread keeps running after the
                // handler has returned.
                workers.emplace_back([reply, text = args.dump()] { reply(CommandReply::success(raw_json(text))); });
            } else if (cmd == "fail") {
                workers.emplace_back([reply] { reply(CommandReply::failure("Invalid axis index")); });
            } else if (cmd == "quote") {
                // The message holds quotes, a backslash, a closing script tag and a line-separator
                // character, all of which have to arrive in the page unchanged.
                reply(CommandReply::failure("say \"hi\" \\ </script> \xe2\x80\xa8 done"));
            } else if (cmd == "twice") {
                reply(CommandReply::success(raw_json("1")));
                reply(CommandReply::success(raw_json("2")));
            } else if (cmd == "silent") {
                // Drops the reply without calling it.
            } else if (cmd == "hold") {
                held.push_back(std::move(reply));
            } else if (cmd == "get_available_ports") {
                reply(CommandReply::success(raw_json("[]")));
            } else if (cmd == "get_connected_port" || cmd == "get_current_settings") {
                reply(CommandReply::success(app_lib::ipc::JsonText::null()));
            } else {
                reply(CommandReply::failure("Command " + std::string(cmd) + " not found"));
            }
        };
    }
};

// Starts the script and keeps the main loop turning until its callback has stored a result; if
// kPatience runs out first, the result is an error instead.
app_lib::shell::ScriptResult run_script(WindowProbe& window, std::string_view body) {
    std::optional<app_lib::shell::ScriptResult> result;
    window.run_script(body, [&](app_lib::shell::ScriptResult r) { result = std::move(r); });
    if (!app_lib::shell::iterate_until([&] { return result.has_value(); }, kPatience)) {
        return std::unexpected(std::string("the script did not finish"));
    }
    return *result;
}

json run_json(WindowProbe& window, std::string_view body) {
    auto result = run_script(window, body);
    EXPECT_TRUE(result) << (result ? "" : result.error()) << "\nscript: " << body;
    // Parsing with exceptions turned off means text that is not JSON yields a discarded value
    // instead of throwing; a failed script is reported once above and gives a null value.
    return result ? json::parse(*result, nullptr, false) : json();
}

// Lets the web process paint what the page has rendered before a screenshot; only the picture
// depends on it, no assertion does.
void settle(WindowProbe& window) {
    // Two nested animation frames make sure at least one frame was produced; the loop then runs
    // for another 500 ms, with a one-second cap.
    run_script(window, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));");
    const auto until = std::chrono::steady_clock::now() + 500ms;
    app_lib::shell::iterate_until([&] { return std::chrono::steady_clock::now() >= until; }, 1s);
}

// What a page call ends with, as the page sees it.
constexpr std::string_view kOutcome = R"js(
  const outcome = async (promise) => {
    try { return { resolved: await promise }; }
    catch (e) { return { rejected: e, type: typeof e }; }
  };
)js";

// Every test in the suite shares one window, opened once because a web process is slow to start.
// FakeCore's `calls` and `held` keep growing from test to test, so tests compare counts against a
// value taken at their start.
class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        core_ = new FakeCore;
        context_ = new app_config::AppContext(app_config::build_app_context(app_config::fixture_assets()));
        // core_ must exist before this call because the handler captures it.
        auto opened = MainWindow::open(*context_, core_->handler());
        ASSERT_TRUE(opened) << opened.error();
        // Takes the window out of its owning pointer so it lasts past this function;
        // TearDownTestSuite deletes it.
        window_ = opened->release();
        probe_ = new WindowProbe(*window_);
        // No test runs before the first page load has finished.
        ASSERT_TRUE(app_lib::shell::iterate_until([] { return probe_->finished_loads() >= 1; }, kPatience));
    }
    static void TearDownTestSuite() {
        // Deletes in reverse order of construction, each object before the one it was built from.
        delete probe_;
        delete window_;
        delete core_;  // joins the workers
        delete context_;
    }

    // Wraps the expression in `outcome`, so a resolved call gives {"resolved": value} and a
    // rejected one gives {"rejected": error, "type": typeof error}.
    static json call(std::string_view expression) {
        return run_json(*probe_, std::string(kOutcome) + "return await outcome(" + std::string(expression) + ");");
    }

    static inline FakeCore* core_ = nullptr;
    static inline app_config::AppContext* context_ = nullptr;
    static inline MainWindow* window_ = nullptr;
    static inline WindowProbe* probe_ = nullptr;
};

TEST_F(MainWindowTest, OpensTheConfiguredWindowOnTheEmbeddedPage) {
    EXPECT_EQ(probe_->uri(), "qorv://localhost/index.html");
    EXPECT_EQ(probe_->title(), "Tarvexon Device Configuration");  // not the document's title
    EXPECT_EQ(run_json(*probe_, "return document.title;"), "Fixture document title");
    EXPECT_EQ(probe_->default_size(), (app_config::LogicalSize{800, 600}));
    EXPECT_EQ(probe_->min_size(), (app_config::LogicalSize{512, 400}));

    // The module script and the stylesheet came through the scheme with types the view accepts.
    const json page = run_json(*probe_, R"js(
      return { ran: window.fixture.moduleRan, origin: window.fixture.origin, bridge: window.fixture.hasIpc,
               heading: getComputedStyle(document.querySelector("h1")).color };)js");
    EXPECT_EQ(page["ran"], true);
    EXPECT_EQ(page["origin"], "qorv://localhost");
    EXPECT_EQ(page["bridge"], true);
    // This computed colour can only come from the fixture stylesheet, which shows the CSS was
    // served and applied.
    EXPECT_EQ(page["heading"], "rgb(29, 78, 216)");
}

TEST_F(MainWindowTest, PublishesTheDefaultIconToTheWindowManager) {
    const auto icon = probe_->published_icon();
    // The published property is width, height, then one ARGB value per pixel: 2 + 32×32 = 1026
    // entries.
    ASSERT_EQ(icon.size(), 2u + 32u * 32u);
    EXPECT_EQ(icon[0], 32u);
    EXPECT_EQ(icon[1], 32u);
    const auto rgba = app_config::default_window_icon_rgba();
    for (std::size_t i = 0; i < 32u * 32u; ++i) {
        // Packs each RGBA quadruple as alpha, red, green, blue; for example r=1, g=2, b=3, a=255
        // gives 0xFF010203.
        const unsigned long argb = (static_cast<unsigned long>(rgba[i * 4 + 3]) << 24) |
                                   (static_cast<unsigned long>(rgba[i * 4]) << 16) |
                                   (static_cast<unsigned long>(rgba[i * 4 + 1]) << 8) | rgba[i * 4 + 2];
        ASSERT_EQ(icon[2 + i], argb) << "pixel " << i;
    }
}

TEST_F(MainWindowTest, ServesAssetsWithTheirTypesAndRefusesUnknownPaths) {
    const json answers = run_json(*probe_, R"js(
      const probe = async (path) => {
        const r = await fetch(path);
        return { status: r.status, type: r.headers.get("content-type"), size: (await r.arrayBuffer()).byteLength };
      };
      return { js: await probe("/assets/fixture.js"), css: await probe("/assets/fixture.css"),
               svg: await probe("/mark.svg"), missing: await probe("/assets/missing.js") };)js");
    EXPECT_EQ(answers["js"]["status"], 200);
    EXPECT_EQ(answers["js"]["type"], "text/javascript");
    // The body fetched must be as long as the asset's plain_size.
    EXPECT_EQ(answers["js"]["size"], context_->assets.find("/assets/fixture.js")->plain_size);
    EXPECT_EQ(answers["css"]["type"], "text/css");
    EXPECT_EQ(answers["svg"]["type"], "image/svg+xml");
    EXPECT_EQ(answers["missing"]["status"], 404);
}

TEST_F(MainWindowTest, ACommandCalledFromThePageAnswers) {
    const json echoed =
        call(R"js(window.__qorvIpc.invoke("echo", { axis: 3, name: "a \"b\" \u2028", list: [1, 2.5, true, null] }))js");
    EXPECT_EQ(echoed["resolved"], json::parse(R"({"axis":3,"name":"a \"b\" \u2028","list":[1,2.5,true,null]})"));
    EXPECT_EQ(core_->calls.back().cmd, "echo");

    // A call made without arguments reaches the handler with an empty object.
    EXPECT_EQ(call(R"js(window.__qorvIpc.invoke("echo"))js")["resolved"], json::object());
    EXPECT_EQ(core_->calls.back().args, json::object());
    EXPECT_EQ(call(R"js(window.__qorvIpc.invoke("get_connected_port"))js")["resolved"], nullptr);
    // Only the first of the two replies settles the promise; the second changes nothing.
    EXPECT_EQ(call(R"js(window.__qorvIpc.invoke("twice"))js")["resolved"], 1);
}

TEST_F(MainWindowTest, ARefusedCallRejectsWithTheErrorStringItself) {
    struct Case {
        std::string expression;
        std::string error;
    };
    // Besides the handler's own failures, the bridge makes up messages of its own: for a reply
    // that was dropped, for arguments that are not an object, and for a command the window may not
    // call.
    const std::vector<Case> cases{
        {R"js(window.__qorvIpc.invoke("fail", { axis: 9 }))js", "Invalid axis index"},
        {R"js(window.__qorvIpc.invoke("quote"))js", "say \"hi\" \\ </script> \xe2\x80\xa8 done"},
        {R"js(window.__qorvIpc.invoke("no_such_command"))js", "Command no_such_command not found"},
        {R"js(window.__qorvIpc.invoke("silent"))js", "the command ended without an answer"},
        {R"js(window.__qorvIpc.invoke("echo", [1, 2]))js", "the arguments of command echo are not a JSON object"},
        {R"js(window.__qorvIpc.invoke("plugin:dialog|open", {}))js", "plugin:dialog|open not allowed for window main"},
    };
    for (const auto& c : cases) {
        const json outcome = call(c.expression);
        // The page must get the error string itself, not an Error object.
        EXPECT_EQ(outcome["type"], "string") << c.expression << " -> " << outcome.dump();
        EXPECT_EQ(outcome["rejected"], c.error) << c.expression;
    }
}

// The handler gets the value the page sent, parsed once: no float is rewritten on the way.
TEST_F(MainWindowTest, ArgumentsReachTheHandlerAsThePageSentThem) {
    call(R"js(window.__qorvIpc.invoke("echo", { m: 1.23456789012345, low: 0.1, tiny: 5e-324, whole: 2,
                                                neg: -0.0, text: "caf\u00e9 \ud83d\ude00" }))js");
    ASSERT_EQ(core_->calls.back().cmd, "echo");
    const json& args = core_->calls.back().args;
    // Exact equality holds only if the number was parsed once, straight into the nearest double.
    EXPECT_EQ(args["m"].get<double>(), 1.23456789012345);
    EXPECT_EQ(args["low"].get<double>(), 0.1);
    EXPECT_EQ(args["tiny"].get<double>(), 5e-324);
    // A whole number such as 2 arrives as an unsigned integer, not as a double.
    EXPECT_TRUE(args["whole"].is_number_unsigned());
    EXPECT_EQ(args["text"], "caf\xc3\xa9 \xf0\x9f\x98\x80");
}

// JSON.stringify writes a lone surrogate as the escape "\ud800", which JSON text cannot carry:
// the call is still answered, and the handler never sees it.
TEST_F(MainWindowTest, ACallWhoseArgumentsHoldALoneSurrogateIsAnswered) {
    const auto before = core_->calls.size();
    // A lone high surrogate, a lone low one, a high one between two letters, and a low one placed
    // before a high one.
    for (const std::string text : {R"(\ud800)", R"(\udfff)", R"(a\ud83dz)", R"(\ude00\ud83d)"}) {
        const json outcome =
            call(R"js(window.__qorvIpc.invoke("echo", { axis: 1, nested: [{ text: ")js" + text + R"js(" }] }))js");
        EXPECT_EQ(outcome["type"], "string") << text << " -> " << outcome.dump();
        EXPECT_EQ(outcome["rejected"],
                  "the arguments of command echo are not valid JSON: a string holds a lone UTF-16 surrogate")
            << text;
    }
    // None of the four calls reached the handler.
    EXPECT_EQ(core_->calls.size(), before);
    // The bridge goes on answering.
    EXPECT_EQ(call(R"js(window.__qorvIpc.invoke("echo", { after: "\ud83d\ude00" }))js")["resolved"]["after"],
              "\xf0\x9f\x98\x80");
}

TEST_F(MainWindowTest, BuiltInCommandsOfTheDefaultSetAnswerWithoutTheDispatcher) {
    const auto before = core_->calls.size();
    EXPECT_EQ(call(R"js(window.__qorvIpc.invoke("plugin:app|version"))js")["resolved"], "0.1.1");
    EXPECT_EQ(call(R"js(window.__qorvIpc.invoke("plugin:app|name"))js")["resolved"], "Tarvexon Configurator");
    // Both commands were answered without adding a call to the dispatcher.
    EXPECT_EQ(core_->calls.size(), before);
}

TEST_F(MainWindowTest, EventsReachEveryListenerInOrder) {
    // Emitting from a worker thread checks that events sent from another thread are handed over to
    // the main loop; nothing reaches the page until the loop below runs.
    const auto emit = window_->event_emitter();
    std::thread worker([&] {
        emit("tick", R"({"n":1})");
        emit("unheard", R"({"n":0})");
        emit("tick", R"({"n":2,"text":"</script>\u2028"})");
    });
    worker.join();
    json events;
    ASSERT_TRUE(app_lib::shell::iterate_until(
        [&] {
            events = run_json(*probe_, "return window.fixture.events;");
            // The fixture page has two listeners, "first" and "second", for "tick", and none for
            // "unheard", so the two ticks make four entries.
            return events.size() >= 4;
        },
        kPatience));
    const json expected = json::parse(R"([["first",{"n":1}],["second",{"n":1}],
        ["first",{"n":2,"text":"</script>\u2028"}],["second",{"n":2,"text":"</script>\u2028"}]])");
    EXPECT_EQ(events, expected);
}

TEST_F(MainWindowTest, FramesOtherThanTheTopPageCannotCall) {
    const auto calls_before = core_->calls.size();
    // A sandboxed frame (an origin of its own) and a same-origin frame both reach the message
    // handler directly, but neither holds the top page's token.
    const json frames = run_json(*probe_, R"js(
      const attempt = `<script>
        const tries = [];
        try { window.webkit.messageHandlers.qorv.postMessage(JSON.stringify(
          { token: "guess", session: "s", id: 1, cmd: "from_frame", kind: "invoke", args: {} })); tries.push("posted"); }
        catch (e) { tries.push("post failed"); }
        try { window.parent.__qorvIpc.invoke("from_frame_via_parent"); tries.push("parent reached"); }
        catch (e) { tries.push("parent refused"); }
        window.parent.postMessage({ tries }, "*");
      </script>`;
      const run = (sandbox) => new Promise((resolve) => {
        const frame = document.createElement("iframe");
        if (sandbox) frame.setAttribute("sandbox", "allow-scripts");
        const done = (event) => { if (event.source === frame.contentWindow) {
          window.removeEventListener("message", done); frame.remove(); resolve(event.data.tries); } };
        window.addEventListener("message", done);
        frame.srcdoc = attempt;
        document.body.appendChild(frame);
      });
      return { sandboxed: await run(true) };)js");
    // The sandboxed frame can post to the handler, but its guessed token is refused, and reaching
    // into the parent throws.
    EXPECT_EQ(frames["sandboxed"], json::parse(R"(["posted","parent refused"])"));

    // The top page itself posting without the token is refused as well.
    run_json(*probe_, R"js(window.webkit.messageHandlers.qorv.postMessage(JSON.stringify(
        { session: "s", id: 1, cmd: "from_frame", kind: "invoke", args: {} })); return null;)js");
    // Messages are handled in order: once this call is answered, the earlier ones were seen.
    EXPECT_EQ(call(R"js(window.__qorvIpc.invoke("echo", { after: true }))js")["resolved"]["after"], true);
    // Exactly one new call, the echo: neither the frame's message nor the top page's post without
    // a token reached the handler.
    ASSERT_EQ(core_->calls.size(), calls_before + 1);
    EXPECT_EQ(core_->calls.back().cmd, "echo");
}

TEST_F(MainWindowTest, NavigationToAnotherOriginIsRefused) {
    struct Case {
        std::string target;
        bool from_page;  // else the view is told to go there, as it is when a file is dropped on it
    };
    const std::vector<Case> cases{
        {"https://example.invalid/", true}, {"qorv://elsewhere/index.html", true}, {"https://example.invalid/", false},
        {"file:///etc/hostname", false},    {"data:text/html,<p>x</p>", false},
    };
    for (const auto& c : cases) {
        // The refusal count from before the attempt; each case waits until it goes up.
        const int refused = probe_->refused_navigations();
        if (c.from_page) {
            // json(...).dump() yields a double-quoted, escaped string that is also a valid
            // JavaScript literal.
            run_json(*probe_, "window.location.href = " + json(c.target).dump() + "; return null;");
        } else {
            probe_->navigate(c.target);
        }
        ASSERT_TRUE(app_lib::shell::iterate_until([&] { return probe_->refused_navigations() > refused; }, kPatience))
            << c.target;
        // After every refusal the view is still on the embedded page.
        EXPECT_EQ(probe_->uri(), "qorv://localhost/index.html") << c.target;
    }
    // The bridge still answers after all those refused navigations.
    EXPECT_EQ(call(R"js(window.__qorvIpc.invoke("echo", { still: "here" }))js")["resolved"]["still"], "here");
}

TEST_F(MainWindowTest, AnAnswerMeantForAnEarlierDocumentIsNotTakenAfterAReload) {
    // Clears replies held by earlier tests, so the indices 0 and 1 below belong to this test.
    core_->held.clear();
    // This reply is never given before the reload, so it is still pending when the old document
    // goes away.
    run_json(*probe_, R"js(window.__qorvIpc.invoke("hold"); return null;)js");
    ASSERT_TRUE(app_lib::shell::iterate_until([&] { return core_->held.size() == 1; }, kPatience));

    const int loads = probe_->finished_loads();
    // Loading the same URL again replaces the document, and the call numbering starts over.
    probe_->navigate("qorv://localhost/index.html");
    ASSERT_TRUE(app_lib::shell::iterate_until([&] { return probe_->finished_loads() > loads; }, kPatience));

    // The new document's first call has the same call number as the old one's.
    run_json(*probe_, R"js(window.result = "pending";
        window.__qorvIpc.invoke("hold").then((v) => { window.result = v; }); return null;)js");
    ASSERT_TRUE(app_lib::shell::iterate_until([&] { return core_->held.size() == 2; }, kPatience));
    // The old document's reply goes first; the new document must not take it, even though its call
    // number is the same.
    core_->held[0](CommandReply::success(app_lib::ipc::JsonText::string("stale")));
    core_->held[1](CommandReply::success(app_lib::ipc::JsonText::string("fresh")));
    json result;
    ASSERT_TRUE(app_lib::shell::iterate_until(
        [&] {
            result = run_json(*probe_, "return window.result;");
            // Keeps polling until the new document's promise has settled and changed `result`.
            return result != "pending";
        },
        kPatience));
    EXPECT_EQ(result, "fresh");
}

TEST_F(MainWindowTest, Screenshot) {
    const std::filesystem::path png = std::filesystem::path(QORV_SCREENSHOT_DIR) / "shell_fixture_window.png";
    settle(*probe_);
    EXPECT_TRUE(probe_->save_screenshot(png));
    // Anything over 1000 bytes shows a real picture was written and not an empty file.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

// Opens a window of its own on the built page assets, apart from the shared fixture window.
TEST(RealPageTest, ThePageBuildRendersInTheWindow) {
    FakeCore core;
    const auto context = app_config::build_app_context(app_config::page_assets());
    auto opened = MainWindow::open(context, core.handler());
    ASSERT_TRUE(opened) << opened.error();
    // The window stays owned by `opened` for the whole test; the probe only refers to it.
    WindowProbe window(**opened);
    // The page's module script ran (its mark; the root holds the pre-rendered card before it) and
    // rendered into "root", and its stylesheet applies.
    json page;
    ASSERT_TRUE(app_lib::shell::iterate_until(
        [&] {
            page = run_json(window, R"js(
              const root = document.getElementById("root");
              const ran = performance.getEntriesByName("page-script-start").length > 0;
              return { rendered: ran && root !== null && root.childElementCount > 0,
                       rules: Array.from(document.styleSheets).reduce((n, s) => n + s.cssRules.length, 0),
                       bridge: typeof window.__qorvIpc };)js");
            // The performance mark shows the module script ran, since the root is not empty even
            // before that.
            return page["rendered"] == true;
        },
        kPatience))
        << page.dump();
    EXPECT_GT(page["rules"], 0);
    EXPECT_EQ(page["bridge"], "object");
    EXPECT_EQ(window.title(), "Tarvexon Device Configuration");
    settle(window);
    EXPECT_TRUE(window.save_screenshot(std::filesystem::path(QORV_SCREENSHOT_DIR) / "shell_real_page_window.png"));
}

}  // namespace

// The virtual display is a global environment, so it is up before any suite opens a window; Google
// Test takes ownership of it and deletes it at the end.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new VirtualDisplay);
    return RUN_ALL_TESTS();
}
