// The three model panels in the real window, with the real embedded page and core, under a
// display of its own. A simulated Kesto V4, Dravik V3 and Kesto V3 on pseudo-terminals are the
// only ports the core can find. Each scenario connects one of them from the selection card,
// changes a device-wide and a per-axis (per-transmitter) setting from their controls, checks the
// exact lines at the device and the confirmed values on the page, opens the controls that wait
// for a reading (Kesto V4, Dravik V3), applies the "Tarvexon Software" preset and disconnects.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/virtual_display.hpp"
#include "testing/dravik_v3_simulator.hpp"
#include "testing/fake_port_lister.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"
#include "window_rig/window_driver.hpp"
#include "window_rig/window_session.hpp"

namespace {

using app_test::Target;
using app_test::WindowDriver;
using nlohmann::json;
using qorv_hardware::testing::DravikV3Simulator;
using qorv_hardware::testing::KestoV3Receiver;
using qorv_hardware::testing::KestoV3Simulator;
using qorv_hardware::testing::KestoV4Simulator;
using qorv_hardware::testing::PtyHarness;

using Lines = std::vector<std::string>;

// The received lines one by one: the Kesto V3 simulator ends a line at CR only, so the LF-ended
// requests it is sent stay inside one entry.
Lines received(const PtyHarness& device) {
    Lines lines;
    for (const std::string& entry : device.received_lines()) {
        std::istringstream parts(entry);
        for (std::string line; std::getline(parts, line, '\n');) lines.push_back(line);
    }
    return lines;
}

// The setting lines from `from` on: upper-case command words (queries and reading requests are
// lower case).
Lines setting_lines(const PtyHarness& device, std::size_t from) {
    const Lines all = received(device);
    Lines settings;
    for (std::size_t i = from; i < all.size(); ++i) {
        if (!all[i].empty() && std::isupper(static_cast<unsigned char>(all[i].front()))) settings.push_back(all[i]);
    }
    return settings;
}

Lines sorted(Lines lines) {
    std::ranges::sort(lines);
    return lines;
}

class PanelWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kesto_v4_ = new KestoV4Simulator();
        dravik_v3_ = new DravikV3Simulator();
        kesto_v3_ = new KestoV3Simulator();
        for (const PtyHarness* device : std::initializer_list<const PtyHarness*>{kesto_v4_, dravik_v3_, kesto_v3_}) {
            ASSERT_TRUE(device->valid()) << device->error();
        }
        for (std::size_t slot = 0; slot < 3; ++slot) {
            kesto_v3_->receiver().learn(slot, KestoV3Receiver::Transmitter::EncoderTransmitter);
        }
        auto lister = std::make_shared<qorv_hardware::testing::FakePortLister>();
        lister->add_pty(*kesto_v4_);
        lister->add_pty(*dravik_v3_);
        lister->add_pty(*kesto_v3_);
        auto opened = app_test::WindowSession::open(lister);
        ASSERT_TRUE(opened) << opened.error();
        session_ = std::move(*opened);
    }

    static void TearDownTestSuite() {
        session_.reset();  // its devices close while the simulators still listen
        delete kesto_v3_;
        delete dravik_v3_;
        delete kesto_v4_;
    }

    // Connects the listed device of this model label from the selection card.
    void connect(const std::string& model) {
        const std::string item =
            "[...document.querySelectorAll('[data-slot=item]')].find((item) => "
            "item.querySelector('[data-slot=item-title]')?.textContent === " +
            json(model).dump() + ")";
        ASSERT_TRUE(page.wait_for(item)) << model << " is not listed";
        page.eval("(" + item + ").querySelector('button').click(); return null;");
        ASSERT_TRUE(page.wait_for("document.body.innerText.includes('Connected to: " + model + "')"));
    }

    void disconnect() {
        ASSERT_TRUE(page.click(Target::role("button", "Disconnect")));
        ASSERT_TRUE(page.wait_for("document.body.innerText.includes('Select Device')"));
    }

    // Picks an entry of a panel's select and waits for the device's confirmation to show.
    void pick_confirmed(const std::string& label, const std::string& option) {
        ASSERT_TRUE(page.pick(Target::role("combobox", label), option)) << label;
        expect_confirmed(label, option);
    }

    // Waits until a panel's select shows `option` and takes changes again.
    void expect_confirmed(const std::string& label, const std::string& option) {
        const std::string shown =
            "(() => { const el = [...document.querySelectorAll('[role=combobox]')].find("
            "(e) => document.querySelector(`label[for=\"${e.id}\"]`)?.textContent === " +
            json(label).dump() + "); return el && !el.disabled && el.innerText.trim() === " + json(option).dump() +
            "; })()";
        EXPECT_TRUE(page.wait_for(shown)) << label << " never showed the confirmed " << option;
    }

    // Waits for `count` setting lines from `from` on and gives them.
    Lines wait_for_lines(const PtyHarness& device, std::size_t from, std::size_t count) {
        EXPECT_TRUE(page.wait_until([&] { return setting_lines(device, from).size() >= count; }))
            << "only " << setting_lines(device, from).size() << " of " << count << " lines arrived";
        return setting_lines(device, from);
    }

    bool disabled(const std::string& id) {
        return page.eval("return document.getElementById(" + json(id).dump() + ")?.disabled === true;") == true;
    }

    // Clicks the preset card by its heading.
    void apply_software_preset() { ASSERT_TRUE(page.click(Target::role("heading", "Tarvexon Software"))); }

    static inline KestoV4Simulator* kesto_v4_ = nullptr;
    static inline DravikV3Simulator* dravik_v3_ = nullptr;
    static inline KestoV3Simulator* kesto_v3_ = nullptr;
    static inline std::unique_ptr<app_test::WindowSession> session_;

    WindowDriver page{session_ ? session_->window() : nullptr};
};

const Lines SERIAL_PRESET{"E 1", "O 3", "D 0", "M 0", "T 0"};

Lines with_axes(Lines lines, const std::vector<std::string>& per_axis_words) {
    for (int n = 1; n <= 3; ++n) {
        for (const std::string& word : per_axis_words) {
            std::string line = word;
            line.replace(line.find('#'), 1, std::to_string(n));
            lines.push_back(line);
        }
    }
    return lines;
}

// The card paints before the page's script runs; the panels' chunks come through the asset scheme
// after it, and a connect shows its panel from them. The web view keeps no resource entries for
// the asset scheme, so the page's own marks tell the order (the Chromium tier checks the fetches).
TEST_F(PanelWindow, TheCardPaintsBeforeTheScriptRunsAndAConnectShowsThePrefetchedPanel) {
    ASSERT_TRUE(
        page.wait_for("performance.getEntriesByName('panel-prefetched:kestoV4').length > 0 && "
                      "performance.getEntriesByName('panel-prefetched:dravikV3').length > 0 && "
                      "performance.getEntriesByName('panel-prefetched:kestoV3').length > 0"));
    const json order = page.eval(R"js(
        const at = (name) => performance.getEntriesByName(name)[0]?.startTime ?? null;
        const paint = at("first-contentful-paint");
        const script = at("page-script-start");
        return [paint !== null, script !== null && paint <= script,
                ["kestoV4", "dravikV3", "kestoV3"].every((m) => at(`panel-prefetched:${m}`) > script)];)js");
    EXPECT_EQ(order, json::array({true, true, true})) << "[painted, painted before the script, panels after it]";

    connect("Kesto v4");
    EXPECT_TRUE(page.wait_for("[...document.querySelectorAll('h2')].some((h) => h.textContent === 'Presets')"));
    disconnect();
}

TEST_F(PanelWindow, KestoV4RoundTrip) {
    KestoV4Simulator& device = *kesto_v4_;
    connect("Kesto v4");

    std::size_t from = received(device).size();
    pick_confirmed("Serial Terminator", "Asterisk (*)");
    EXPECT_EQ(wait_for_lines(device, from, 1), Lines{"T 5"});

    from = received(device).size();
    pick_confirmed("Output Ports", "Keyboard Only");
    EXPECT_EQ(sorted(wait_for_lines(device, from, 8)),
              (Lines{"OP 1 2", "OP 2 2", "OP 3 2", "OP 4 2", "OP 5 2", "OP 6 2", "OP 7 2", "OP 8 2"}));

    ASSERT_TRUE(page.click(Target::role("tab", "Axis 1")));
    EXPECT_TRUE(disabled("longScaleMode"));
    ASSERT_TRUE(device.send_reading(0, 12.5));
    EXPECT_TRUE(page.wait_for("document.getElementById('longScaleMode')?.disabled === false"));
    from = received(device).size();
    pick_confirmed("Long Scale Mode", "Enabled");
    EXPECT_EQ(wait_for_lines(device, from, 1), Lines{"G 1 1"});

    from = received(device).size();
    apply_software_preset();
    EXPECT_EQ(wait_for_lines(device, from, 23),
              with_axes(SERIAL_PRESET, {"U # 0", "S # 0", "G # 0", "OP # 0", "LM # 1.00000", "DR # 3"}));
    disconnect();
}

TEST_F(PanelWindow, DravikV3RoundTrip) {
    DravikV3Simulator& device = *dravik_v3_;
    connect("Dravik v3");

    std::size_t from = received(device).size();
    pick_confirmed("Record Marker", "Enabled");
    EXPECT_EQ(wait_for_lines(device, from, 1), Lines{"M 1"});

    from = received(device).size();
    pick_confirmed("Display Resolution", "1 decimal");
    EXPECT_EQ(sorted(wait_for_lines(device, from, 3)), (Lines{"DR 1 1", "DR 2 1", "DR 3 1"}));

    ASSERT_TRUE(page.click(Target::role("tab", "Axis 2")));
    EXPECT_TRUE(disabled("scaleDirection"));
    ASSERT_TRUE(device.send_reading(1, 3.5));
    EXPECT_TRUE(page.wait_for("document.getElementById('scaleDirection')?.disabled === false"));
    from = received(device).size();
    pick_confirmed("Scale Direction", "Reversed");
    EXPECT_EQ(wait_for_lines(device, from, 1), Lines{"S 2 1"});

    from = received(device).size();
    apply_software_preset();
    EXPECT_EQ(wait_for_lines(device, from, 23),
              with_axes(SERIAL_PRESET, {"U # 0", "S # 0", "G # 0", "LM # 1.00000", "DR # 3", "ES # 0"}));
    disconnect();
}

TEST_F(PanelWindow, KestoV3RoundTrip) {
    KestoV3Simulator& device = *kesto_v3_;
    connect("Kesto v3");

    std::size_t from = received(device).size();
    pick_confirmed("Serial Echo", "Enabled");
    EXPECT_EQ(wait_for_lines(device, from, 1), Lines{"E 1"});

    from = received(device).size();
    pick_confirmed("Scale Direction", "Reversed");
    EXPECT_EQ(sorted(wait_for_lines(device, from, 3)), (Lines{"S 1 1", "S 2 1", "S 3 1"}));

    from = received(device).size();
    apply_software_preset();
    Lines expected{"E 1", "O 3", "D \t", "M 0", "T 0"};
    EXPECT_EQ(wait_for_lines(device, from, 14), with_axes(expected, {"U # 0", "S # 0", "G # 0"}));
    disconnect();
}

// Confirmations that hold the delimiter in force split like readings; they still reach the page.
TEST_F(PanelWindow, KestoV3DelimiterConfirmedInTheField) {
    KestoV3Simulator& device = *kesto_v3_;
    connect("Kesto v3");

    const std::size_t from = received(device).size();
    ASSERT_TRUE(page.enter(Target::id("delimiter"), "59"));
    EXPECT_EQ(wait_for_lines(device, from, 1), Lines{"D ;"});
    EXPECT_TRUE(page.wait_for("document.getElementById('delimiter')?.value === '59'"))
        << "the field shows " << page.eval("return document.getElementById('delimiter')?.value ?? null;");
    disconnect();
}

TEST_F(PanelWindow, DravikV3CommaRepickedAtTheComma) {
    DravikV3Simulator& device = *dravik_v3_;
    connect("Dravik v3");

    // Whatever an earlier scenario left, the comma is in force after the first pick.
    std::size_t from = received(device).size();
    pick_confirmed("Delimiter", "Comma");
    EXPECT_EQ(wait_for_lines(device, from, 1), Lines{"D 2"});

    from = received(device).size();
    ASSERT_TRUE(page.pick(Target::role("combobox", "Delimiter"), "Comma"));
    EXPECT_EQ(wait_for_lines(device, from, 1), Lines{"D 2"});
    expect_confirmed("Delimiter", "Comma");
    disconnect();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new app_test::VirtualDisplay);
    return RUN_ALL_TESTS();
}
