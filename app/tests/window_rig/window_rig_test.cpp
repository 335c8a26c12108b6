// The real window with the real embedded page and the real core, under a display of its own, with
// a simulated Kesto V4 on a pseudo-terminal as the only port the core can find. Tests drive the
// page through the web view (WindowDriver) and look at the device's side of the line.
//
// Adding a scenario: a TEST_F on RealWindow; `page` drives the view, `device()` is the
// simulated receiver (its lines, its knobs), `host()` the core (its events). The window, the
// core and the device live for the whole program, so a scenario leaves the device disconnected.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/app_config.hpp"
#include "core/state.hpp"
#include "shell/shell.hpp"
#include "shell/window_probe.hpp"
#include "support/command_host.hpp"
#include "support/virtual_display.hpp"
#include "testing/fake_port_lister.hpp"
#include "testing/kesto_v4_simulator.hpp"
#include "window_rig/window_driver.hpp"
#include "window_rig/window_session.hpp"

namespace {

using app_test::Target;
using app_test::WindowDriver;
using nlohmann::json;
using qorv_hardware::testing::KestoV4Simulator;

class RealWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        device_ = new KestoV4Simulator();
        ASSERT_TRUE(device_->valid()) << device_->error();
        auto lister = std::make_shared<qorv_hardware::testing::FakePortLister>();
        lister->add_pty(*device_);
        auto opened = app_test::WindowSession::open(lister);
        ASSERT_TRUE(opened) << opened.error();
        session_ = std::move(*opened);
    }

    static void TearDownTestSuite() {
        session_.reset();  // its device closes while the simulator still listens
        delete device_;
    }

    static KestoV4Simulator& device() { return *device_; }
    static app_test::CommandHost& host() { return session_->host(); }

    bool device_received(const std::string& line) {
        const auto lines = device_->received_lines();
        return std::ranges::find(lines, line) != lines.end();
    }

    WindowDriver page{session_ ? session_->window() : nullptr};

private:
    static inline KestoV4Simulator* device_ = nullptr;
    static inline std::unique_ptr<app_test::WindowSession> session_;
};

// The page's own script has started, not only its pre-rendered card: by then its start-up requests
// (the connection a reload would show again) are out, ahead of anything a test sends.
constexpr const char* SCRIPT_STARTED = "performance.getEntriesByName('page-script-start').length > 0";

TEST_F(RealWindow, TheDeviceIsFoundConnectedChangedAndConfirmedThroughThePagesBridge) {
    // The page's script is running and has the shell's bridge.
    ASSERT_TRUE(page.wait_for(SCRIPT_STARTED));
    page.eval(R"js(window.__seen = [];
        window.__qorvIpc.listen("device-message-received", (payload) => window.__seen.push(payload));
        return null;)js");

    const json ports = page.eval(R"js(return await window.__qorvIpc.invoke("get_available_ports");)js");
    const json found = {
        {"type", "kestoV4"}, {"comPort", device().slave_path()}, {"baudRate", "b9600"}, {"fwVersion", "4.2"}};
    ASSERT_EQ(ports, json::array({found}));

    const json settings = page.eval(
        R"js(const [port] = await window.__qorvIpc.invoke("get_available_ports");
             return await window.__qorvIpc.invoke("connect_device", { port });)js");
    EXPECT_EQ(settings["type"], "kestoV4");
    EXPECT_EQ(settings["settings"]["serialEcho"], "disabled");
    EXPECT_EQ(page.eval(R"js(return await window.__qorvIpc.invoke("get_connected_port");)js"), found);

    EXPECT_EQ(
        page.eval(R"js(return await window.__qorvIpc.invoke("kesto_v4_set_serial_echo", { mode: "enabled" });)js"),
        nullptr);
    EXPECT_TRUE(page.wait_until([&] { return device_received("E 1"); })) << "the setting line never reached the device";
    ASSERT_TRUE(page.wait_for("window.__seen.some((p) => p.message.type === 'serialEchoModeSet')"));
    const json seen = page.eval("return window.__seen.filter((p) => p.message.type !== 'axisStatusUpdated');");
    EXPECT_EQ(seen, json::parse(
                        R"([{"message":{"deviceType":"kestoV4","type":"serialEchoModeSet","echo_mode":"enabled"}}])"));

    EXPECT_EQ(page.eval(R"js(return await window.__qorvIpc.invoke("disconnect_device");)js"), nullptr);
    EXPECT_EQ(page.eval(R"js(return await window.__qorvIpc.invoke("get_connected_port");)js"), nullptr);
}

TEST_F(RealWindow, TheDriverClicksPicksAndReadsThroughTheView) {
    page.eval(R"js(
        const panel = document.createElement("div");
        panel.id = "driver-probe";
        panel.innerHTML = `<button id="probe-button" aria-label="Probe">Go</button>
          <label for="probe-select">Units</label>
          <select id="probe-select"><option value="mm">Millimetres</option><option value="in">Inches</option></select>
          <output id="probe-out"></output>`;
        document.body.appendChild(panel);
        const out = panel.querySelector("#probe-out");
        const log = [];
        for (const type of ["pointerdown", "mousedown", "pointerup", "mouseup", "click"]) {
          panel.querySelector("#probe-button").addEventListener(type, (e) => {
            log.push(type === "click" ? `click@${e.isTrusted ? "trusted" : "script"}` : type);
            out.textContent = log.join(" ");
          });
        }
        panel.querySelector("#probe-select").addEventListener("change", (e) => { out.textContent = e.target.value; });
        return null;)js");

    ASSERT_TRUE(page.click(Target::role("button", "Probe")));
    EXPECT_EQ(page.text(Target::id("probe-out")), "pointerdown mousedown pointerup mouseup click@script");
    ASSERT_TRUE(page.pick(Target::role("combobox", "Units"), "Inches"));
    EXPECT_EQ(page.text(Target::id("probe-out")), "in");
    EXPECT_FALSE(page.exists(Target::role("button", "No such button")));
    page.eval(R"js(document.getElementById("driver-probe").remove(); return null;)js");
}

// What the page shows as text, for waiting on exact texts of the selection card and header.
constexpr const char* PAGE_TEXT = "document.getElementById('root').innerText";

TEST_F(RealWindow, TheCardListsTheDeviceConnectShowsTheHeaderAndDisconnectReturnsToTheCard) {
    const std::string detail = "@" + device().slave_path() + ":b9600 (fw: 4.2)";
    ASSERT_TRUE(page.wait_for(std::string(PAGE_TEXT) + ".includes(" + json(detail).dump() + ")"))
        << "the selection card never listed the device";
    EXPECT_TRUE(page.exists(Target::role("button", "Connect")));

    ASSERT_TRUE(page.click(Target::role("button", "Connect")));
    const std::string header = "Connected to: Kesto v4 " + detail;
    ASSERT_TRUE(page.wait_for(std::string(PAGE_TEXT) + ".includes(" + json(header).dump() + ")"))
        << "no connection header";
    EXPECT_FALSE(page.exists(Target::role("button", "Connect")));

    ASSERT_TRUE(page.click(Target::role("button", "Disconnect")));
    ASSERT_TRUE(page.wait_for(std::string(PAGE_TEXT) + ".includes('Select Device') && !" + PAGE_TEXT +
                              ".includes('Connected to:')"));
    EXPECT_EQ(page.eval(R"js(return await window.__qorvIpc.invoke("get_connected_port");)js"), nullptr);
    // The poll is requested again and lists the device once more.
    EXPECT_TRUE(page.wait_for(std::string(PAGE_TEXT) + ".includes(" + json(detail).dump() + ")"));
}

TEST_F(RealWindow, AConnectionThatFailsSixTimesShowsOneConnectionError) {
    ASSERT_TRUE(page.wait_for(SCRIPT_STARTED));
    ASSERT_TRUE(page.wait_for(std::string(PAGE_TEXT) + ".includes('Kesto v4')"));
    // Found by the scan (the firmware query still answers) but refused at connect: the echo
    // setting comes back garbled.
    device().receiver().override_reply("e", {"Echo Mode = maybe"});
    const auto queries_before = std::ranges::count(device().received_lines(), std::string("e"));

    ASSERT_TRUE(page.click(Target::role("button", "Connect")));
    const std::string toasts = "[...document.querySelectorAll('[data-sonner-toast]')]";
    ASSERT_TRUE(page.wait_for(toasts + ".some((t) => t.textContent.includes('Connection Error'))"))
        << "no Connection Error notification";
    EXPECT_EQ(page.eval("return " + toasts + ".filter((t) => t.textContent.includes('Connection Error')).length;"), 1);
    EXPECT_EQ(page.eval("return " + toasts + ".some((t) => t.textContent.includes('Connection failed: '));"), true);
    // Six attempts, each refused at its echo query.
    EXPECT_EQ(std::ranges::count(device().received_lines(), std::string("e")) - queries_before, 6);
    EXPECT_TRUE(page.wait_for(std::string(PAGE_TEXT) + ".includes('Select Device')"));
    EXPECT_TRUE(page.exists(Target::role("button", "Connect")));
    device().receiver().clear_override("e");
}

TEST_F(RealWindow, TheDefaultPresetResetsTheDeviceBeforeThePortClosesAndThePageReconnects) {
    const std::string header = "Connected to: Kesto v4 @" + device().slave_path() + ":b9600 (fw: 4.2)";
    ASSERT_TRUE(page.wait_for(std::string(PAGE_TEXT) + ".includes('Kesto v4')"));
    ASSERT_TRUE(page.click(Target::role("button", "Connect")));
    ASSERT_TRUE(page.wait_for(std::string(PAGE_TEXT) + ".includes(" + json(header).dump() + ")"));
    const auto resets_before = device().receiver().factory_default_count();
    const auto lines_before = device().received_lines().size();

    ASSERT_TRUE(page.click(Target::role("heading", "DEFAULT")));
    ASSERT_TRUE(page.wait_for(std::string(PAGE_TEXT) + ".includes('Connecting')")) << "no reconnect shown";
    ASSERT_TRUE(page.wait_for(std::string(PAGE_TEXT) + ".includes(" + json(header).dump() + ")"))
        << "the page did not reconnect";

    // The device took the reset (its code was right) once, and before the reconnect's firmware query.
    EXPECT_EQ(device().receiver().factory_default_count(), resets_before + 1);
    const auto lines = device().received_lines();
    const std::vector<std::string> since(lines.begin() + static_cast<std::ptrdiff_t>(lines_before), lines.end());
    const auto reset =
        std::ranges::find_if(since, [](const std::string& line) { return line.starts_with("DEFAULT "); });
    ASSERT_NE(reset, since.end());
    EXPECT_NE(std::ranges::find(reset, since.end(), std::string("v")), since.end());
    EXPECT_EQ(std::ranges::find(since.begin(), reset, std::string("v")), reset);

    ASSERT_TRUE(page.click(Target::role("button", "Disconnect")));
    ASSERT_TRUE(page.wait_for(std::string(PAGE_TEXT) + ".includes('Select Device')"));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new app_test::VirtualDisplay);
    return RUN_ALL_TESTS();
}
