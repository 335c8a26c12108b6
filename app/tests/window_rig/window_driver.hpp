#pragma once

// Drives the real window's page from a test, through the web view itself: runs script in the
// page, finds elements by id or by role and accessible name, clicks them with the pointer events
// a mouse produces, picks an option of a select (native or listbox-style), and reads what the
// page shows. Every wait spins the main loop, so the page, the bridge and the core go on working.
//
//     WindowDriver page(window);
//     page.click(Target::role("button", "Connect"));
//     page.pick(Target::id("units-0"), "Inches");
//     EXPECT_EQ(page.text(Target::id("device-label")), "Kesto v4 @/dev/pts/3:b9600 (fw: 4.2)");
//     ASSERT_TRUE(page.wait_for("window.__seen.length > 0"));
//     ASSERT_TRUE(page.wait_until([&] { return device.received_lines().size() > 3; }));
//
// Main thread only, like the window.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/shell.hpp"
#include "shell/window_probe.hpp"

namespace app_test {

// An element of the page: by id, or by ARIA role (explicit or implied by the tag) and, when
// given, its accessible name (aria-label, aria-labelledby, a <label for>, or its text), compared
// after trimming.
struct Target {
    static Target id(std::string id);
    static Target role(std::string role, std::string name = {});

    // The target as a JSON object for the page's finder.
    [[nodiscard]] std::string json() const;
    [[nodiscard]] std::string describe() const;

    std::string element_id;
    std::string element_role;
    std::string name;
};

class WindowDriver {
public:
    // Generous: a loaded two-core machine starts a web process slowly.
    static constexpr std::chrono::milliseconds PATIENCE{60'000};

    // No window (its opening failed): every call fails the test.
    explicit WindowDriver(app_lib::shell::MainWindow* window)
        : probe_(window ? std::make_unique<app_lib::shell::WindowProbe>(*window) : nullptr) {}

    // Runs `body` as the body of an async function in the page; its awaited value as JSON, or
    // the page's error text.
    std::expected<nlohmann::json, std::string> evaluate(std::string_view body);
    // The same; a failure is a test failure and gives null.
    nlohmann::json eval(std::string_view body);

    // Waits until the script expression is truthy in the page.
    bool wait_for(std::string_view expression, std::chrono::milliseconds timeout = PATIENCE);
    // Waits until `done` holds (a test-side condition such as a line at the device).
    bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = PATIENCE);

    // Waits for the element, then presses and releases the primary button on its centre.
    bool click(const Target& target);
    // A native <select>: chooses the option shown as `option`. Otherwise: opens the target with a
    // press held for a moment (the list opens on the press and sees the release, as with a hand),
    // then clicks the element of role "option" named `option`, the one already chosen included.
    bool pick(const Target& select, std::string_view option);
    // A text field: types `text` in place of what it holds and presses Enter.
    bool enter(const Target& field, std::string_view text);
    // What the element shows (its rendered text, trimmed); empty when it is not there.
    std::string text(const Target& target);
    bool exists(const Target& target);

private:
    bool call_on(const Target& target, std::string_view action, const nlohmann::json& argument);

    std::unique_ptr<app_lib::shell::WindowProbe> probe_;
    nlohmann::json last_;  // the page's answer to the last action
};

}  // namespace app_test
