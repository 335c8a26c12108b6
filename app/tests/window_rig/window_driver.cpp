/*
 * Drives the embedded page from tests by running scripts in the window and reading their results
 * back as JSON. Every action builds a script from the page-side source in kActions plus one call
 * to `find` or `act`, runs it through the window's probe, and spins the toolkit loop until the
 * result arrives. `call_on` first polls with `wait_for` until the target exists, then runs the
 * action and keeps its result in `last_`; `pick` reads `last_` to choose between setting a native
 * select and opening a custom list. `call_on` and `eval` report failures with ADD_FAILURE, while
 * `evaluate`, `text` and `exists` only return them.
 */
#include "window_rig/window_driver.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace app_test {

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The page side of the driver: `find` resolves a target to the first element shown, `act` does
// one action on it. Kept to what a test of this page needs, not a general accessibility tree.
constexpr std::string_view kActions = R"js(
  const IMPLIED = {
    button: "button, input[type=button], input[type=submit], input[type=reset]",
    link: "a[href]",
    checkbox: "input[type=checkbox]",
    radio: "input[type=radio]",
    textbox: "input:not([type]), input[type=text], input[type=number], textarea",
    combobox: "select:not([multiple])",
    listbox: "select[multiple]",
    option: "option",
    heading: "h1, h2, h3, h4, h5, h6",
  };
  const nameOf = (el) => {
    const label = el.getAttribute("aria-label");
    if (label) return label.trim();
    const by = el.getAttribute("aria-labelledby");
    if (by) return by.split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? "").join(" ").trim();
    if (el.id) {
      const forLabel = document.querySelector(`label[for="${CSS.escape(el.id)}"]`);
      if (forLabel) return forLabel.textContent.trim();
    }
    return (el.innerText ?? el.textContent ?? "").trim();
  };
  const shown = (el) => el.getClientRects().length > 0 && !el.closest("[aria-hidden=true]");
  const find = (target) => {
    if (target.id) return document.getElementById(target.id);
    const implied = IMPLIED[target.role];
    const selector = `[role="${CSS.escape(target.role)}"]` + (implied ? `, ${implied}` : "");
    return [...document.querySelectorAll(selector)].find((el) => {
      const role = el.getAttribute("role");
      if (role !== null && role !== target.role) return false;
      if (el.tagName === "OPTION" ? !el.closest("select") : !shown(el)) return false;
      return target.name === "" || nameOf(el) === target.name;
    }) ?? null;
  };
  // `held`: the time between the press and the release, as a hand takes; a list that opens on
  // the press then sees the release after it has opened, as with a real mouse.
  const press = async (el, held = 0) => {
    el.scrollIntoView({ block: "center", inline: "center" });
    const box = el.getBoundingClientRect();
    const at = { bubbles: true, cancelable: true, composed: true, view: window,
                 clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
    const pointer = { ...at, pointerId: 1, pointerType: "mouse", isPrimary: true, button: 0 };
    el.dispatchEvent(new PointerEvent("pointerover", pointer));
    el.dispatchEvent(new MouseEvent("mouseover", at));
    el.dispatchEvent(new PointerEvent("pointermove", { ...pointer, buttons: 0 }));
    el.dispatchEvent(new PointerEvent("pointerdown", { ...pointer, buttons: 1 }));
    const focusable = el.dispatchEvent(new MouseEvent("mousedown", { ...at, button: 0, buttons: 1 }));
    if (focusable && typeof el.focus === "function") el.focus();
    if (held > 0) await new Promise((resolve) => setTimeout(resolve, held));
    el.dispatchEvent(new PointerEvent("pointerup", { ...pointer, buttons: 0 }));
    el.dispatchEvent(new MouseEvent("mouseup", { ...at, button: 0, buttons: 0 }));
    el.dispatchEvent(new MouseEvent("click", { ...at, button: 0, buttons: 0, detail: 1 }));
  };
  const act = async (target, action, argument) => {
    const el = find(target);
    if (el === null) return { found: false };
    switch (action) {
      case "exists": return { found: true };
      case "text": return { found: true, value: (el.innerText ?? el.textContent ?? "").trim() };
      case "click": await press(el); return { found: true };
      case "open": await press(el, 100); return { found: true };
      case "enter": {
        // As typing does: the new text through the element's own value setter (so the page's
        // framework sees a change), an input event of a typed edit, then the Enter key.
        el.focus();
        Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), "value").set.call(el, argument);
        el.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertText", data: argument }));
        const key = { bubbles: true, cancelable: true, key: "Enter", code: "Enter" };
        el.dispatchEvent(new KeyboardEvent("keydown", key));
        el.dispatchEvent(new KeyboardEvent("keyup", key));
        return { found: true };
      }
      case "choose": {
        if (el.tagName !== "SELECT") return { found: true, native: false };
        const option = [...el.options].find((o) => o.text.trim() === argument);
        if (!option) return { found: true, native: true, chosen: false };
        el.value = option.value;
        el.dispatchEvent(new Event("input", { bubbles: true }));
        el.dispatchEvent(new Event("change", { bubbles: true }));
        return { found: true, native: true, chosen: true };
      }
    }
    return { found: true };
  };
)js";

// The whole page-side source is prepended to each call, so every script defines `find` and `act`
// afresh and relies on nothing left in the page; the target and argument enter as JSON literals,
// so quotes in a name arrive escaped.
std::string call_script(const Target& target, std::string_view action, const json& argument) {
    std::string script(kActions);
    script += "return act(" + target.json() + ", " + json(action).dump() + ", " + argument.dump() + ");";
    return script;
}

}  // namespace

// Role and name stay empty; the page-side `find` tests the id first, so it never consults role or
// name when an id is set.
Target Target::id(std::string id) { return Target{std::move(id), {}, {}}; }

// An empty name matches the first shown element of the role, because `find` accepts any name when
// target.name is "".
Target Target::role(std::string role, std::string name) { return Target{{}, std::move(role), std::move(name)}; }

// All three keys are always written, empty strings included; the page side reads an empty id as
// "look up by role" and an empty name as "any name".
std::string Target::json() const {
    return nlohmann::json{{"id", element_id}, {"role", element_role}, {"name", name}}.dump();
}

// Used only in failure messages: an id target reads as "#delimiter", a role target as combobox
// "Serial Echo".
std::string Target::describe() const {
    if (!element_id.empty()) return "#" + element_id;
    return element_role + (name.empty() ? "" : " \"" + name + "\"");
}

// The body runs as a function body and must `return` its value, as every caller here builds it.
// Four outcomes are errors: no window, no result within PATIENCE while the loop runs, a script
// error, and a value that is not JSON.
std::expected<json, std::string> WindowDriver::evaluate(std::string_view body) {
    if (probe_ == nullptr) return std::unexpected(std::string("there is no window"));
    std::optional<app_lib::shell::ScriptResult> result;
    probe_->run_script(body, [&](app_lib::shell::ScriptResult r) { result = std::move(r); });
    if (!app_lib::shell::iterate_until([&] { return result.has_value(); }, PATIENCE)) {
        return std::unexpected(std::string("the script did not finish"));
    }
    if (!*result) return std::unexpected(result->error());
    // Parsing without exceptions turns a non-JSON value into an error that carries the raw text
    // instead of throwing.
    json value = json::parse(**result, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::unexpected("the script's value is not JSON: " + **result);
    return value;
}

// Records a non-fatal failure with the script and gives null, so a caller comparing the value with
// true or an array just sees a mismatch and the test goes on.
json WindowDriver::eval(std::string_view body) {
    auto value = evaluate(body);
    if (!value) {
        ADD_FAILURE() << value.error() << "\nscript: " << body;
        return nullptr;
    }
    return *value;
}

bool WindowDriver::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return app_lib::shell::iterate_until(done, timeout);
}

// Polls rather than waiting on a page event: the expression, coerced to a boolean by `!!`, is
// evaluated, then the loop runs for 50 ms before the next look. An evaluation error counts as
// false, so an expression over an element not yet rendered simply keeps waiting. It always looks
// at least once, even with a zero timeout.
bool WindowDriver::wait_for(std::string_view expression, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    const std::string script = "return !!(" + std::string(expression) + ");";
    for (;;) {
        auto value = evaluate(script);
        if (value && *value == true) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        // Lets the page and the core go on for a moment before the next look.
        app_lib::shell::iterate_until([] { return false; }, 50ms);
    }
}

// Two scripts run in turn: the first only waits for `find` to see the target, the second looks it
// up again and acts. A second lookup that finds nothing, or a script error, is a failure, and
// `last_` changes only when the action succeeds.
bool WindowDriver::call_on(const Target& target, std::string_view action, const json& argument) {
    const std::string found = "(() => {" + std::string(kActions) + "return find(" + target.json() + ") !== null; })()";
    if (!wait_for(found)) {
        ADD_FAILURE() << "no element " << target.describe() << " in the page";
        return false;
    }
    auto result = evaluate(call_script(target, action, argument));
    if (!result || result->value("found", false) != true) {
        ADD_FAILURE() << "could not " << action << " " << target.describe() << (result ? "" : ": " + result.error());
        return false;
    }
    last_ = *result;
    return true;
}

bool WindowDriver::click(const Target& target) { return call_on(target, "click", nullptr); }

bool WindowDriver::enter(const Target& field, std::string_view text) { return call_on(field, "enter", text); }

// For a native select, "choose" sets the value, fires input and change, and reports native true;
// chosen false then means no option text matched exactly. Any other element, such as a custom
// combobox button, is pressed and held for 100 ms so that its list opens before the release, and
// then the shown element of role "option" with that exact name is clicked.
bool WindowDriver::pick(const Target& select, std::string_view option) {
    if (!call_on(select, "choose", option)) return false;
    if (last_.value("native", false)) {
        if (last_.value("chosen", false)) return true;
        ADD_FAILURE() << select.describe() << " has no option \"" << option << "\"";
        return false;
    }
    return call_on(select, "open", nullptr) && click(Target::role("option", std::string(option)));
}

// Looks once, without waiting; a missing element or a failed script gives "", which cannot be told
// apart from an element with no text.
std::string WindowDriver::text(const Target& target) {
    auto result = evaluate(call_script(target, "text", nullptr));
    return result && result->value("found", false) ? result->value("value", std::string()) : std::string();
}

// Looks once, without waiting, so an element that is about to render counts as absent.
bool WindowDriver::exists(const Target& target) {
    auto result = evaluate(call_script(target, "exists", nullptr));
    return result && result->value("found", false);
}

}  // namespace app_test
