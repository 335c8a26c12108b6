// The bridge's wire protocol and address rules, without a window.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "shell/bridge_protocol.hpp"

namespace {

using app_lib::shell::IpcRequest;
using nlohmann::json;

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

// The JSON string literals a generated script passes, in order, read back as JSON values.
std::vector<json> script_arguments(const std::string& script) {
    const auto open = script.find('(', script.find("&&"));
    EXPECT_NE(open, std::string::npos);
    EXPECT_TRUE(script.ends_with(");"));
    return json::parse("[" + script.substr(open + 1, script.size() - open - 3) + "]");
}

TEST(ShellJsonString, EscapesWhatAScriptOrJsonReaderWouldMisread) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"plain", R"("plain")"},
        {"quote \" and \\", R"("quote \" and \\")"},
        {"line\nfeed\ttab\r", R"("line\nfeed\ttab\r")"},
        {std::string("nul\0byte", 8), R"("nul\u0000byte")"},
        {"\x1f", R"("\u001f")"},
        {"sep \xe2\x80\xa8 \xe2\x80\xa9", R"("sep \u2028 \u2029")"},
        {"</script>", R"("</script>")"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
        {"bad \xff end", R"("bad \ufffd end")"},
        {"cut \xe2\x80", R"("cut \ufffd\ufffd")"},
        {"overlong \xc0\xaf", R"("overlong \ufffd\ufffd")"},
        {"surrogate \xed\xa0\x80", R"("surrogate \ufffd\ufffd\ufffd")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app_lib::shell::json_string(c.text), c.expected) << c.text;
    }
}

TEST(ShellParseRequest, ReadsACallAndKeepsItsArgumentsAsCompactJson) {
    const auto request = app_lib::shell::parse_request(
        R"({"token":"0123456789abcdef0123456789abcdef","session":"s1","id":7,"cmd":"kesto_v4_set_units_reported",
            "kind":"invoke","args":{"axis":3,"units":"mm","factor":1.0,"big":1e21,"text":"a\u2028\"b\"","nested":{"l":[-1,0.5,null,false]}}})",
        kToken);
    ASSERT_TRUE(request) << request.error().reason;
    EXPECT_EQ(request->session, "s1");
    EXPECT_EQ(request->id, 7u);
    EXPECT_EQ(request->cmd, "kesto_v4_set_units_reported");
    // A float stays a float for the command's readers; the text reads back to the same value.
    EXPECT_NE(request->args_json.find("\"factor\":1.0"), std::string::npos) << request->args_json;
    EXPECT_EQ(json::parse(request->args_json),
              json::parse(R"({"axis":3,"units":"mm","factor":1.0,"big":1e21,"text":"a\u2028\"b\"","nested":{"l":[-1,0.5,null,false]}})"));
}

TEST(ShellParseRequest, MissingOrNullArgumentsBecomeAnEmptyObject) {
    for (const std::string args : {"", R"(,"args":null)"}) {
        const auto request = app_lib::shell::parse_request(
            R"({"token":"0123456789abcdef0123456789abcdef","session":"s","id":1,"cmd":"get_available_ports","kind":"invoke")" +
                args + "}",
            kToken);
        ASSERT_TRUE(request) << args;
        EXPECT_EQ(request->args_json, "{}");
    }
}

TEST(ShellParseRequest, RefusesWhatIsNotAWellFormedCallFromThePage) {
    struct Case {
        std::string message;
        bool answered;  // the page gets a refusal; otherwise the message is dropped
    };
    const std::string token = R"("token":"0123456789abcdef0123456789abcdef")";
    const std::vector<Case> cases{
        {"not json", false},
        {"[1,2]", false},
        {R"({"session":"s","id":1,"cmd":"x","kind":"invoke"})", false},
        {R"({"token":"guess","session":"s","id":1,"cmd":"x","kind":"invoke"})", false},
        {R"({"token":12,"session":"s","id":1,"cmd":"x","kind":"invoke"})", false},
        {"{" + token + R"(,"id":1,"cmd":"x","kind":"invoke"})", false},
        {"{" + token + R"(,"session":"s","id":-1,"cmd":"x","kind":"invoke"})", false},
        {"{" + token + R"(,"session":"s","id":1.5,"cmd":"x","kind":"invoke"})", false},
        {"{" + token + R"(,"session":"s","id":"1","cmd":"x","kind":"invoke"})", false},
        {"{" + token + R"(,"session":"s","id":1,"cmd":"x","kind":"listen"})", true},
        {"{" + token + R"(,"session":"s","id":1,"cmd":"x"})", true},
        {"{" + token + R"(,"session":"s","id":1,"cmd":"","kind":"invoke"})", true},
        {"{" + token + R"(,"session":"s","id":1,"cmd":5,"kind":"invoke"})", true},
        {"{" + token + R"(,"session":"s","id":1,"cmd":"x","kind":"invoke","args":[1]})", true},
        {"{" + token + R"(,"session":"s","id":1,"cmd":"x","kind":"invoke","args":"{}"})", true},
        {"{" + token + R"(,"session":"s","id":1,"cmd":"x","kind":"invoke","args":{"a":)" + std::string(100, '[') +
             std::string(100, ']') + "}}",
         true},
    };
    for (const auto& c : cases) {
        const auto request = app_lib::shell::parse_request(c.message, kToken);
        ASSERT_FALSE(request) << c.message;
        EXPECT_FALSE(request.error().reason.empty());
        ASSERT_EQ(request.error().reply_to.has_value(), c.answered) << c.message;
        if (c.answered) {
            EXPECT_EQ(*request.error().reply_to, (std::pair<std::string, std::uint64_t>{"s", 1}));
        }
    }
    // No token configured means nobody can call.
    EXPECT_FALSE(app_lib::shell::parse_request(R"({"token":"","session":"s","id":1,"cmd":"x","kind":"invoke"})", ""));
}

TEST(ShellReplyScript, CarriesTheEnvelopeAsOneJsonString) {
    struct Case {
        app_lib::ipc::CommandReply reply;
        json envelope;
    };
    const std::vector<Case> cases{
        {{true, R"({"type":"kestoV4","settings":{"a":[1,2]}})"},
         json::parse(R"({"ok":true,"value":{"type":"kestoV4","settings":{"a":[1,2]}}})")},
        {{true, "null"}, json::parse(R"({"ok":true,"value":null})")},
        {{true, ""}, json::parse(R"({"ok":true,"value":null})")},
        {{false, "Connection failed: \"x\" </script>\n"},
         json::parse(R"({"ok":false,"error":"Connection failed: \"x\" </script>\n"})")},
        {{true, "{not json"}, json::parse(R"({"ok":false,"error":"the command answered with malformed JSON"})")},
        {{true, R"("a"); alert(1); (")"}, json::parse(R"({"ok":false,"error":"the command answered with malformed JSON"})")},
    };
    for (const auto& c : cases) {
        const std::string script = app_lib::shell::reply_script("sess\"ion", 42, c.reply);
        EXPECT_TRUE(script.starts_with("window.__qorvIpcInternal&&window.__qorvIpcInternal.reply(")) << script;
        const auto args = script_arguments(script);
        ASSERT_EQ(args.size(), 3u) << script;
        EXPECT_EQ(args[0], "sess\"ion");
        EXPECT_EQ(args[1], 42);
        ASSERT_TRUE(args[2].is_string());
        EXPECT_EQ(json::parse(args[2].get<std::string>()), c.envelope) << script;
    }
}

TEST(ShellEventScript, CarriesTheNameAndPayloadAsJsonStrings) {
    const std::string payload = R"({"message":{"deviceType":"kestoV4","type":"axisStatus","text":"); x("}})";
    const std::string script = app_lib::shell::event_script("device-message-received", payload);
    const auto args = script_arguments(script);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "device-message-received");
    EXPECT_EQ(args[1], payload);
}

TEST(ShellBridgeScript, EmbedsTheTokenAsAJsonString) {
    const std::string script = app_lib::shell::bridge_script("t\"ok'en");
    EXPECT_NE(script.find(R"(const token = "t\"ok'en";)"), std::string::npos);
    EXPECT_NE(script.find("__qorvIpc"), std::string::npos);
}

TEST(ShellOrigins, TellTheProgramsOwnPagesFromEverythingElse) {
    struct Case {
        std::string uri;
        std::optional<std::string> origin;
        bool navigable;
    };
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
    EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
}

TEST(ShellAppConfig, GrantsTheMainWindowOnlyTheDefaultCoreSet) {
    const auto context = app_config::build_app_context({});
    const auto& permissions = context.permissions;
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
    for (const std::string bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3+", "1..3", "-1.2.3",
                                  "1.2.3-a..b", " 1.2.3"}) {
        EXPECT_FALSE(app_config::parse_semantic_version(bad)) << bad;
    }
}

}  // namespace
