// @vitest-environment jsdom
import { act, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { DravikV3AxisFlags } from "@/store/deviceStore";
import { renderPage } from "@/test/dom";
import { DravikV3Panel } from "./DravikV3Panel";
import { deviceSays, dravikV3Settings, dravikV3View, panelTestHooks, showWithAxes } from "./testing/devices";
import { combobox, field, iconName, listedLabels, selectTab, sent, shell, typeAndCommit } from "./testing/ui";

const REPORTING: DravikV3AxisFlags = { reported: true, connected: true };

function showDravikV3(
  statuses: DravikV3AxisFlags[] = [REPORTING, REPORTING, REPORTING],
  settings = dravikV3Settings(),
) {
  showWithAxes(dravikV3View(settings), statuses);
  return renderPage(<DravikV3Panel />);
}

panelTestHooks();

describe("DravikV3Panel device settings", () => {
  it("lists the Dravik V3's own entries", async () => {
    showDravikV3();
    expect(await listedLabels(combobox("Units"))).toEqual(["Millimeters", "Inches"]);
    expect(await listedLabels(combobox("Encoder Sensitivity"))).toEqual([
      "Sensitivity 0",
      "Sensitivity 1",
      "Sensitivity 2",
      "Sensitivity 3",
    ]);
  });
});

describe("DravikV3Panel combined values", () => {
  it("shows Mixed once one axis changes its units", () => {
    showDravikV3();
    expect(combobox("Units").textContent).toBe("Millimeters");
    act(() =>
      deviceSays({
        deviceType: "dravikV3",
        type: "dravikV3AxisMessage",
        axis: 0,
        message: { type: "unitsReportedSet", units_reported: "inches" },
      }),
    );
    expect(within(combobox("Units")).getByText("Mixed").className).toContain("text-yellow-600");
  });

  it("leaves the multiplier empty with the placeholder Mixed for 1, 1 and 1.00001", () => {
    const settings = dravikV3Settings();
    (settings.perAxisSettings[2] as { linearMultiplier: number }).linearMultiplier = 1.00001;
    showDravikV3(undefined, settings);
    expect([field("Linear Multiplier").value, field("Linear Multiplier").placeholder]).toEqual(["", "Mixed"]);
  });
});

describe("DravikV3Panel multiplier", () => {
  it("on All Axes sends one axis after another, each once the previous has answered", async () => {
    const fake = shell();
    showDravikV3();
    await typeAndCommit(field("Linear Multiplier"), "2.5");

    const multiplierCalls = () => sent(fake);
    expect(multiplierCalls()).toEqual([["dravik_v3_set_linear_multiplier", { axis: 0, multiplier: 2.5 }]]);
    await act(async () => fake.calls[0]?.resolve(null));
    expect(multiplierCalls()).toHaveLength(2);
    await act(async () => fake.calls[1]?.resolve(null));
    expect(multiplierCalls()).toEqual(
      [0, 1, 2].map((axis) => ["dravik_v3_set_linear_multiplier", { axis, multiplier: 2.5 }]),
    );
  });

  it("on All Axes stops at the first refusal: nothing reaches axes 1 and 2, one console line", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const fake = shell(() => {
      throw "Invalid multiplier: 7";
    });
    showDravikV3();
    await typeAndCommit(field("Linear Multiplier"), "7");
    await act(async () => {});

    expect(sent(fake)).toEqual([["dravik_v3_set_linear_multiplier", { axis: 0, multiplier: 7 }]]);
    expect(logged.mock.calls).toEqual([["Failed to update settings:", "Invalid multiplier: 7"]]);
    expect(field("Linear Multiplier").value).toBe("1.00000");
  });

  it("emptied on Axis 3 sends null for axis 2 and shows the stored value again", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const fake = shell(() => {
      throw "invalid args `multiplier` for command `dravik_v3_set_linear_multiplier`";
    });
    showDravikV3();
    await selectTab("Axis 3");
    await typeAndCommit(field("Linear Multiplier"), "");
    await act(async () => {});

    expect(sent(fake)).toEqual([["dravik_v3_set_linear_multiplier", { axis: 2, multiplier: null }]]);
    expect(logged).toHaveBeenCalledWith("Failed to update settings:", expect.stringContaining("invalid args"));
    expect(field("Linear Multiplier").value).toBe("1.00000");
  });
});

describe("DravikV3Panel axis tabs", () => {
  it.each([
    ["before anything is known", { reported: false, connected: false }, ["triangle-alert", "unplug"]],
    ["reported but not connected", { reported: true, connected: false }, ["unplug"]],
    ["connected but silent", { reported: false, connected: true }, ["triangle-alert"]],
    ["connected and reported", { reported: true, connected: true }, []],
  ])("%s", (_case, status, icons) => {
    showDravikV3([REPORTING, status, REPORTING]);
    const tab = screen.getByRole("tab", { name: "Axis 2" });
    expect([...tab.querySelectorAll("svg")].map(iconName)).toEqual(icons);
  });

  it("labels the tabs All Axes and Axis 1 to 3, starting on All Axes", () => {
    showDravikV3();
    expect(screen.getAllByRole("tab").map((tab) => [tab.textContent, tab.getAttribute("aria-selected")])).toEqual([
      ["All Axes", "true"],
      ["Axis 1", "false"],
      ["Axis 2", "false"],
      ["Axis 3", "false"],
    ]);
  });
});
