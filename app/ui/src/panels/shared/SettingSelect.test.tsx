// @vitest-environment jsdom
import { fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SettingSelect } from "./SettingSelect";
import { held, renderPage } from "@/test/dom";

const ECHO = { enabled: "Enabled", disabled: "Disabled" } as const;
const TERMINATOR = { crLf: "CR+LF", cr: "CR", lfCr: "LF+CR" } as const;

afterEach(() => vi.restoreAllMocks());

function renderEcho(value: "enabled" | "disabled", setter = vi.fn(() => Promise.resolve(null)), pending = false) {
  renderPage(
    <SettingSelect id="serialEcho" label="Serial Echo" items={ECHO} value={value} setter={setter} pending={pending} />,
  );
  return setter;
}

const trigger = () => screen.getByRole("combobox", { name: "Serial Echo" });

type Gesture = (user: ReturnType<typeof userEvent.setup>, label: string) => Promise<void>;

// From the keyboard: `open` on the focused trigger, then `pick` on the focused option.
const byKeys =
  (open: string, pick: string): Gesture =>
  async (user, label) => {
    trigger().focus();
    await user.keyboard(open);
    screen.getByRole("option", { name: label }).focus();
    await user.keyboard(pick);
  };

// Each way a user can choose an item in the open list. The list is opened the same way first.
const GESTURES: Array<[string, Gesture]> = [
  [
    "mouse",
    async (user, label) => {
      await user.click(trigger());
      await user.click(screen.getByRole("option", { name: label }));
    },
  ],
  ["Enter", byKeys("{Enter}", "{Enter}")],
  ["Space", byKeys("{ArrowDown}", " ")],
  [
    "touch tap",
    async (user, label) => {
      await user.click(trigger());
      // A tap reaches the item as a click without a mouse press before it.
      fireEvent.click(screen.getByRole("option", { name: label }));
    },
  ],
];

describe("SettingSelect", () => {
  it("shows the confirmed value's label and lists the table in its order", async () => {
    const user = userEvent.setup();
    renderPage(
      <SettingSelect id="serialTerminatorChar" label="Terminator" items={TERMINATOR} value="cr" setter={vi.fn()} />,
    );
    const select = screen.getByRole("combobox", { name: "Terminator" });
    expect(select).toHaveProperty("id", "serialTerminatorChar");
    expect(select.textContent).toBe("CR");

    await user.click(select);
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["CR+LF", "CR", "LF+CR"]);
  });

  it("shows an empty trigger for a value that the table does not hold", () => {
    renderPage(<SettingSelect id="serialEcho" label="Serial Echo" items={ECHO} value="sometimes" setter={vi.fn()} />);
    expect(trigger().textContent).toBe("");
  });

  describe.each(GESTURES)("a choice by %s", (_gesture, choose) => {
    it.each([
      ["another value", "Disabled", "disabled"],
      ["the value already shown", "Enabled", "enabled"],
    ])("of %s sends it exactly once", async (_case, label, sent) => {
      const user = userEvent.setup();
      const setter = renderEcho("enabled");
      await choose(user, label);
      expect(setter.mock.calls).toEqual([[sent]]);
      // The control keeps showing the device's value; only a confirmation changes it.
      expect(trigger().textContent).toBe("Enabled");
      expect(screen.queryByRole("listbox")).toBeNull();
    });
  });

  it("sends nothing when the press that opened the list is released over the chosen item", async () => {
    const user = userEvent.setup();
    const setter = renderEcho("enabled");
    await user.pointer({ keys: "[MouseLeft>]", target: trigger() });
    const chosen = screen.getByRole("option", { name: "Enabled" });
    await user.pointer([{ target: chosen }, { keys: "[/MouseLeft]", target: chosen }]);
    expect(setter).not.toHaveBeenCalled();
  });

  it("is disabled with a spinner exactly while pending", () => {
    const { rerender } = renderPage(
      <SettingSelect id="serialEcho" label="Serial Echo" items={ECHO} value="enabled" setter={vi.fn()} pending />,
    );
    expect(trigger()).toHaveProperty("disabled", true);
    expect(screen.getByRole("status", { name: "Pending" }).getAttribute("class")).toContain("animate-spin");

    rerender(<SettingSelect id="serialEcho" label="Serial Echo" items={ECHO} value="enabled" setter={vi.fn()} />);
    expect(trigger()).toHaveProperty("disabled", false);
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("writes a rejected setter to the console with its id and error, and does not wait for it", async () => {
    const user = userEvent.setup();
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const answer = held<null>();
    const setter = renderEcho(
      "enabled",
      vi.fn(() => answer.promise),
    );

    await user.click(trigger());
    await user.click(screen.getByRole("option", { name: "Disabled" }));
    expect(setter).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("listbox")).toBeNull();

    answer.reject("Not connected to KestoV4 device");
    await vi.waitFor(() =>
      expect(logged).toHaveBeenCalledWith(
        "Failed to update settings:",
        "serialEcho",
        "Not connected to KestoV4 device",
      ),
    );
    expect(within(document.body).getByRole("combobox").textContent).toBe("Enabled");
  });
});
