import { renderToStaticMarkup } from "react-dom/server";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DevicePort, DeviceSettings } from "@/bindings";
import { notify } from "@/lib/notify";
import {
  deviceLongLabel,
  deviceModelLabel,
  pendingDefaults,
  pollAvailablePorts,
  restoreConnection,
  startPortPolling,
  useDeviceStore,
  type ConnectedDeviceView,
} from "./deviceStore";
import { FakeShell } from "./test/fakeShell";
import { fixture } from "./test/fixtures";

vi.mock("@/lib/notify", () => ({ notify: vi.fn(), notifyError: vi.fn() }));

const notifyMock = vi.mocked(notify);

const DRAVIK_PORT: DevicePort = { type: "dravikV3", comPort: "/dev/ttyUSB0", baudRate: "b9600", fwVersion: "2.1" };
const KESTO_V4_PORT: DevicePort = { type: "kestoV4", comPort: "COM3", baudRate: "b115200", fwVersion: "2.10" };
const KESTO_V3_PORT: DevicePort = { type: "kestoV3", comPort: "/dev/ttyS1", baudRate: "b19200", fwVersion: "V3.06" };

const DRAVIK_SETTINGS: DeviceSettings = {
  type: "dravikV3",
  settings: {
    serialEcho: "disabled",
    serialOutputMode: "positionUnits",
    serialDelimiterChar: "comma",
    serialRecordMarker: "enabled",
    serialTerminatorChar: "crLf",
    perAxisSettings: [
      {
        unitsReported: "mm",
        scaleDirection: "default",
        longScaleMode: "disabled",
        linearMultiplier: 1.0,
        displayResolution: "dp3",
        encoderSensitivityMode: "sense0",
      },
      {
        unitsReported: "inches",
        scaleDirection: "reversed",
        longScaleMode: "enabled",
        linearMultiplier: 2.5,
        displayResolution: "dp4",
        encoderSensitivityMode: "sense3",
      },
      {
        unitsReported: "mm",
        scaleDirection: "default",
        longScaleMode: "disabled",
        linearMultiplier: 0.5,
        displayResolution: "dp0",
        encoderSensitivityMode: "sense1",
      },
    ],
  },
};

// Every flag named in the space-separated `keys` false; the expected flags are written as key lists.
function allFalse(keys: string): Record<string, false> {
  return Object.fromEntries(keys.split(" ").map((key) => [key, false]));
}

const DRAVIK_FRESH_FLAGS = {
  settingsPending: {
    ...allFalse("serialEcho serialOutputMode serialDelimiterChar serialRecordMarker serialTerminatorChar"),
    perAxisSettings: [0, 1, 2].map(() =>
      allFalse("unitsReported scaleDirection longScaleMode linearMultiplier displayResolution encoderSensitivityMode"),
    ),
  },
  axisStatuses: [
    { reported: false, connected: false },
    { reported: false, connected: false },
    { reported: false, connected: false },
  ],
};

// The Dravik V3 above as the page shows it right after connecting or restoring.
const DRAVIK_VIEW = {
  type: "dravikV3",
  comPort: "/dev/ttyUSB0",
  baudRate: "b9600",
  fwVersion: "2.1",
  settings: DRAVIK_SETTINGS.settings,
  ...DRAVIK_FRESH_FLAGS,
};

const INITIAL = useDeviceStore.getInitialState();
let shell: FakeShell;

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  useDeviceStore.setState(INITIAL, true);
  shell = new FakeShell().install();
  notifyMock.mockClear();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function storeKeys() {
  const { availablePorts, connectedDevice, connectingTo, _pollingRequested } = useDeviceStore.getState();
  return { availablePorts, connectedDevice, connectingTo, _pollingRequested };
}

function notifications(): Array<[string, unknown]> {
  return notifyMock.mock.calls.map(([title, description]) => [title, description]);
}

function kestoV4View(): ConnectedDeviceView {
  const settings = fixture<DeviceSettings>("kestoV4.deviceSettings.json");
  return { ...KESTO_V4_PORT, ...settings, ...pendingDefaults("kestoV4") } as ConnectedDeviceView;
}

describe("connect", () => {
  const fail = (text: string) => ({ reject: text });
  const ok = { resolve: DRAVIK_SETTINGS };
  // After the last failed attempt: the ports as they were, no device, the poll back on.
  const GAVE_UP = {
    availablePorts: [DRAVIK_PORT, KESTO_V3_PORT],
    connectedDevice: null,
    connectingTo: null,
    _pollingRequested: true,
  };

  it.each([
    {
      name: "two failures, then success",
      retries: undefined,
      answers: [fail("Connection failed: A"), fail("Connection failed: B"), ok],
      attempts: 3,
      shown: [],
      after: { availablePorts: [], connectedDevice: DRAVIK_VIEW, connectingTo: null, _pollingRequested: false },
    },
    {
      name: "all six attempts fail",
      retries: undefined,
      answers: ["1", "2", "3", "4", "5", "6"].map((n) => fail(`Connection failed: attempt ${n}`)),
      attempts: 6,
      shown: [["Connection Error", "Connection failed: attempt 6"]],
      after: GAVE_UP,
    },
    {
      name: "null retries mean the default five",
      retries: null,
      answers: ["1", "2", "3", "4", "5", "6", "7"].map((n) => fail(`E${n}`)),
      attempts: 6,
      shown: [["Connection Error", "E6"]],
      after: GAVE_UP,
    },
    {
      name: "retries 0 makes a single attempt",
      retries: 0,
      answers: [fail("Connection failed: no reply"), ok],
      attempts: 1,
      shown: [["Connection Error", "Connection failed: no reply"]],
      after: GAVE_UP,
    },
    {
      name: "retries 2 makes three attempts",
      retries: 2,
      answers: [fail("E1"), fail("E2"), fail("E3"), ok],
      attempts: 3,
      shown: [["Connection Error", "E3"]],
      after: GAVE_UP,
    },
  ])("$name", async ({ retries, answers, attempts, shown, after }) => {
    useDeviceStore.setState({ availablePorts: [DRAVIK_PORT, KESTO_V3_PORT], _pollingRequested: true });
    shell.script("connect_device", answers);

    await useDeviceStore.getState().connect(DRAVIK_PORT, retries);

    // Back to back: every attempt is made without any timer running.
    const calls = shell.callsOf("connect_device");
    expect(calls.map((call) => [call.args, call.at])).toEqual(
      Array.from({ length: attempts }, () => [{ port: DRAVIK_PORT }, 0]),
    );
    expect(vi.getTimerCount()).toBe(0);
    expect(notifications()).toEqual(shown);
    expect(storeKeys()).toEqual(after);
  });

  it("stays connecting with the poll off between attempts", async () => {
    useDeviceStore.setState({ _pollingRequested: true });
    const states: unknown[] = [];
    const unsubscribe = useDeviceStore.subscribe((state) => states.push([state.connectingTo, state._pollingRequested]));

    const connecting = {
      availablePorts: [],
      connectedDevice: null,
      connectingTo: KESTO_V3_PORT,
      _pollingRequested: false,
    };
    const done = useDeviceStore.getState().connect(KESTO_V3_PORT);
    expect(storeKeys()).toEqual(connecting);
    shell.callsOf("connect_device")[0]?.reject("Connection failed: first");
    await vi.waitFor(() => expect(shell.callsOf("connect_device")).toHaveLength(2));
    expect(storeKeys()).toEqual(connecting);

    // Each attempt is one update: the two keys never change apart.
    expect(states).toEqual([
      [KESTO_V3_PORT, false],
      [KESTO_V3_PORT, false],
    ]);
    unsubscribe();
    shell.callsOf("connect_device")[1]?.resolve(fixture<DeviceSettings>("kestoV3.deviceSettings.json"));
    await done;
    expect(useDeviceStore.getState().connectedDevice).toMatchObject({ type: "kestoV3", comPort: "/dev/ttyS1" });
  });

  it("sends a previous view whole and replaces its settings and flags with fresh ones", async () => {
    const previous = structuredClone(DRAVIK_VIEW) as ConnectedDeviceView;
    if (previous.type !== "dravikV3") throw new Error("unexpected model");
    previous.settingsPending.serialEcho = true;
    previous.axisStatuses[1] = { reported: true, connected: true };
    const answered: DeviceSettings = structuredClone(DRAVIK_SETTINGS);
    if (answered.type !== "dravikV3") throw new Error("unexpected model");
    answered.settings.serialEcho = "enabled";
    shell.script("connect_device", [{ resolve: answered }]);

    await useDeviceStore.getState().connect(previous);

    expect(shell.callsOf("connect_device")[0]?.args).toEqual({ port: previous });
    expect(useDeviceStore.getState().connectedDevice).toEqual({
      ...DRAVIK_VIEW,
      settings: { ...DRAVIK_SETTINGS.settings, serialEcho: "enabled" },
    });
  });
});

describe("disconnect", () => {
  it("does nothing while no device is shown", async () => {
    await useDeviceStore.getState().disconnect(true);
    expect(shell.calls).toEqual([]);
    expect(notifications()).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });

  const reconnecting = [
    "Reconnecting...",
    "Attempting to reconnect to the device Kesto v4 @COM3:b115200 (fw: 2.10)...",
  ];

  // `updates`: [connectedDevice, connectingTo] of each store change, with "view" for the shown device.
  it.each([
    { reconnect: undefined, answer: { resolve: null }, shown: [], updates: [[null, null]] },
    {
      reconnect: false,
      answer: { reject: "Device busy" },
      shown: [["Error while disconnecting", "Device busy"]],
      updates: [
        [null, null],
        [null, null],
      ],
    },
    { reconnect: true, answer: { resolve: null }, shown: [reconnecting], updates: [[null, "view"]] },
    {
      reconnect: true,
      answer: { reject: "Device busy" },
      shown: [["Error while disconnecting", "Device busy"], reconnecting],
      // A refused disconnect lets go of the device at once; the reconnect then begins.
      updates: [
        [null, null],
        [null, "view"],
      ],
    },
  ])("reconnect $reconnect, disconnect answers $answer", async ({ reconnect, answer, shown, updates: expected }) => {
    const view = kestoV4View();
    useDeviceStore.setState({ connectedDevice: view, availablePorts: [KESTO_V3_PORT] });
    shell.script("disconnect_device", [answer]);
    shell.script("connect_device", [{ resolve: fixture<DeviceSettings>("kestoV4.deviceSettings.json") }]);
    const updates: unknown[] = [];
    const unsubscribe = useDeviceStore.subscribe((state) => updates.push([state.connectedDevice, state.connectingTo]));

    await useDeviceStore.getState().disconnect(reconnect);
    unsubscribe();

    expect(shell.callsOf("disconnect_device").map((call) => call.args)).toEqual([{}]);
    expect(notifications()).toEqual(shown);
    expect(updates).toEqual(
      expected.map(([device, connecting]) => [device, connecting === "view" ? view : connecting]),
    );
    expect(storeKeys()).toEqual({
      availablePorts: [KESTO_V3_PORT],
      connectedDevice: null,
      connectingTo: reconnect ? view : null,
      _pollingRequested: false,
    });

    await vi.advanceTimersByTimeAsync(999);
    expect(shell.callsOf("connect_device")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(shell.callsOf("connect_device").map((call) => [call.args, call.at])).toEqual(
      reconnect ? [[{ port: view }, 1000]] : [],
    );
    if (reconnect) {
      expect(useDeviceStore.getState().connectedDevice).toMatchObject({ type: "kestoV4", comPort: "COM3" });
    }
  });
});

describe("polling requests", () => {
  it.each([
    { connectingTo: null, before: false, start: true },
    { connectingTo: DRAVIK_PORT, before: false, start: false },
  ])("a start request while connecting to $connectingTo leaves the flag $start", ({ connectingTo, before, start }) => {
    useDeviceStore.setState({ connectingTo, _pollingRequested: before });
    useDeviceStore.getState().requestPollingStart();
    expect(useDeviceStore.getState()._pollingRequested).toBe(start);
    useDeviceStore.getState().requestPollingStop();
    expect(useDeviceStore.getState()._pollingRequested).toBe(false);
  });
});

describe("pendingDefaults", () => {
  it("gives all-false flags shaped for each model", () => {
    expect(pendingDefaults("dravikV3")).toEqual({ type: "dravikV3", ...DRAVIK_FRESH_FLAGS });
    expect(pendingDefaults("kestoV4")).toEqual({
      type: "kestoV4",
      settingsPending: {
        ...allFalse(
          "serialEcho serialOutputMode serialDelimiterChar serialRecordMarker serialTerminatorChar keyboardOutputMode",
        ),
        perAxisSettings: Array.from({ length: 8 }, () =>
          allFalse(
            "unitsReported scaleDirection longScaleMode outputPorts linearMultiplier displayResolution keyboardDelimiters",
          ),
        ),
      },
      axisStatuses: Array.from({ length: 8 }, () => ({
        reported: false,
        connected: false,
        ok: false,
        lowBattery: false,
      })),
    });
    const kestoV3 = pendingDefaults("kestoV3");
    expect(kestoV3).toEqual({
      type: "kestoV3",
      settingsPending: {
        ...allFalse("outputMode delimiterChar echoMode recordMarkerMode terminatorChar rfChannelSelection"),
        transmitters: Array.from({ length: 8 }, () => allFalse("unitsReported scaleDirection longScaleUsage")),
      },
    });
    expect(Object.keys(kestoV3)).toEqual(["type", "settingsPending"]);
  });

  it("keeps each model's pending flags in the order the page lists them", () => {
    const keys = (type: "dravikV3" | "kestoV3" | "kestoV4") => {
      const pending = pendingDefaults(type).settingsPending as unknown as Record<string, unknown>;
      const list = pending[type === "kestoV3" ? "transmitters" : "perAxisSettings"] as Record<string, boolean>[];
      return { device: Object.keys(pending), entry: Object.keys(list[0]!) };
    };
    expect(keys("dravikV3")).toEqual({
      device: [
        "serialEcho",
        "serialOutputMode",
        "serialDelimiterChar",
        "serialRecordMarker",
        "serialTerminatorChar",
        "perAxisSettings",
      ],
      entry: [
        "unitsReported",
        "scaleDirection",
        "longScaleMode",
        "linearMultiplier",
        "displayResolution",
        "encoderSensitivityMode",
      ],
    });
    expect(keys("kestoV3")).toEqual({
      device: [
        "outputMode",
        "delimiterChar",
        "echoMode",
        "recordMarkerMode",
        "terminatorChar",
        "rfChannelSelection",
        "transmitters",
      ],
      entry: ["unitsReported", "scaleDirection", "longScaleUsage"],
    });
    expect(keys("kestoV4")).toEqual({
      device: [
        "serialEcho",
        "serialOutputMode",
        "serialDelimiterChar",
        "serialRecordMarker",
        "serialTerminatorChar",
        "keyboardOutputMode",
        "perAxisSettings",
      ],
      entry: [
        "unitsReported",
        "scaleDirection",
        "longScaleMode",
        "outputPorts",
        "linearMultiplier",
        "displayResolution",
        "keyboardDelimiters",
      ],
    });
  });

  it("returns objects that share nothing", () => {
    const first = pendingDefaults("kestoV4");
    const second = pendingDefaults("kestoV4");
    first.settingsPending.perAxisSettings[0]!.unitsReported = true;
    first.settingsPending.serialEcho = true;
    first.axisStatuses[7]!.reported = true;
    expect(second.settingsPending.perAxisSettings[0]!.unitsReported).toBe(false);
    expect(second.settingsPending.perAxisSettings[1]!.unitsReported).toBe(false);
    expect(second.settingsPending.serialEcho).toBe(false);
    expect(second.axisStatuses[7]!.reported).toBe(false);
    expect(first.settingsPending.perAxisSettings[1]!.unitsReported).toBe(false);
  });

  it.each(["kestoV5", "", "constructor", "toString"])("refuses the type %j", (type) => {
    expect(() => pendingDefaults(type as "kestoV4")).toThrow(new Error(`Unsupported device type: ${type}`));
  });
});

describe("labels", () => {
  it.each([
    [DRAVIK_PORT, "Dravik v3", "Dravik v3 @/dev/ttyUSB0:b9600 (fw: 2.1)"],
    [KESTO_V3_PORT, "Kesto v3", "Kesto v3 @/dev/ttyS1:b19200 (fw: V3.06)"],
    [KESTO_V4_PORT, "Kesto v4", "Kesto v4 @COM3:b115200 (fw: 2.10)"],
    [{ ...KESTO_V4_PORT, type: "kestoV9" }, "kestoV9", "kestoV9 @COM3:b115200 (fw: 2.10)"],
    [{ ...KESTO_V4_PORT, type: "constructor" }, "constructor", "constructor @COM3:b115200 (fw: 2.10)"],
  ])("%o is named %j, long %j", (device, model, long) => {
    expect(deviceModelLabel(device)).toBe(model);
    expect(deviceLongLabel(device as DevicePort)).toBe(long);
  });

  it("names a shown view like its port", () => {
    expect(deviceLongLabel(kestoV4View())).toBe("Kesto v4 @COM3:b115200 (fw: 2.10)");
  });
});

describe("port poll loop", () => {
  const PORTS_A = [DRAVIK_PORT];
  const PORTS_B = [KESTO_V4_PORT, KESTO_V3_PORT];
  const scanTimes = () => shell.callsOf("get_available_ports").map((call) => call.at);

  it("looks every 3000 ms while idle; a start request takes effect at the next run", async () => {
    startPortPolling();
    await vi.advanceTimersByTimeAsync(1500);
    useDeviceStore.getState().requestPollingStart();
    await vi.advanceTimersByTimeAsync(2499);
    expect(scanTimes()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(scanTimes()).toEqual([4000]);
  });

  it("keeps one scan outstanding and starts the next 1000 ms after one ends", async () => {
    useDeviceStore.setState({ _pollingRequested: true });
    startPortPolling();
    await vi.advanceTimersByTimeAsync(1000);
    expect(scanTimes()).toEqual([1000]);

    await vi.advanceTimersByTimeAsync(5000);
    expect(scanTimes()).toEqual([1000]);
    shell.callsOf("get_available_ports")[0]?.resolve(PORTS_A);
    await vi.advanceTimersByTimeAsync(0);
    expect(useDeviceStore.getState().availablePorts).toEqual(PORTS_A);

    await vi.advanceTimersByTimeAsync(999);
    expect(scanTimes()).toEqual([1000]);
    await vi.advanceTimersByTimeAsync(1);
    expect(scanTimes()).toEqual([1000, 7000]);
    shell.callsOf("get_available_ports")[1]?.resolve(PORTS_B);
    await vi.advanceTimersByTimeAsync(1000);
    expect(scanTimes()).toEqual([1000, 7000, 8000]);
    expect(useDeviceStore.getState().availablePorts).toEqual(PORTS_B);
  });

  it("stores a scan that answers after a stop request and after a connection, then idles", async () => {
    useDeviceStore.setState({ _pollingRequested: true });
    startPortPolling();
    await vi.advanceTimersByTimeAsync(1500);
    useDeviceStore.getState().requestPollingStop();
    useDeviceStore.setState({ connectedDevice: kestoV4View(), availablePorts: [] });
    shell.callsOf("get_available_ports")[0]?.resolve(PORTS_B);
    await vi.advanceTimersByTimeAsync(500);
    expect(useDeviceStore.getState().availablePorts).toEqual(PORTS_B);

    // The answer came at 1500: the runs at 2500 and 5500 find no request; the one at 8500 does.
    await vi.advanceTimersByTimeAsync(4500);
    useDeviceStore.setState({ connectedDevice: null });
    useDeviceStore.getState().requestPollingStart();
    await vi.advanceTimersByTimeAsync(1999);
    expect(scanTimes()).toEqual([1000]);
    await vi.advanceTimersByTimeAsync(1);
    expect(scanTimes()).toEqual([1000, 8500]);
  });

  it("sends a connect at once while a scan is out, and stores that scan's answer when it comes", async () => {
    useDeviceStore.setState({ _pollingRequested: true });
    startPortPolling();
    await vi.advanceTimersByTimeAsync(1000);
    const connecting = useDeviceStore.getState().connect(DRAVIK_PORT);
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.callsOf("connect_device").map((call) => [call.args, call.at])).toEqual([
      [{ port: DRAVIK_PORT }, 1000],
    ]);

    // The connection is made while the scan is still unanswered; the scan's answer lands after it.
    shell.callsOf("connect_device")[0]?.resolve(DRAVIK_SETTINGS);
    await connecting;
    expect(storeKeys()).toEqual({
      availablePorts: [],
      connectedDevice: DRAVIK_VIEW,
      connectingTo: null,
      _pollingRequested: false,
    });
    shell.callsOf("get_available_ports")[0]?.resolve(PORTS_A);
    await vi.advanceTimersByTimeAsync(0);
    expect(useDeviceStore.getState().availablePorts).toEqual(PORTS_A);
  });

  it("reports every failed scan and keeps the last good list", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    useDeviceStore.setState({ _pollingRequested: true, availablePorts: PORTS_A });
    shell.script("get_available_ports", [{ reject: "Port listing failed" }, { reject: "Permission denied" }]);

    await pollAvailablePorts();
    await vi.advanceTimersByTimeAsync(1000);

    expect(scanTimes()).toEqual([0, 1000]);
    expect(useDeviceStore.getState().availablePorts).toEqual(PORTS_A);
    expect(logged.mock.calls).toEqual([
      ["Error occurred getting available ports: Port listing failed"],
      ["Error occurred getting available ports: Permission denied"],
    ]);
    expect(
      notifications().map(([title, description]) => [title, renderToStaticMarkup(description as ReactElement)]),
    ).toEqual([
      ["Device Ports Error", "Failed to retrieve available device ports:<br/>Port listing failed"],
      ["Device Ports Error", "Failed to retrieve available device ports:<br/>Permission denied"],
    ]);
  });
});

describe("restore", () => {
  const settingsOf = (model: string) => fixture<DeviceSettings>(`${model}.deviceSettings.json`);

  it("sends both requests before either answer and shows a held Dravik V3 with fresh flags", async () => {
    useDeviceStore.setState({ availablePorts: [KESTO_V3_PORT], _pollingRequested: true });
    const done = restoreConnection();
    expect(shell.calls.map((call) => [call.cmd, call.args])).toEqual([
      ["get_connected_port", {}],
      ["get_current_settings", {}],
    ]);
    shell.calls[1]?.resolve(DRAVIK_SETTINGS);
    shell.calls[0]?.resolve(DRAVIK_PORT);
    await done;

    expect(storeKeys()).toEqual({
      availablePorts: [KESTO_V3_PORT],
      connectedDevice: DRAVIK_VIEW,
      connectingTo: null,
      _pollingRequested: true,
    });
    expect(notifications()).toEqual([]);
  });

  it.each([
    { name: "nothing held", port: { resolve: null }, settings: { resolve: null } },
    { name: "a port without settings", port: { resolve: KESTO_V4_PORT }, settings: { resolve: null } },
    { name: "settings without a port", port: { resolve: null }, settings: { resolve: "kestoV4" } },
    { name: "models that differ", port: { resolve: KESTO_V4_PORT }, settings: { resolve: "dravikV3" } },
    { name: "the port request fails", port: { reject: "Device busy" }, settings: { resolve: "kestoV4" } },
    { name: "the settings request fails", port: { resolve: KESTO_V4_PORT }, settings: { reject: "Device busy" } },
    { name: "no shell at all", port: null, settings: null },
  ])("leaves the store as it was when $name", async ({ port, settings }) => {
    if (port === null || settings === null) {
      vi.stubGlobal("window", {});
    } else {
      shell.script("get_connected_port", [port]);
      const answer =
        "resolve" in settings && typeof settings.resolve === "string"
          ? { resolve: settingsOf(settings.resolve) }
          : settings;
      shell.script("get_current_settings", [answer]);
    }
    const before = useDeviceStore.getState();

    await restoreConnection();

    expect(useDeviceStore.getState()).toBe(before);
    expect(notifications()).toEqual([]);
  });

  it("shows a held Kesto V3 without axis flags", async () => {
    shell.script("get_connected_port", [{ resolve: KESTO_V3_PORT }]);
    shell.script("get_current_settings", [{ resolve: settingsOf("kestoV3") }]);

    await restoreConnection();

    const view = useDeviceStore.getState().connectedDevice;
    expect(view).toMatchObject({ type: "kestoV3", comPort: "/dev/ttyS1", baudRate: "b19200", fwVersion: "V3.06" });
    expect(view).not.toHaveProperty("axisStatuses");
    expect(view?.settings).toEqual(settingsOf("kestoV3").settings);
  });
});
