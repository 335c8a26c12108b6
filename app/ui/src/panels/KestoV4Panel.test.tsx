// @vitest-environment jsdom
import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { KestoV4AxisFlags } from "@/store/deviceStore";
import { renderPage } from "@/test/dom";
import { KestoV4Panel } from "./KestoV4Panel";
import { deviceSays, kestoV4Settings, kestoV4View, panelTestHooks, showWithAxes, shownDevice } from "./testing/devices";
import { choose, combobox, field, iconName, listedLabels, selectTab, sent, shell, typeAndCommit } from "./testing/ui";

const NOT_REPORTED: KestoV4AxisFlags = { reported: false, connected: false, ok: false, lowBattery: false };
const HEALTHY: KestoV4AxisFlags = { reported: true, connected: true, ok: true, lowBattery: false };

// A Kesto V4 whose axes have the given flags (all healthy unless told).
function showKestoV4(
  statuses: KestoV4AxisFlags[] = Array.from({ length: 8 }, () => HEALTHY),
  settings = kestoV4Settings(),
) {
  showWithAxes(kestoV4View(settings), statuses);
  return renderPage(<KestoV4Panel />);
}

panelTestHooks();

describe("KestoV4Panel device settings", () => {
  it("lists each select's entries in their table order", async () => {
    shell(() => null);
    showKestoV4();
    const lists: Record<string, string[]> = {};
    for (const label of ["Serial Output Mode", "Serial Terminator", "Units", "Output Ports", "Display Resolution"]) {
      lists[label] = await listedLabels(combobox(label));
    }
    expect(lists).toEqual({
      "Serial Output Mode": ["Position", "Position + Units", "Position + Tx ID", "Position + Units + Tx ID"],
      "Serial Terminator": ["CR+LF", "CR", "LF+CR", "CR+CR", "Semicolon (;)", "Asterisk (*)"],
      Units: ["Millimeters", "Inches", "DRO Defined"],
      "Output Ports": ["Serial + Keyboard", "Serial Only", "Keyboard Only"],
      "Display Resolution": ["0 decimals", "1 decimal", "2 decimals", "3 decimals", "4 decimals"],
    });
  });
});

describe("KestoV4Panel combined values", () => {
  it("shows the units that all axes share, and Mixed in the warning colour once one differs", () => {
    showKestoV4();
    expect(combobox("Units").textContent).toContain("Millimeters");

    act(() =>
      deviceSays({
        deviceType: "kestoV4",
        type: "kestoV4AxisMessage",
        axis: 3,
        message: { type: "unitsReportedSet", units_reported: "inches" },
      }),
    );

    const mixed = within(combobox("Units")).getByText("Mixed");
    expect(mixed.className).toContain("text-yellow-600");
  });

  it("leaves the multiplier empty with the placeholder Mixed when one axis differs by 0.00001", async () => {
    const settings = kestoV4Settings();
    (settings.perAxisSettings[7] as { linearMultiplier: number }).linearMultiplier = 1.00001;
    showKestoV4(undefined, settings);
    expect(field("Linear Multiplier").value).toBe("");
    expect(field("Linear Multiplier").placeholder).toBe("Mixed");

    await selectTab("Axis 8");
    expect(field("Linear Multiplier").value).toBe("1.00001");
    await selectTab("Axis 1");
    expect(field("Linear Multiplier").value).toBe("1.00000");
  });
});

describe("KestoV4Panel sending to all axes", () => {
  it("a select sends eight commands with all eight flags raised before any answer", async () => {
    const fake = shell();
    showKestoV4();
    await choose(combobox("Units"), "Inches");

    expect(sent(fake)).toEqual(
      Array.from({ length: 8 }, (_, axis) => ["kesto_v4_set_units_reported", { axis, units: "inches" }]),
    );
    expect(shownDevice("kestoV4").settingsPending.perAxisSettings.map((flags) => flags.unitsReported)).toEqual(
      Array(8).fill(true),
    );
    expect(combobox("Units").disabled).toBe(true);
    await act(async () => fake.calls.forEach((call) => call.resolve(null)));
  });

  it("the multiplier goes to all eight axes at once, and their failures are dropped", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const fake = shell();
    showKestoV4();

    await typeAndCommit(field("Linear Multiplier"), "1.5");

    expect(sent(fake)).toEqual(
      Array.from({ length: 8 }, (_, axis) => ["kesto_v4_set_linear_multiplier", { axis, multiplier: 1.5 }]),
    );
    await act(async () => fake.calls.forEach((call) => call.reject("Invalid multiplier: 1.5")));
    expect(logged).not.toHaveBeenCalled();
    // The multiplier raises no flag and never waits.
    expect(shownDevice("kestoV4").settingsPending.perAxisSettings.every((flags) => !flags.linearMultiplier)).toBe(true);
    expect(field("Linear Multiplier").disabled).toBe(false);
  });
});

describe("KestoV4Panel multiplier on one axis", () => {
  it.each([
    ["emptied", "", null, "Invalid arguments"],
    ["out of range", "7", 7, "Invalid multiplier: 7"],
  ])(
    "%s: sends once on commit, logs the refusal and shows the stored value",
    async (_case, text, multiplier, refusal) => {
      const logged = vi.spyOn(console, "error").mockImplementation(() => {});
      const fake = shell(() => {
        throw refusal;
      });
      showKestoV4();
      await selectTab("Axis 2");

      await typeAndCommit(field("Linear Multiplier"), text);

      expect(sent(fake)).toEqual([["kesto_v4_set_linear_multiplier", { axis: 1, multiplier }]]);
      await act(async () => {});
      expect(logged).toHaveBeenCalledWith("Failed to update settings:", refusal);
      expect(field("Linear Multiplier").value).toBe("1.00000");
    },
  );

  it("keeps the typed text until Enter, and shows a value once the device confirms it", async () => {
    const fake = shell(() => null);
    showKestoV4();
    await selectTab("Axis 2");
    const user = userEvent.setup();
    const input = field("Linear Multiplier");

    await user.clear(input);
    await user.type(input, "1.5");
    expect(fake.calls).toHaveLength(0);
    expect(input.value).toBe("1.5");
    await user.keyboard("{Enter}");
    expect(sent(fake)).toEqual([["kesto_v4_set_linear_multiplier", { axis: 1, multiplier: 1.5 }]]);
    expect(input.value).toBe("1.00000");

    act(() =>
      deviceSays({
        deviceType: "kestoV4",
        type: "kestoV4AxisMessage",
        axis: 1,
        message: { type: "linearMultiplierSet", linear_multiplier: 1.5 },
      }),
    );
    expect(input.value).toBe("1.50000");
  });
});

describe("KestoV4Panel axis tabs", () => {
  it.each([
    [
      "before anything is known",
      NOT_REPORTED,
      ["triangle-alert", "wifi-off"],
      ["Has not reported yet.", "Is not connected."],
    ],
    [
      "connected, faulted, low battery",
      { reported: true, connected: true, ok: false, lowBattery: true },
      ["circle-alert", "battery-low"],
      ["Has faulted.", "Has a low battery."],
    ],
    [
      "not connected, whatever ok and battery say",
      { reported: true, connected: false, ok: false, lowBattery: true },
      ["wifi-off"],
      ["Is not connected."],
    ],
    [
      "not connected and silent",
      { reported: false, connected: false, ok: true, lowBattery: true },
      ["triangle-alert", "wifi-off"],
      ["Has not reported yet.", "Is not connected."],
    ],
    ["connected and healthy", HEALTHY, [], []],
  ] as const)("%s", async (_case, status, icons, lines) => {
    showKestoV4([HEALTHY, HEALTHY, status, HEALTHY, HEALTHY, HEALTHY, HEALTHY, HEALTHY]);
    const tab = screen.getByRole("tab", { name: "Axis 3" });
    const drawn = [...tab.querySelectorAll("svg")].map(iconName);
    expect(drawn).toEqual(icons);

    await userEvent.setup().hover(tab);
    const tooltip = document.querySelector('[data-slot="tooltip-content"]');
    expect([...(tooltip?.querySelectorAll(":scope > div") ?? [])].map((line) => line.textContent)).toEqual([
      "Axis 3",
      ...lines,
    ]);
  });

  it("the All Axes tab has no icons and no tooltip", async () => {
    showKestoV4(Array.from({ length: 8 }, () => NOT_REPORTED));
    const tab = screen.getByRole("tab", { name: "All Axes" });
    expect(tab.querySelectorAll("svg")).toHaveLength(0);
    await userEvent.setup().hover(tab);
    expect(document.querySelector('[data-slot="tooltip-content"]')).toBeNull();
  });

  it("starts on All Axes with its note, which the axis tabs do not show", async () => {
    showKestoV4();
    expect(screen.getByRole("tab", { name: "All Axes" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.getByText(/Settings shown here apply to all axes\./).textContent).toBe(
      "Settings shown here apply to all axes. Mixed indicates different values across axes.",
    );
    await selectTab("Axis 5");
    expect(screen.queryByText(/Settings shown here apply to all axes\./)).toBeNull();
    expect(screen.getAllByRole("tab").map((tab) => tab.textContent)).toEqual([
      "All Axes",
      ...Array.from({ length: 8 }, (_, axis) => `Axis ${axis + 1}`),
    ]);
  });
});

describe("KestoV4Panel keyboard delimiters", () => {
  const trigger = (id: string) => document.getElementById(id) as HTMLButtonElement;

  it("shows three disabled empty placeholders on All Axes", () => {
    showKestoV4();
    for (const id of ["keyboardDelimiters-0", "keyboardDelimiters-1", "keyboardDelimiters-2"]) {
      expect([id, trigger(id)?.disabled, trigger(id)?.textContent]).toEqual([id, true, ""]);
    }
  });

  it("sends one delimiter of one axis and holds the axis's three until the device confirms", async () => {
    const fake = shell(() => null);
    showKestoV4();
    await selectTab("Axis 3");
    const ids = ["keyboardDelimiters-2-0", "keyboardDelimiters-2-1", "keyboardDelimiters-2-2"];
    expect(ids.map((id) => trigger(id).textContent)).toEqual(["Tab", "None", "Enter"]);
    expect(await listedLabels(trigger(ids[1] as string))).toEqual([
      "None",
      "Tab",
      "Space",
      "Comma",
      "Arrow Right",
      "Arrow Left",
      "Arrow Up",
      "Arrow Down",
      "Enter",
    ]);

    await choose(trigger("keyboardDelimiters-2-1"), "Arrow Up");

    expect(sent(fake)).toEqual([
      ["kesto_v4_set_keyboard_delimiter", { axis: 2, delimiterIndex: 1, delimiter: "arrowUp" }],
    ]);
    expect(ids.map((id) => trigger(id).disabled)).toEqual([true, true, true]);
    expect(screen.getByRole("status", { name: "Pending" })).toBeTruthy();

    act(() =>
      deviceSays({
        deviceType: "kestoV4",
        type: "kestoV4AxisMessage",
        axis: 2,
        message: { type: "keyboardDelimitersSet", keyboard_delimiters: ["tab", "arrowUp", "enter"] },
      }),
    );
    expect(ids.map((id) => [trigger(id).disabled, trigger(id).textContent])).toEqual([
      [false, "Tab"],
      [false, "Arrow Up"],
      [false, "Enter"],
    ]);
    expect(screen.queryByRole("status", { name: "Pending" })).toBeNull();
  });

  it("logs a refused delimiter with the axis and delimiter index", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    shell(() => {
      throw "Not connected to KestoV4 device";
    });
    showKestoV4();
    await selectTab("Axis 1");
    await choose(trigger("keyboardDelimiters-0-2"), "Space");
    await act(async () => {});
    expect(logged).toHaveBeenCalledWith(
      "Failed to update settings:",
      "keyboardDelimiters",
      0,
      2,
      "Not connected to KestoV4 device",
    );
  });
});
