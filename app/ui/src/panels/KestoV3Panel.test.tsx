// @vitest-environment jsdom
import { act, fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { renderPage } from "@/test/dom";
import { KestoV3Panel } from "./KestoV3Panel";
import { deviceSays, kestoV3Settings, kestoV3View, panelTestHooks, showDevice, shownDevice } from "./testing/devices";
import { choose, combobox, field, listedLabels, selectTab, sent, shell, typeAndCommit } from "./testing/ui";

function showKestoV3(settings = kestoV3Settings()) {
  showDevice(kestoV3View(settings));
  return renderPage(<KestoV3Panel />);
}

const tabStates = () => screen.getAllByRole("tab").map((tab) => [tab.textContent, (tab as HTMLButtonElement).disabled]);

panelTestHooks();

describe("KestoV3Panel transmitters", () => {
  it("with no learned transmitter disables every slot tab and shows the empty message", () => {
    showKestoV3(kestoV3Settings([]));
    expect(tabStates()).toEqual([
      ["All Transmitters", false],
      ...Array.from({ length: 8 }, (_, slot) => [`Tx ${slot + 1}(Not Connected)`, true]),
    ]);
    expect(screen.getByRole("tab", { name: "All Transmitters" }).getAttribute("aria-selected")).toBe("true");
    expect(
      screen.getByText("No transmitters connected. Connect transmitters to configure their settings."),
    ).toBeTruthy();
    expect(screen.queryByRole("combobox", { name: "Units" })).toBeNull();
  });

  it("with slots 0 and 3 learned, only Tx 1 and Tx 4 can be selected", () => {
    showKestoV3(kestoV3Settings([0, 3]));
    expect(
      tabStates()
        .filter(([, disabled]) => !disabled)
        .map(([label]) => label),
    ).toEqual(["All Transmitters", "Tx 1", "Tx 4"]);
    expect(screen.getByText(/Settings shown here apply to all connected transmitters\./).textContent).toBe(
      "Settings shown here apply to all connected transmitters. Mixed indicates different values.",
    );
  });

  it.each([
    ["Units", "Inches", "kesto_v3_set_transmitter_units_reported", { units: "inches" }, "unitsReported"],
    [
      "Scale Direction",
      "Reversed",
      "kesto_v3_set_transmitter_scale_direction",
      { direction: "reversed" },
      "scaleDirection",
    ],
    ["Long Scale Usage", "Enabled", "kesto_v3_set_transmitter_long_scale_usage", { mode: "enabled" }, "longScaleUsage"],
  ] as const)(
    "%s on All Transmitters reaches the learned slots 0 and 3 and nothing else",
    async (label, pick, command, value, key) => {
      const fake = shell();
      showKestoV3(kestoV3Settings([0, 3]));
      await choose(combobox(label), pick);

      expect(sent(fake)).toEqual([
        [command, { axis: 0, ...value }],
        [command, { axis: 3, ...value }],
      ]);
      expect(shownDevice("kestoV3").settingsPending.transmitters.map((flags) => flags[key])).toEqual([
        true,
        false,
        false,
        true,
        false,
        false,
        false,
        false,
      ]);
      expect(combobox(label).disabled).toBe(true);
      await act(async () => fake.calls.forEach((call) => call.resolve(null)));
    },
  );

  it("shows Mixed when one of two transmitters reporting inches changes to DRO Defined", () => {
    const settings = kestoV3Settings([1, 4]);
    for (const slot of [1, 4]) (settings.transmitters[slot] as { unitsReported: string }).unitsReported = "inches";
    showKestoV3(settings);
    expect(combobox("Units").textContent).toBe("Inches");
    act(() =>
      deviceSays({
        deviceType: "kestoV3",
        type: "transmitterMessage",
        axis: 4,
        message: { type: "unitsReportedSet", units_reported: "droDefined" },
      }),
    );
    expect(within(combobox("Units")).getByText("Mixed")).toBeTruthy();
  });

  it("on a slot tab sends that slot as axis", async () => {
    const fake = shell(() => null);
    showKestoV3(kestoV3Settings([0, 3]));
    await selectTab("Tx 4");
    await choose(combobox("Units"), "DRO Defined");
    expect(sent(fake)).toEqual([["kesto_v3_set_transmitter_units_reported", { axis: 3, units: "droDefined" }]]);
  });
});

describe("KestoV3Panel serial settings", () => {
  it("holds only the output mode while its change travels, and lists its five entries", async () => {
    const fake = shell(() => null);
    showKestoV3();
    expect(await listedLabels(combobox("Output Mode"))).toEqual([
      "Position",
      "Position + Units",
      "Position + Tx ID",
      "Position + Units + Tx ID",
      "Position + Units + Tx + Signal",
    ]);
    await choose(combobox("Output Mode"), "Position + Units + Tx + Signal");

    expect(sent(fake)).toEqual([["kesto_v3_set_output_mode", { mode: "positionUnitsTxSignal" }]]);
    expect(combobox("Output Mode").disabled).toBe(true);
    expect(combobox("Serial Echo").disabled).toBe(false);

    act(() => deviceSays({ deviceType: "kestoV3", type: "outputModeSet", output_mode: "positionUnitsTxSignal" }));
    expect([combobox("Output Mode").disabled, combobox("Output Mode").textContent]).toEqual([
      false,
      "Position + Units + Tx + Signal",
    ]);
  });

  it("names its terminators without the symbols", async () => {
    showKestoV3();
    expect(await listedLabels(combobox("Terminator"))).toEqual([
      "CR+LF",
      "CR",
      "LF+CR",
      "CR+CR",
      "Semicolon",
      "Asterisk",
    ]);
  });
});

describe("KestoV3Panel number fields", () => {
  it("typing 3 after a shown 9 sends 93 once on Enter; the field shows 9 until the device confirms 93", async () => {
    const fake = shell(() => null);
    showKestoV3();
    const input = field("Delimiter (ASCII Code)");
    expect(input.value).toBe("9");
    const user = userEvent.setup();

    await user.type(input, "3");
    expect(fake.calls).toHaveLength(0);
    expect(input.value).toBe("93");
    await user.keyboard("{Enter}");

    expect(sent(fake)).toEqual([["kesto_v3_set_delimiter_char", { delimiter: 93 }]]);
    expect(input.value).toBe("9");
    act(() => deviceSays({ deviceType: "kestoV3", type: "delimiterSet", delimiter_char: 93 }));
    expect(input.value).toBe("93");
  });

  it("going from 9 to 44 sends 44 alone, not the control character 4 first", async () => {
    const fake = shell(() => null);
    showKestoV3();
    const user = userEvent.setup();
    const input = field("Delimiter (ASCII Code)");
    await user.clear(input);
    await user.type(input, "44");
    await user.tab();
    expect(sent(fake)).toEqual([["kesto_v3_set_delimiter_char", { delimiter: 44 }]]);
  });

  it.each([
    [
      "Delimiter (ASCII Code)",
      "200",
      "kesto_v3_set_delimiter_char",
      { delimiter: 200 },
      "Invalid delimiter character",
      "9",
    ],
    ["RF Channel", "16", "kesto_v3_set_rf_channel_selection", { channel: 16 }, "Invalid RF channel", "1"],
    ["Delimiter (ASCII Code)", "", "kesto_v3_set_delimiter_char", { delimiter: null }, "invalid args", "9"],
    ["RF Channel", "", "kesto_v3_set_rf_channel_selection", { channel: null }, "invalid args", "1"],
    ["RF Channel", "12.7", "kesto_v3_set_rf_channel_selection", { channel: 12 }, null, "1"],
    ["Delimiter (ASCII Code)", "-3", "kesto_v3_set_delimiter_char", { delimiter: -3 }, "invalid args", "9"],
  ] as const)("%s given %j sends %s %j", async (label, text, command, args, refusal, stored) => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const fake = shell(() => {
      if (refusal) throw refusal;
      return null;
    });
    showKestoV3();
    await typeAndCommit(field(label), text);
    await act(async () => {});

    expect(sent(fake)).toEqual([[command, args]]);
    expect(logged.mock.calls).toEqual(refusal ? [["Failed to update settings:", refusal]] : []);
    expect(field(label).value).toBe(stored);
  });

  it("sends each arrow step at once", () => {
    const fake = shell(() => null);
    showKestoV3();
    // A step of the input's arrows arrives as a plain input event.
    fireEvent.input(field("RF Channel"), { target: { value: "2" } });
    fireEvent.input(field("RF Channel"), { target: { value: "2" } });
    expect(sent(fake)).toEqual([
      ["kesto_v3_set_rf_channel_selection", { channel: 2 }],
      ["kesto_v3_set_rf_channel_selection", { channel: 2 }],
    ]);
    expect(field("RF Channel").value).toBe("1");
  });

  it("bounds the arrows only: delimiter 0 to 127, channel 0 to 15, and raises no flag", async () => {
    shell(() => null);
    showKestoV3();
    const delimiter = field("Delimiter (ASCII Code)");
    const channel = field("RF Channel");
    expect([delimiter.min, delimiter.max, channel.min, channel.max]).toEqual(["0", "127", "0", "15"]);
    await typeAndCommit(channel, "5");
    const pending = shownDevice("kestoV3").settingsPending;
    expect([pending.rfChannelSelection, pending.delimiterChar, channel.disabled]).toEqual([false, false, false]);
    expect(screen.getByText("9 = Tab, 32 = Space, 44 = Comma")).toBeTruthy();
  });
});
