// @vitest-environment jsdom
import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { notify, notifyError } from "@/lib/notify";
import { pendingDefaults, useDeviceStore, type ConnectedDeviceView } from "@/store/deviceStore";
import type { FakeShell } from "@/store/test/fakeShell";
import { fixture } from "@/store/test/fixtures";
import { PresetsCard } from "./shared/PresetsCard";
import type { Preset } from "./shared/presets";
import { DRAVIK_V3_PRESETS } from "./DravikV3Panel";
import { KESTO_V3_PRESETS } from "./KestoV3Panel";
import { KESTO_V4_PRESETS } from "./KestoV4Panel";
import { installShell, renderPage } from "@/test/dom";

vi.mock("@/lib/notify", () => ({ notify: vi.fn(), notifyError: vi.fn() }));

type Wire = [string, Record<string, unknown>];

// The first three axes or transmitters, all steps of one before the next.
const firstThree = (steps: (i: number) => Wire[]): Wire[] => [...steps(0), ...steps(1), ...steps(2)];

const SOFTWARE_WIRE: Record<Model, Wire[]> = {
  dravikV3: [
    ["dravik_v3_set_serial_echo", { mode: "enabled" }],
    ["dravik_v3_set_serial_output_mode", { mode: "positionUnitsTx" }],
    ["dravik_v3_set_serial_delimiter_char", { mode: "tab" }],
    ["dravik_v3_set_serial_record_marker", { mode: "disabled" }],
    ["dravik_v3_set_serial_terminator_char", { mode: "crLf" }],
    ...firstThree((axis): Wire[] => [
      ["dravik_v3_set_units_reported", { axis, units: "mm" }],
      ["dravik_v3_set_scale_direction", { axis, direction: "default" }],
      ["dravik_v3_set_long_scale_mode", { axis, mode: "disabled" }],
      ["dravik_v3_set_linear_multiplier", { axis, multiplier: 1 }],
      ["dravik_v3_set_display_resolution", { axis, resolution: "dp3" }],
      ["dravik_v3_set_encoder_sensitivity_mode", { axis, mode: "sense0" }],
    ]),
  ],
  kestoV3: [
    ["kesto_v3_set_echo_mode", { mode: "enabled" }],
    ["kesto_v3_set_output_mode", { mode: "positionUnitsTx" }],
    ["kesto_v3_set_delimiter_char", { delimiter: 9 }],
    ["kesto_v3_set_record_marker_mode", { mode: "disabled" }],
    ["kesto_v3_set_terminator_char", { terminator: "crLf" }],
    ...firstThree((axis): Wire[] => [
      ["kesto_v3_set_transmitter_units_reported", { axis, units: "mm" }],
      ["kesto_v3_set_transmitter_scale_direction", { axis, direction: "default" }],
      ["kesto_v3_set_transmitter_long_scale_usage", { axis, mode: "disabled" }],
    ]),
  ],
  kestoV4: [
    ["kesto_v4_set_serial_echo", { mode: "enabled" }],
    ["kesto_v4_set_serial_output_mode", { mode: "positionUnitsTx" }],
    ["kesto_v4_set_serial_delimiter_char", { mode: "tab" }],
    ["kesto_v4_set_serial_record_marker", { mode: "disabled" }],
    ["kesto_v4_set_serial_terminator_char", { mode: "crLf" }],
    ...firstThree((axis): Wire[] => [
      ["kesto_v4_set_units_reported", { axis, units: "mm" }],
      ["kesto_v4_set_scale_direction", { axis, direction: "default" }],
      ["kesto_v4_set_long_scale_mode", { axis, mode: "disabled" }],
      ["kesto_v4_set_output_ports", { axis, ports: "serialAndKeyboard" }],
      ["kesto_v4_set_linear_multiplier", { axis, multiplier: 1 }],
      ["kesto_v4_set_display_resolution", { axis, resolution: "dp3" }],
    ]),
  ],
};

type Model = "dravikV3" | "kestoV3" | "kestoV4";

const LISTS: Array<[Model, readonly Preset[], Array<[string, string]>]> = [
  [
    "dravikV3",
    DRAVIK_V3_PRESETS,
    [
      ["DEFAULT", "destructive"],
      ["Tarvexon Software", "default"],
    ],
  ],
  ["kestoV3", KESTO_V3_PRESETS, [["Tarvexon Software", "default"]]],
  [
    "kestoV4",
    KESTO_V4_PRESETS,
    [
      ["DEFAULT", "destructive"],
      ["Tarvexon Software", "default"],
    ],
  ],
];

function preset(list: readonly Preset[], name: string): Preset {
  const found = list.find((entry) => entry.name === name);
  if (!found) throw new Error(`no preset ${name}`);
  return found;
}

let shell: FakeShell;

function connect(model: Model): ConnectedDeviceView {
  const view = {
    ...fixture<object>(`${model}.devicePort.json`),
    ...fixture<object>(`${model}.deviceSettings.json`),
    ...pendingDefaults(model),
  } as ConnectedDeviceView;
  useDeviceStore.setState({ connectedDevice: view, connectingTo: null, availablePorts: [] });
  return view;
}

const wire = () => shell.calls.map((call): Wire => [call.cmd, call.args]);

beforeEach(() => {
  shell = installShell();
  vi.mocked(notify).mockClear();
  vi.mocked(notifyError).mockClear();
});

afterEach(() => {
  vi.useRealTimers();
  useDeviceStore.setState({ connectedDevice: null, connectingTo: null });
});

describe("preset lists", () => {
  it.each(LISTS)("%s offers its presets in order with their styles", (_model, list, expected) => {
    expect(list.map((entry) => [entry.name, entry.style])).toEqual(expected);
  });
});

describe("Tarvexon Software", () => {
  it.each(LISTS.map(([model, list]) => [model, list] as const))(
    "on %s sends each command only after the previous one answered",
    async (model, list) => {
      connect(model);
      const expected = SOFTWARE_WIRE[model]!;
      const run = preset(list, "Tarvexon Software").apply();
      for (let step = 0; step < expected.length; step += 1) {
        await vi.waitFor(() => expect(shell.calls).toHaveLength(step + 1), { interval: 1 });
        // Nothing further goes out while this answer is outstanding.
        await Promise.resolve();
        expect(shell.calls).toHaveLength(step + 1);
        shell.calls[step]!.resolve(null);
      }
      await run;
      expect(wire()).toEqual(expected);
      expect(notifyError).not.toHaveBeenCalled();
      // The preset raises no pending flag.
      expect(useDeviceStore.getState().connectedDevice?.settingsPending).toEqual(
        pendingDefaults(model).settingsPending,
      );
    },
  );

  it.each(LISTS.map(([model, list]) => [model, list] as const))(
    "on %s stops at a rejected third command and shows its error",
    async (model, list) => {
      connect(model);
      shell.script(SOFTWARE_WIRE[model]![2]![0], [{ reject: "Not connected to device" }]);
      for (const [cmd] of SOFTWARE_WIRE[model]!.slice(0, 2)) shell.script(cmd, [{ resolve: null }]);

      await preset(list, "Tarvexon Software").apply();

      expect(wire()).toEqual(SOFTWARE_WIRE[model]!.slice(0, 3));
      expect(notifyError).toHaveBeenCalledTimes(1);
      expect(notifyError).toHaveBeenCalledWith("Failed to apply Tarvexon Software preset", "Not connected to device");
    },
  );
});

describe("DEFAULT", () => {
  it.each([
    ["dravikV3", DRAVIK_V3_PRESETS, "dravik_v3_device_default"],
    ["kestoV4", KESTO_V4_PRESETS, "kesto_v4_device_default"],
  ] as const)("on %s resets, waits 500 ms, disconnects and reconnects 1000 ms later", async (model, list, command) => {
    vi.useFakeTimers();
    const before = connect(model);
    const run = preset(list, "DEFAULT").apply();

    expect(wire()).toEqual([[command, {}]]);
    await act(async () => shell.calls[0]!.resolve(null));
    await vi.advanceTimersByTimeAsync(499);
    expect(shell.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(shell.calls.map((call) => call.cmd)).toEqual([command, "disconnect_device"]);

    shell.calls[1]!.resolve(null);
    await run;
    expect(useDeviceStore.getState().connectedDevice).toBeNull();
    expect(useDeviceStore.getState().connectingTo).toBe(before);
    expect(notify).toHaveBeenCalledWith("Reconnecting...", expect.stringContaining("Attempting to reconnect"));

    await vi.advanceTimersByTimeAsync(999);
    expect(shell.calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(shell.calls.map((call) => call.cmd)).toEqual([command, "disconnect_device", "connect_device"]);
    // The whole previous view goes out as the port: the device reports no settings after a reset.
    expect(shell.calls[2]!.args).toEqual({ port: before });
    expect(notifyError).not.toHaveBeenCalled();
  });

  it("keeps the device when the device-default command is rejected", async () => {
    vi.useFakeTimers();
    const before = connect("kestoV4");
    shell.script("kesto_v4_device_default", [{ reject: "Not connected to KestoV4 device" }]);

    await preset(KESTO_V4_PRESETS, "DEFAULT").apply();
    await vi.advanceTimersByTimeAsync(5000);

    expect(wire()).toEqual([["kesto_v4_device_default", {}]]);
    expect(notifyError).toHaveBeenCalledWith("Failed to send DEFAULT command", "Not connected to KestoV4 device");
    expect(useDeviceStore.getState().connectedDevice).toBe(before);
  });
});

describe("PresetsCard", () => {
  it("shows its heading and one card per preset, and runs a preset on every click", () => {
    const runs: string[] = [];
    const presets: Preset[] = [
      { name: "First", style: "destructive", description: "Resets it.", apply: async () => void runs.push("First") },
      { name: "Second", style: "default", description: <em>rich</em>, apply: async () => void runs.push("Second") },
    ];
    renderPage(<PresetsCard presets={presets} />);

    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Presets");
    const headings = screen.getAllByRole("heading", { level: 3 });
    expect(headings.map((heading) => heading.textContent)).toEqual(["First", "Second"]);
    const [first, second] = headings.map((heading) => heading.closest("[data-slot=card]")!);
    expect(first!.getAttribute("class")).toContain("border-destructive");
    expect(second!.getAttribute("class")).not.toContain("destructive");
    expect(first!.querySelector("p")?.textContent).toBe("Resets it.");
    expect(screen.queryByRole("button")).toBeNull();
    expect(first!.hasAttribute("tabindex")).toBe(false);

    // Clicking a description runs its card's preset; a second click starts a second run.
    fireEvent.click(screen.getByText("rich"));
    fireEvent.click(first!);
    fireEvent.click(first!);
    expect(runs).toEqual(["Second", "First", "First"]);
  });

  it("shows the DEFAULT description with the boxed command word", () => {
    renderPage(<PresetsCard presets={KESTO_V4_PRESETS} />);
    const word = screen.getByText("DEFAULT", { selector: "span" });
    expect(word.parentElement?.textContent).toBe("Send the DEFAULT command to reset the device to default settings.");
    expect(word.getAttribute("class")).toContain("font-mono");
  });
});
