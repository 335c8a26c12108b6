// The bridge's wire protocol and address rules, without a window.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "commands/linear_multiplier.hpp"
#include "commands/registry.hpp"
#include "config/app_config.hpp"
#include "core/state.hpp"
#include "shell/bridge_protocol.hpp"

namespace {

using app_lib::shell::IpcRequest;
using nlohmann::json;

// The token every test expects; envelope and the literal messages below embed this same text.
constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

// The JSON string literals a generated script passes, in order, read back as JSON values.
std::vector<json> script_arguments(const std::string& script) {
    // Takes the call after the "&&" guard and parses its argument list as a JSON array: for
    // "g&&f(1,2);" the "(" is at 4, the slice starts at 5 and runs 10-4-3 = 3 characters, giving
    // "1,2" and so [1,2].
    const auto open = script.find('(', script.find("&&"));
    EXPECT_NE(open, std::string::npos);
    EXPECT_TRUE(script.ends_with(");"));
    return json::parse("[" + script.substr(open + 1, script.size() - open - 3) + "]");
}

// A well-formed invoke from session "s" with id 1; the argument text goes in unescaped, so a test
// can place malformed or oversized arguments.
std::string envelope(std::string_view cmd, std::string_view args_text) {
    return R"({"token":"0123456789abcdef0123456789abcdef","session":"s","id":1,"cmd":")" + std::string(cmd) +
           R"(","kind":"invoke","args":)" + std::string(args_text) + "}";
}

// The arguments mix an unsigned integer, a float, a large exponent, an escaped U+2028 and quotes,
// and nested nulls and booleans; all must come back unchanged.
TEST(ShellParseRequest, ReadsACallAndKeepsItsArgumentsAsParsed) {
    const auto request = app_lib::shell::parse_request(
        R"({"token":"0123456789abcdef0123456789abcdef","session":"s1","id":7,"cmd":"kesto_v4_set_units_reported",
            "kind":"invoke","args":{"axis":3,"units":"mm","factor":1.0,"big":1e21,"text":"a\u2028\"b\"","nested":{"l":[-1,0.5,null,false]}}})",
        kToken);
    ASSERT_TRUE(request) << request.error().reason;
    EXPECT_EQ(request->session, "s1");
    EXPECT_EQ(request->id, 7u);
    EXPECT_EQ(request->cmd, "kesto_v4_set_units_reported");
    // A float stays a float for the command's readers, an integer an integer.
    EXPECT_TRUE(request->args["factor"].is_number_float());
    // A non-negative integer reads as unsigned in nlohmann::json, so the command's readers see 3
    // as an integer.
    EXPECT_TRUE(request->args["axis"].is_number_unsigned());
    EXPECT_EQ(
        request->args,
        json::parse(
            R"({"axis":3,"units":"mm","factor":1.0,"big":1e21,"text":"a\u2028\"b\"","nested":{"l":[-1,0.5,null,false]}})"));
}

TEST(ShellParseRequest, MissingOrNullArgumentsBecomeAnEmptyObject) {
    // The empty text leaves out the args key entirely; the other sets it to null.
    for (const std::string args : {"", R"(,"args":null)"}) {
        const auto request = app_lib::shell::parse_request(
            R"({"token":"0123456789abcdef0123456789abcdef","session":"s","id":1,"cmd":"get_available_ports","kind":"invoke")" +
                args + "}",
            kToken);
        ASSERT_TRUE(request) << args;
        EXPECT_EQ(request->args, json::object());
    }
}

TEST(ShellParseRequest, RefusesWhatIsNotAWellFormedCallFromThePage) {
    struct Case {
        std::string message;
        std::optional<std::string> answer;  // the refusal the page gets; none: the message is dropped
    };
    const std::string token = R"("token":"0123456789abcdef0123456789abcdef")";
    // A value under "a" that gives the arguments `levels` levels, their own object counted.
    const auto nested = [](std::size_t levels) { return std::string(levels - 1, '[') + std::string(levels - 1, ']'); };
    // Until the token, session and id are read nobody can be answered, so those refusals drop the
    // message; wrong or non-string tokens and negative, fractional or string ids fall there. Once
    // they are read, every refusal names session s and id 1.
    const std::vector<Case> cases{
        {"not json", std::nullopt},
        {"[1,2]", std::nullopt},
        {R"({"session":"s","id":1,"cmd":"x","kind":"invoke"})", std::nullopt},
        {R"({"token":"guess","session":"s","id":1,"cmd":"x","kind":"invoke"})", std::nullopt},
        {R"({"token":12,"session":"s","id":1,"cmd":"x","kind":"invoke"})", std::nullopt},
        {"{" + token + R"(,"id":1,"cmd":"x","kind":"invoke"})", std::nullopt},
        {"{" + token + R"(,"session":"s","id":-1,"cmd":"x","kind":"invoke"})", std::nullopt},
        {"{" + token + R"(,"session":"s","id":1.5,"cmd":"x","kind":"invoke"})", std::nullopt},
        {"{" + token + R"(,"session":"s","id":"1","cmd":"x","kind":"invoke"})", std::nullopt},
        // Unreadable before the session and id are known: nobody to answer.
        {"{" + token + R"(,"session":"\ud800","id":1,"cmd":"x","kind":"invoke"})", std::nullopt},
        {"{" + token + R"(,"session":"s","id":1,"cmd":"x","kind":"listen"})", "unknown message kind"},
        {"{" + token + R"(,"session":"s","id":1,"cmd":"x"})", "unknown message kind"},
        {"{" + token + R"(,"session":"s","id":1,"cmd":"","kind":"invoke"})", "message names no command"},
        {"{" + token + R"(,"session":"s","id":1,"cmd":5,"kind":"invoke"})", "message names no command"},
        {envelope("x", "[1]"), "the arguments of command x are not a JSON object"},
        {envelope("x", R"("{}")"), "the arguments of command x are not a JSON object"},
        // The arguments' own object is the first of the 64 levels they may have.
        {envelope("x", R"({"a":)" + nested(65) + "}"), "the arguments of command x are nested too deeply"},
        {envelope("x", R"({"a":)" + std::string(100, '[') + std::string(100, ']') + "}"),
         "the arguments of command x are nested too deeply"},
        // What JSON.stringify writes for a lone surrogate: unreadable, and still answered.
        {envelope("x", R"({"t":"\ud800"})"),
         "the arguments of command x are not valid JSON: a string holds a lone UTF-16 surrogate"},
        {envelope("x", R"({"t":["a\udc00b"]})"),
         "the arguments of command x are not valid JSON: a string holds a lone UTF-16 surrogate"},
        {envelope("x", R"({"t":"\ud800\u0041"})"),
         "the arguments of command x are not valid JSON: a string holds a lone UTF-16 surrogate"},
        {envelope("x", "{\"t\":\"\xff\"}"), "the arguments of command x are not valid JSON"},
        {envelope("x", R"({"t":)"), "the arguments of command x are not valid JSON"},
    };
    for (const auto& c : cases) {
        const auto request = app_lib::shell::parse_request(c.message, kToken);
        ASSERT_FALSE(request) << c.message;
        EXPECT_FALSE(request.error().reason.empty());
        ASSERT_EQ(request.error().reply_to.has_value(), c.answer.has_value()) << c.message;
        if (c.answer) {
            EXPECT_EQ(request.error().reason, *c.answer) << c.message;
            EXPECT_EQ(*request.error().reply_to, (std::pair<std::string, std::uint64_t>{"s", 1}));
        }
    }
    // The limit itself is read.
    const auto deepest = app_lib::shell::parse_request(envelope("x", R"({"a":)" + nested(64) + "}"), kToken);
    ASSERT_TRUE(deepest) << deepest.error().reason;
    // No token configured means nobody can call.
    EXPECT_FALSE(app_lib::shell::parse_request(R"({"token":"","session":"s","id":1,"cmd":"x","kind":"invoke"})", ""));
}

// The parser would take a NUL byte for the end of the text; the whole length is read instead.
TEST(ShellJsonChecks, ReadTheWholeTextNulAndTrailingBytesIncluded) {
    using namespace std::string_literals;
    const std::string call = envelope("x", R"({"a":1})");
    struct Case {
        std::string message;
        std::optional<std::string> refusal;  // none: the call is read
    };
    // Whitespace after the call is allowed; a NUL or any other byte after it refuses the whole
    // message, while a NUL inside an argument string is a control character JSON strings cannot
    // hold, so only the arguments are refused.
    const std::vector<Case> cases{
        {call, std::nullopt},
        {call + " \n\t", std::nullopt},
        {call + "\0"s, "the message from the page is not valid JSON"},
        {call + "\0garbage"s, "the message from the page is not valid JSON"},
        {call + " x", "the message from the page is not valid JSON"},
        {call + "{}", "the message from the page is not valid JSON"},
        {envelope("x", "{\"a\":\"x\0y\"}"s), "the arguments of command x are not valid JSON"},
        {envelope("x", "{\"a\":1}\0"s), "the message from the page is not valid JSON"},
    };
    for (const auto& c : cases) {
        const auto request = app_lib::shell::parse_request(c.message, kToken);
        // Dumping the message as JSON escapes the NUL and control bytes so the failure output
        // shows them.
        ASSERT_EQ(request.has_value(), !c.refusal.has_value()) << json(c.message).dump();
        if (c.refusal) {
            EXPECT_EQ(request.error().reason, *c.refusal) << json(c.message).dump();
            // Unlike "not json" above, each refusal here still carries a reply target.
            EXPECT_TRUE(request.error().reply_to.has_value());
        }
    }
}

// From the page's text to the command's body the arguments are parsed once: a float reaches the
// multiplier check exactly as the page wrote it, not rewritten by a second writer on the way.
TEST(ShellBridgeToCore, AFloatArgumentReachesTheCommandExactly) {
    namespace commands = app_lib::commands;
    // Written by the command and read by the test; the mutex covers the command running on another
    // thread from the test.
    struct Seen {
        std::mutex mutex;
        std::optional<double> multiplier;
    };
    auto seen = std::make_shared<Seen>();
    std::vector<commands::CommandEntry> entries;
    // Binds the "multiplier" argument to the double parameter, so the value the command sees is
    // what the bridge parsed.
    entries.push_back(commands::make_command(
        {"probe_set_linear_multiplier", "app_lib::commands::probe"}, {commands::Param("multiplier")},
        [seen](app_lib::state::AppState&, double multiplier) -> commands::CommandResult<void> {
            std::scoped_lock lock(seen->mutex);
            seen->multiplier = multiplier;
            return commands::check_linear_multiplier(multiplier);
        }));
    app_lib::state::AppState state;
    const auto handler =
        commands::make_command_handler(std::make_shared<const commands::CommandRegistry>(std::move(entries)), state);

    // Each text must arrive as exactly the double shown: 0.10000000000000002 is the next double
    // above 0.1 and must not collapse to it, "2" reaches as 2.0 and "1e0" as 1.0. Refusals echo
    // the value in its shortest form.
    const struct {
        std::string text;  // as the page writes it
        double value;
        std::optional<std::string> refusal;
    } cases[] = {
        {"1.23456789012345", 1.23456789012345, std::nullopt},
        {"0.1", 0.1, "Invalid multiplier: 0.1"},  // the bound itself, refused
        {"0.10000000000000002", 0.10000000000000002, "Invalid multiplier: 0.10000000000000002"},
        {"0.30000000000000004", 0.30000000000000004, std::nullopt},
        {"4.99999", 4.99999, std::nullopt},
        {"2", 2.0, std::nullopt},
        {"1e0", 1.0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto request = app_lib::shell::parse_request(
            envelope("probe_set_linear_multiplier", R"({"multiplier":)" + c.text + "}"), kToken);
        ASSERT_TRUE(request) << request.error().reason;
        // Shared so the reply callback can be copied; the 30-second wait turns a lost reply into a
        // failure instead of a hang.
        auto answer = std::make_shared<std::promise<app_lib::ipc::CommandReply>>();
        auto future = answer->get_future();
        handler(request->cmd, std::move(request->args),
                [answer](app_lib::ipc::CommandReply reply) { answer->set_value(std::move(reply)); });
        ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready) << c.text;
        const auto reply = future.get();
        std::scoped_lock lock(seen->mutex);
        ASSERT_TRUE(seen->multiplier) << c.text;
        EXPECT_EQ(*seen->multiplier, c.value) << c.text;
        EXPECT_EQ(reply.ok, !c.refusal) << c.text << " -> " << reply.payload;
        // A void command that succeeds replies with the text null; a refusal's payload is the
        // check's message.
        EXPECT_EQ(reply.payload, c.refusal.value_or("null")) << c.text;
        // Cleared so the next case proves the command ran again rather than reading the previous
        // value.
        seen->multiplier.reset();
    }
}

TEST(ShellReplyScript, CarriesTheEnvelopeAsOneJsonString) {
    struct Case {
        app_lib::ipc::CommandReply reply;
        json envelope;
    };
    using app_lib::ipc::CommandReply;
    using app_lib::ipc::JsonText;
    using qorv_hardware::json::Writer;
    // A successful payload is the core writer's JSON text and nothing else: no text from
    // elsewhere can pose as one, so the shell puts it in unread.
    static_assert(!std::is_constructible_v<JsonText, std::string>);
    // These checks fail the build if a plain string, a bool-and-string pair or aggregate
    // initialisation could make a reply or JSON text.
    static_assert(!std::is_constructible_v<CommandReply, bool, std::string>);
    static_assert(!std::is_aggregate_v<CommandReply>);
    // Cases: the writer's output verbatim, an explicit null, a writer that writes nothing (also
    // null), a string whose text looks like script staying one string value, a failure whose
    // quotes, closing tag and newline survive, and a byte that is not valid UTF-8 becoming U+FFFD.
    const std::vector<Case> cases{
        {CommandReply::success(JsonText::written([](Writer& w) {
             w.begin_object();
             w.key("type");
             w.string("kestoV4");
             w.key("settings");
             w.begin_object();
             w.key("a");
             w.begin_array();
             w.unsigned_integer(1);
             w.unsigned_integer(2);
             w.end_array();
             w.end_object();
             w.end_object();
         })),
         json::parse(R"({"ok":true,"value":{"type":"kestoV4","settings":{"a":[1,2]}}})")},
        {CommandReply::success(JsonText::null()), json::parse(R"({"ok":true,"value":null})")},
        {CommandReply::success(JsonText::written([](Writer&) {})), json::parse(R"({"ok":true,"value":null})")},
        {CommandReply::success(JsonText::string(R"("a"); alert(1); (")")),
         json::parse(R"({"ok":true,"value":"\"a\"); alert(1); (\""})")},
        {CommandReply::failure("Connection failed: \"x\" </script>\n"),
         json::parse(R"({"ok":false,"error":"Connection failed: \"x\" </script>\n"})")},
        {CommandReply::failure("port \xff gone"), json::parse(R"({"ok":false,"error":"port \ufffd gone"})")},
    };
    for (const auto& c : cases) {
        // The quote in the session name checks that it is escaped as a JSON string too.
        const std::string script = app_lib::shell::reply_script("sess\"ion", 42, c.reply);
        // The && guard makes the script do nothing when the bridge object is absent from the page.
        EXPECT_TRUE(script.starts_with("window.__qorvIpcInternal&&window.__qorvIpcInternal.reply(")) << script;
        const auto args = script_arguments(script);
        ASSERT_EQ(args.size(), 3u) << script;
        EXPECT_EQ(args[0], "sess\"ion");
        EXPECT_EQ(args[1], 42);
        ASSERT_TRUE(args[2].is_string());
        // The third argument is the envelope as one JSON string, parsed a second time here to
        // compare with the expected object.
        EXPECT_EQ(json::parse(args[2].get<std::string>()), c.envelope) << script;
    }
}

TEST(ShellEventScript, CarriesTheNameAndPayloadAsJsonStrings) {
    // The payload holds text that would close the call if it were inserted raw; it must come back
    // as one string equal to the input.
    const std::string payload = R"({"message":{"deviceType":"kestoV4","type":"axisStatus","text":"); x("}})";
    const std::string script = app_lib::shell::event_script("device-message-received", payload);
    const auto args = script_arguments(script);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "device-message-received");
    EXPECT_EQ(args[1], payload);
}

TEST(ShellBridgeScript, EmbedsTheTokenAsAJsonString) {
    const std::string script = app_lib::shell::bridge_script("t\"ok'en");
    // The double quote is escaped and the single quote left as is, as in a JSON string.
    EXPECT_NE(script.find(R"(const token = "t\"ok'en";)"), std::string::npos);
    EXPECT_NE(script.find("__qorvIpc"), std::string::npos);
}

TEST(ShellOrigins, TellTheProgramsOwnPagesFromEverythingElse) {
    struct Case {
        std::string uri;
        std::optional<std::string> origin;
        bool navigable;
    };
    // The origin lowercases scheme and host and drops user info, path, query and fragment. Only
    // the program's own scheme on host localhost without a port may be navigated, plus about:blank
    // and about:srcdoc; a port, a longer host or another scheme is refused. File, data, javascript
    // and about URIs, empty text and a scheme without "//" give no origin.
    const std::vector<Case> cases{
        {"qorv://localhost/index.html", "qorv://localhost", true},
        {"QORV://LocalHost/assets/x.js?v=1#top", "qorv://localhost", true},
        {"qorv://localhost", "qorv://localhost", true},
        {"qorv://user@localhost/x", "qorv://localhost", true},
        {"qorv://localhost:8080/index.html", "qorv://localhost:8080", false},
        {"qorv://localhost.evil/index.html", "qorv://localhost.evil", false},
        {"qorv://evil/qorv://localhost/", "qorv://evil", false},
        {"https://localhost/index.html", "https://localhost", false},
        {"file:///etc/passwd", std::nullopt, false},
        {"data:text/html,<p>qorv://localhost</p>", std::nullopt, false},
        {"javascript:alert(1)", std::nullopt, false},
        {"about:blank", std::nullopt, true},
        {"about:srcdoc", std::nullopt, true},
        {"about:config", std::nullopt, false},
        {"", std::nullopt, false},
        {"qorv:localhost/index.html", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app_lib::shell::origin_of(c.uri), c.origin) << c.uri;
        EXPECT_EQ(app_lib::shell::navigation_allowed(c.uri), c.navigable) << c.uri;
    }
}

TEST(ShellAppConfig, DescribesTheOneMainWindowAndTheIdentity) {
    // Built from empty input; only one window is described and it is labelled main.
    const auto context = app_config::build_app_context({});
    ASSERT_EQ(context.config.windows.size(), 1u);
    const auto& window = context.main_window();
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.page, "index.html");
    EXPECT_EQ(window.title, "Tarvexon Device Configuration");
    EXPECT_EQ(window.initial_size, (app_config::LogicalSize{800, 600}));
    EXPECT_EQ(window.min_size, (app_config::LogicalSize{512, 400}));
    EXPECT_FALSE(window.max_size);
    EXPECT_FALSE(window.center);
    EXPECT_EQ(context.config.identity.product_name, "Tarvexon Configurator");
    EXPECT_EQ(context.config.identity.identifier, "com.tarvexon.configurator");
    EXPECT_EQ(context.package.version, (app_config::SemanticVersion{0, 1, 1, "", ""}));
    EXPECT_EQ(context.package.description, "Configuration utility for Qorv Tarvexon interface devices");
    EXPECT_FALSE(context.config.content_security_policy);
    EXPECT_EQ(context.default_window_icon.width, 32);
    // 4096 bytes is 32 × 32 pixels at four bytes each.
    EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
}

// The icon theme's sizes are the window icon drawn larger: at 32 px its very pixels, and at 128
// and 256 px each of these cells (well inside one shape) a block of its colour.
TEST(ShellAppConfig, TheThemeIconsAreTheWindowIconDrawnLarger) {
    // At scale 1 the icon equals the default window icon pixel for pixel.
    EXPECT_TRUE(std::ranges::equal(app_config::window_icon_rgba(1), app_config::default_window_icon_rgba()));
    struct Cell {
        int x, y;
        std::array<std::uint8_t, 4> rgba;
        const char* what;
    };
    const Cell cells[] = {
        {0, 0, {0, 0, 0, 0}, "the clear corner"},
        {3, 10, {0x37, 0x41, 0x51, 0xff}, "the sheet's border"},
        {12, 4, {0xff, 0xff, 0xff, 0xff}, "the paper"},
        {6, 12, {0x93, 0xc5, 0xfd, 0xff}, "a bullet"},
        {10, 7, {0x25, 0x63, 0xeb, 0xff}, "an entry"},
        {23, 23, {0, 0, 0, 0}, "the gear's hole"},
        {27, 23, {0x4b, 0x55, 0x63, 0xff}, "the gear's ring"},
        {30, 23, {0x4b, 0x55, 0x63, 0xff}, "a tooth"},
    };
    for (const int scale : {4, 8}) {
        const int side = 32 * scale;
        const auto rgba = app_config::window_icon_rgba(scale);
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(side * side * 4));
        for (const Cell& cell : cells) {
            // Each cell on the 32-pixel grid covers scale × scale pixels: at scale 4, cell (3,10)
            // spans x 12–15 and y 40–43, and pixel (12,40) starts at byte (40·128+12)·4 = 20528.
            for (int y = cell.y * scale; y < (cell.y + 1) * scale; ++y) {
                for (int x = cell.x * scale; x < (cell.x + 1) * scale; ++x) {
                    const auto at = static_cast<std::size_t>((y * side + x) * 4);
                    const std::array<std::uint8_t, 4> got{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
                    ASSERT_EQ(got, cell.rgba) << cell.what << " at " << side << " px, pixel " << x << ',' << y;
                }
            }
        }
    }
}

TEST(ShellAppConfig, GrantsTheMainWindowOnlyTheDefaultCoreSet) {
    const auto context = app_config::build_app_context({});
    const auto& permissions = context.permissions;
    // Exactly one capability, the default core set, marked local only; the checks show matching by
    // window label and by exact command name, so another window, another plugin and "versions" are
    // refused.
    ASSERT_EQ(permissions.capabilities.size(), 1u);
    EXPECT_EQ(permissions.capabilities[0].permissions, std::vector<std::string>{"core:default"});
    EXPECT_TRUE(permissions.capabilities[0].local_only);
    EXPECT_TRUE(permissions.allows_builtin("main", "plugin:app|version"));
    EXPECT_FALSE(permissions.allows_builtin("other", "plugin:app|version"));
    EXPECT_FALSE(permissions.allows_builtin("main", "plugin:dialog|open"));
    EXPECT_FALSE(permissions.allows_builtin("main", "plugin:app|versions"));
}

TEST(ShellSemanticVersion, ReadsOnlyWellFormedVersions) {
    EXPECT_EQ(app_config::parse_semantic_version("0.1.1"), (app_config::SemanticVersion{0, 1, 1, "", ""}));
    EXPECT_EQ(app_config::parse_semantic_version("10.20.30-rc.1+build-5"),
              (app_config::SemanticVersion{10, 20, 30, "rc.1", "build-5"}));
    // Each refused text breaks one rule: exactly three numeric parts, no leading zero or sign, no
    // empty part, pre-release or build, and no leading space.
    for (const std::string bad :
         {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3+", "1..3", "-1.2.3", "1.2.3-a..b", " 1.2.3"}) {
        EXPECT_FALSE(app_config::parse_semantic_version(bad)) << bad;
    }
}

}  // namespace
