// @vitest-environment jsdom
import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { commandBindings } from "@/bindings";
import { pendingDefaults, useDeviceStore, type ConnectedDeviceView, type KestoV4DeviceView } from "@/store/deviceStore";
import { PerAxisSelect } from "./PerAxisSelect";
import { SettingSelect } from "./SettingSelect";
import { fixture } from "@/store/test/fixtures";
import type { FakeShell } from "@/store/test/fakeShell";
import { installShell, renderPage } from "@/test/dom";

const ECHO = { enabled: "Enabled", disabled: "Disabled" } as const;
const UNITS = { mm: "Millimeters", inches: "Inches", droDefined: "DRO Defined" } as const;
const AXES = [0, 1, 2, 3, 4, 5, 6, 7];

function device(): KestoV4DeviceView {
  return useDeviceStore.getState().connectedDevice as KestoV4DeviceView;
}

// A minimal panel: it raises the flag in the store and then calls the command, as panels do.
function raise(update: (pending: KestoV4DeviceView["settingsPending"]) => KestoV4DeviceView["settingsPending"]) {
  useDeviceStore.setState({ connectedDevice: { ...device(), settingsPending: update(device().settingsPending) } });
}

function Panel({ targetIdx }: { targetIdx: "all" | number }) {
  const view = useDeviceStore((state) => state.connectedDevice) as KestoV4DeviceView | null;
  if (view === null) return null;
  const axisPending = view.settingsPending.perAxisSettings;
  return (
    <>
      <SettingSelect
        id="serialEcho"
        label="Serial Echo"
        items={ECHO}
        value={view.settings.serialEcho}
        pending={view.settingsPending.serialEcho}
        setter={(mode) => {
          raise((pending) => ({ ...pending, serialEcho: true }));
          return commandBindings.kestoV4SetSerialEcho(mode);
        }}
      />
      <PerAxisSelect
        id="unitsReported"
        label="Units"
        items={UNITS}
        value={targetIdx === "all" ? "mm" : view.settings.perAxisSettings[targetIdx]!.unitsReported}
        targets={AXES}
        targetIdx={targetIdx}
        pending={
          targetIdx === "all" ? axisPending.some((flags) => flags.unitsReported) : axisPending[targetIdx]!.unitsReported
        }
        setter={(axis, units) => {
          raise((pending) => ({
            ...pending,
            perAxisSettings: pending.perAxisSettings.map((flags, index) =>
              index === axis ? { ...flags, unitsReported: true } : flags,
            ),
          }));
          return commandBindings.kestoV4SetUnitsReported(axis, units);
        }}
      />
    </>
  );
}

let shell: FakeShell;
const calls = () => shell.calls;

beforeEach(() => {
  shell = installShell();
  const view = {
    ...fixture<object>("kestoV4.devicePort.json"),
    ...fixture<object>("kestoV4.deviceSettings.json"),
    ...pendingDefaults("kestoV4"),
  } as ConnectedDeviceView;
  useDeviceStore.setState({ connectedDevice: view, connectingTo: null });
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  useDeviceStore.setState({ connectedDevice: null });
});

async function choose(name: string, label: string) {
  const user = userEvent.setup();
  await user.click(screen.getByRole("combobox", { name }));
  await user.click(screen.getByRole("option", { name: label }));
}

const unitsFlags = () => device().settingsPending.perAxisSettings.map((flags) => flags.unitsReported);

describe("a rejected settings call", () => {
  it("lowers its device-wide flag, while an accepted one waits for the confirmation", async () => {
    renderPage(<Panel targetIdx={0} />);
    const echo = () => screen.getByRole("combobox", { name: "Serial Echo" });

    await choose("Serial Echo", "Disabled");
    expect(calls().map((call) => [call.cmd, call.args])).toEqual([["kesto_v4_set_serial_echo", { mode: "disabled" }]]);
    expect(echo()).toHaveProperty("disabled", true);

    await act(async () => calls()[0]!.reject("Not connected to KestoV4 device"));
    expect(device().settingsPending.serialEcho).toBe(false);
    expect(echo()).toHaveProperty("disabled", false);
    expect(console.error).toHaveBeenCalledWith(
      "Failed to update settings:",
      "serialEcho",
      "Not connected to KestoV4 device",
    );

    await choose("Serial Echo", "Disabled");
    await act(async () => calls()[1]!.resolve(null));
    expect(device().settingsPending.serialEcho).toBe(true);
    expect(echo()).toHaveProperty("disabled", true);
  });

  it("on one axis lowers only that axis's flag", async () => {
    renderPage(<Panel targetIdx={3} />);
    await choose("Units", "Inches");
    expect(unitsFlags()).toEqual([false, false, false, true, false, false, false, false]);

    await act(async () => calls()[0]!.reject("Invalid axis index"));
    expect(unitsFlags()).toEqual(AXES.map(() => false));
    expect(screen.getByRole("combobox", { name: "Units" })).toHaveProperty("disabled", false);
  });

  it("on all axes lowers the flags of the rejected calls and keeps the others up", async () => {
    renderPage(<Panel targetIdx="all" />);
    await choose("Units", "Inches");
    expect(calls().map((call) => call.args.axis)).toEqual(AXES);
    expect(unitsFlags()).toEqual(AXES.map(() => true));

    await act(async () => {
      calls().forEach((call, axis) =>
        axis === 2 || axis === 5 ? call.reject("Invalid axis index") : call.resolve(null),
      );
    });
    expect(unitsFlags()).toEqual([true, true, false, true, true, false, true, true]);
    // Still held back by the axes whose change travels.
    expect(screen.getByRole("combobox", { name: "Units" })).toHaveProperty("disabled", true);
    expect(console.error).toHaveBeenCalledWith("Failed to update setting", "unitsReported", 2, "Invalid axis index");
    expect(console.error).toHaveBeenCalledWith("Failed to update setting", "unitsReported", 5, "Invalid axis index");
  });
});
