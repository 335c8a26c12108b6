import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DevicePort, DeviceMessageReceived, DeviceSettings } from "@/bindings";
import {
  reduceDravikV3AxisMessage,
  reduceDravikV3Message,
  reduceKestoV4AxisMessage,
  reduceKestoV4Message,
} from "@/deviceModels";
import { onDeviceMessage } from "./deviceMessages";
import { pendingDefaults, useDeviceStore, type ConnectedDeviceView, type DeviceType } from "./deviceStore";
import { fixture } from "./test/fixtures";

// Every message below is a file the system's own encoders wrote (named model.type[.innerType]);
// each lands on a device shown from the system's own settings and port files, with every pending
// flag raised and one axis already reported, so that a lowered flag and a kept flag both show.

type Path = ReadonlyArray<string | number>;
type Change = readonly [path: Path, value: unknown];

const INITIAL = useDeviceStore.getInitialState();

function deepFreeze<T>(value: T): T {
  if (value !== null && typeof value === "object") {
    Object.values(value).forEach(deepFreeze);
    Object.freeze(value);
  }
  return value;
}

function raiseAll(flags: unknown): unknown {
  if (typeof flags === "boolean") return true;
  if (Array.isArray(flags)) return flags.map(raiseAll);
  return Object.fromEntries(Object.entries(flags as object).map(([key, value]) => [key, raiseAll(value)]));
}

const REPORTED_AXIS: Partial<Record<DeviceType, number>> = { dravikV3: 2, kestoV4: 6 };

function shownDevice(model: DeviceType, { raised = true } = {}): ConnectedDeviceView {
  const view = {
    ...fixture<DevicePort>(`${model}.devicePort.json`),
    ...fixture<DeviceSettings>(`${model}.deviceSettings.json`),
    ...pendingDefaults(model),
  } as Record<string, unknown>;
  if (raised) view.settingsPending = raiseAll(view.settingsPending);
  const axis = REPORTED_AXIS[model];
  if (axis !== undefined) (view.axisStatuses as Array<{ reported: boolean }>)[axis]!.reported = true;
  return deepFreeze(view) as ConnectedDeviceView;
}

function withChanges<T>(base: T, changes: readonly Change[]): T {
  const copy = structuredClone(base) as Record<string | number, unknown>;
  for (const [path, value] of changes) {
    let at = copy;
    for (const key of path.slice(0, -1)) at = at[key] as Record<string | number, unknown>;
    at[path[path.length - 1]!] = value;
  }
  return copy as T;
}

// Everything the changes do not reach is the very same object as before.
function expectSharedExcept(before: unknown, after: unknown, changes: readonly Change[], prefix: Path = []): void {
  if (before === null || typeof before !== "object") return;
  for (const key of Object.keys(before)) {
    const here = [...prefix, Array.isArray(before) ? Number(key) : key];
    const touched = changes.some(([path]) => here.every((step, i) => path[i] === step));
    const b = (before as Record<string, unknown>)[key];
    const a = (after as Record<string, unknown>)[key];
    if (!touched) expect(a, here.join(".")).toBe(b);
    else if (here.length < Math.max(...changes.map(([path]) => path.length))) expectSharedExcept(b, a, changes, here);
  }
}

function deliver(payload: DeviceMessageReceived): void {
  onDeviceMessage({ event: "device-message-received", payload });
}

let debug: ReturnType<typeof vi.spyOn>;
let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  useDeviceStore.setState(INITIAL, true);
  debug = vi.spyOn(console, "debug").mockImplementation(() => {});
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
});

const S = "settings";
const P = "settingsPending";
const A = "axisStatuses";

// A confirmation stores its value at `path` of the settings and lowers the flag at the same path.
function confirmed(path: Path, value: unknown): Change[] {
  return [
    [[S, ...path], value],
    [[P, ...path], false],
  ];
}

const dravikV3Rows: Array<[string, Change[]]> = [
  ["serialEchoModeSet", confirmed(["serialEcho"], "enabled")],
  ["serialOutputModeSet", confirmed(["serialOutputMode"], "positionTx")],
  ["serialDelimiterModeSet", confirmed(["serialDelimiterChar"], "space")],
  ["serialRecordMarkerModeSet", confirmed(["serialRecordMarker"], "disabled")],
  ["serialTerminatorModeSet", confirmed(["serialTerminatorChar"], "lfCr")],
  ["dravikV3AxisMessage.unitsReportedSet", confirmed(["perAxisSettings", 0, "unitsReported"], "inches")],
  ["dravikV3AxisMessage.scaleDirectionModeSet", confirmed(["perAxisSettings", 1, "scaleDirection"], "reversed")],
  ["dravikV3AxisMessage.longScaleUsageSet", confirmed(["perAxisSettings", 2, "longScaleMode"], "enabled")],
  ["dravikV3AxisMessage.linearMultiplierSet", confirmed(["perAxisSettings", 1, "linearMultiplier"], 0.5)],
  ["dravikV3AxisMessage.displayResolutionSet", confirmed(["perAxisSettings", 0, "displayResolution"], "dp2")],
  [
    "dravikV3AxisMessage.encoderSensitivityModeSet",
    confirmed(["perAxisSettings", 2, "encoderSensitivityMode"], "sense3"),
  ],
  ["axisReading", [[[A, 1, "reported"], true]]],
  // 5: axes 1 and 3 connected; the reported flag of axis 3 stays.
  [
    "axisStatusUpdate",
    [
      [
        [A],
        [
          { reported: false, connected: true },
          { reported: false, connected: false },
          { reported: true, connected: true },
        ],
      ],
    ],
  ],
];

const kestoV3Rows: Array<[string, Change[]]> = [
  ["outputModeSet", confirmed(["outputMode"], "positionUnitsTxSignal")],
  ["delimiterSet", confirmed(["delimiterChar"], 44)],
  ["echoSet", confirmed(["echoMode"], "disabled")],
  ["recordMarkerSet", confirmed(["recordMarkerMode"], "enabled")],
  ["terminatorCharSet", confirmed(["terminatorChar"], "asterisk")],
  ["rfChannelSet", confirmed(["rfChannelSelection"], 12)],
  ["transmitterMessage.unitsReportedSet", confirmed(["transmitters", 0, "unitsReported"], "droDefined")],
  ["transmitterMessage.scaleDirectionSet", confirmed(["transmitters", 1, "scaleDirection"], "reversed")],
  ["transmitterMessage.longScaleUsageSet", confirmed(["transmitters", 0, "longScaleUsage"], "disabled")],
  ["axisReading", []],
  ["baudSet", []],
  ["transmitterAssociationSet", []],
  ["transmitterLearned", []],
  ["transmitterMessage.transmitterAssociated", []],
];

const kestoV4Rows: Array<[string, Change[]]> = [
  ["serialEchoModeSet", confirmed(["serialEcho"], "disabled")],
  ["serialOutputModeSet", confirmed(["serialOutputMode"], "positionUnitsTx")],
  ["keyboardOutputModeSet", confirmed(["keyboardOutputMode"], "positionUnits")],
  ["serialDelimiterModeSet", confirmed(["serialDelimiterChar"], "comma")],
  ["serialRecordMarkerModeSet", confirmed(["serialRecordMarker"], "enabled")],
  ["serialTerminatorModeSet", confirmed(["serialTerminatorChar"], "semicolon")],
  ["kestoV4AxisMessage.unitsReportedSet", confirmed(["perAxisSettings", 1, "unitsReported"], "inches")],
  ["kestoV4AxisMessage.scaleDirectionModeSet", confirmed(["perAxisSettings", 3, "scaleDirection"], "reversed")],
  ["kestoV4AxisMessage.longScaleUsageSet", confirmed(["perAxisSettings", 0, "longScaleMode"], "enabled")],
  ["kestoV4AxisMessage.outputPortsSet", confirmed(["perAxisSettings", 5, "outputPorts"], "keyboardOnly")],
  ["kestoV4AxisMessage.linearMultiplierSet", confirmed(["perAxisSettings", 2, "linearMultiplier"], 1.25)],
  ["kestoV4AxisMessage.displayResolutionSet", confirmed(["perAxisSettings", 7, "displayResolution"], "dp4")],
  [
    "kestoV4AxisMessage.keyboardDelimitersSet",
    confirmed(["perAxisSettings", 4, "keyboardDelimiters"], ["tab", "enter", "none"]),
  ],
  ["axisReading", [[[A, 2, "reported"], true]]],
  // okByte 5, lowBatteryByte 4, connectedByte 7; axis 7 keeps its reported flag.
  [
    "axisStatusUpdated",
    [
      [
        [A],
        [
          { reported: false, connected: true, ok: true, lowBattery: false },
          { reported: false, connected: true, ok: false, lowBattery: false },
          { reported: false, connected: true, ok: true, lowBattery: true },
          { reported: false, connected: false, ok: false, lowBattery: false },
          { reported: false, connected: false, ok: false, lowBattery: false },
          { reported: false, connected: false, ok: false, lowBattery: false },
          { reported: true, connected: false, ok: false, lowBattery: false },
          { reported: false, connected: false, ok: false, lowBattery: false },
        ],
      ],
    ],
  ],
];

describe.each([
  ["dravikV3", dravikV3Rows],
  ["kestoV3", kestoV3Rows],
  ["kestoV4", kestoV4Rows],
] as const)("%s messages", (model, rows) => {
  it.each(rows)(`${model}.%s`, (name, changes) => {
    const payload = fixture<DeviceMessageReceived>(`${model}.${name}.json`);
    const before = shownDevice(model);
    useDeviceStore.setState({ connectedDevice: before });
    const state = useDeviceStore.getState();

    deliver(payload);

    expect(debug).toHaveBeenCalledWith("Received message from device:", payload.message);
    expect(warn).not.toHaveBeenCalled();
    const after = useDeviceStore.getState().connectedDevice;
    if (changes.length === 0) {
      // Nothing changed, so nothing is replaced and no subscriber is told.
      expect(useDeviceStore.getState()).toBe(state);
      return;
    }
    expect(after).toEqual(withChanges(before, changes));
    expectSharedExcept(before, after, changes);
  });

  it("logs an unrecognized line with its text and changes nothing", () => {
    const payload = fixture<DeviceMessageReceived>(`${model}.unrecognized.json`);
    useDeviceStore.setState({ connectedDevice: shownDevice(model) });
    const state = useDeviceStore.getState();

    deliver(payload);

    expect(warn.mock.calls).toEqual([
      ["Received unrecognized message from device:", (payload.message as { message: string }).message],
    ]);
    expect(useDeviceStore.getState()).toBe(state);
  });
});

describe("messages the listener drops", () => {
  it.each(["kestoV4.unrecognized", "kestoV4.serialEchoModeSet", "dravikV3.axisReading"])(
    "%s while no device is shown: only the debug line",
    (name) => {
      const payload = fixture<DeviceMessageReceived>(`${name}.json`);
      const state = useDeviceStore.getState();

      deliver(payload);

      expect(debug.mock.calls).toEqual([["Received message from device:", payload.message]]);
      expect(warn).not.toHaveBeenCalled();
      expect(useDeviceStore.getState()).toBe(state);
    },
  );

  it.each([
    ["kestoV4.kestoV4AxisMessage.unitsReportedSet", "dravikV3"],
    ["dravikV3.serialEchoModeSet", "kestoV4"],
    ["kestoV3.echoSet", "dravikV3"],
  ] as const)("%s while a %s is shown", (name, shown) => {
    useDeviceStore.setState({ connectedDevice: shownDevice(shown) });
    const state = useDeviceStore.getState();

    deliver(fixture<DeviceMessageReceived>(`${name}.json`));

    expect(warn).not.toHaveBeenCalled();
    expect(useDeviceStore.getState()).toBe(state);
  });

  // Slots 2 and 3 of the Kesto V3 file hold no transmitter; slot 0 does.
  it.each([
    ["kestoV3.transmitterMessage.unitsReportedSet", 2],
    ["kestoV3.transmitterMessage.longScaleUsageSet", 3],
    ["kestoV3.transmitterMessage.transmitterAssociated", 0],
    ["kestoV3.transmitterMessage.transmitterAssociated", 3],
  ] as const)("%s for slot %i changes nothing, not even raised flags", (name, slot) => {
    const payload = fixture<DeviceMessageReceived>(`${name}.json`);
    (payload.message as { axis: number }).axis = slot;
    useDeviceStore.setState({ connectedDevice: shownDevice("kestoV3") });
    const state = useDeviceStore.getState();

    deliver(payload);

    expect(useDeviceStore.getState()).toBe(state);
  });

  // The system never sends these; the page must not grow its lists or write outside them.
  it.each([
    ["kestoV4.kestoV4AxisMessage.unitsReportedSet", "kestoV4", 8],
    ["kestoV4.axisReading", "kestoV4", 8],
    ["dravikV3.dravikV3AxisMessage.unitsReportedSet", "dravikV3", 3],
    ["dravikV3.axisReading", "dravikV3", -1],
    ["kestoV3.transmitterMessage.unitsReportedSet", "kestoV3", 8],
  ] as const)("%s on a %s for index %i, outside its lists, changes nothing", (name, model, index) => {
    const payload = fixture<DeviceMessageReceived>(`${name}.json`);
    (payload.message as { axis: number }).axis = index;
    useDeviceStore.setState({ connectedDevice: shownDevice(model) });
    const state = useDeviceStore.getState();

    deliver(payload);

    expect(useDeviceStore.getState()).toBe(state);
  });
});

describe("flags over several messages", () => {
  it("a confirmation with nothing pending sets the value and leaves the flag down", () => {
    useDeviceStore.setState({ connectedDevice: shownDevice("kestoV4", { raised: false }) });

    deliver(fixture<DeviceMessageReceived>("kestoV4.serialEchoModeSet.json"));

    const view = useDeviceStore.getState().connectedDevice;
    expect(view?.settings).toHaveProperty("serialEcho", "disabled");
    expect(view?.settingsPending).toHaveProperty("serialEcho", false);
  });

  it("a second reading of a reported axis changes nothing further", () => {
    useDeviceStore.setState({ connectedDevice: shownDevice("dravikV3") });
    deliver(fixture<DeviceMessageReceived>("dravikV3.axisReading.json"));
    const afterFirst = useDeviceStore.getState();
    expect(afterFirst.connectedDevice).toHaveProperty(["axisStatuses", 1, "reported"], true);

    deliver(fixture<DeviceMessageReceived>("dravikV3.axisReading.json"));

    expect(useDeviceStore.getState()).toBe(afterFirst);
  });

  it("a Dravik V3 status ignores the bits above its three axes", () => {
    const payload = fixture<DeviceMessageReceived>("dravikV3.axisStatusUpdate.json");
    (payload.message as { axis_status: number }).axis_status = 255;
    useDeviceStore.setState({ connectedDevice: shownDevice("dravikV3") });

    deliver(payload);

    expect(useDeviceStore.getState().connectedDevice).toHaveProperty(A, [
      { reported: false, connected: true },
      { reported: false, connected: true },
      { reported: true, connected: true },
    ]);
  });
});

describe("message types the page does not know", () => {
  it.each([
    [
      "dravikV3",
      { deviceType: "dravikV3", type: "bogus" },
      'Unsupported message type: {"deviceType":"dravikV3","type":"bogus"}',
    ],
    [
      "dravikV3",
      { deviceType: "dravikV3", type: "dravikV3AxisMessage", axis: 0, message: { type: "bogus" } },
      'Unsupported message type: {"type":"bogus"}',
    ],
    ["kestoV3", { deviceType: "kestoV3", type: "bogus" }, 'Unhandled message: {"deviceType":"kestoV3","type":"bogus"}'],
    [
      "kestoV3",
      { deviceType: "kestoV3", type: "transmitterMessage", axis: 1, message: { type: "bogus" } },
      'Unhandled message {"type":"bogus"}',
    ],
    ["kestoV4", { deviceType: "kestoV4", type: "bogus" }, 'Unhandled message {"deviceType":"kestoV4","type":"bogus"}'],
    [
      "kestoV4",
      { deviceType: "kestoV4", type: "kestoV4AxisMessage", axis: 7, message: { type: "bogus" } },
      'Unhandled message {"type":"bogus"}',
    ],
  ] as const)("a %s shown, %o raises its error and leaves the store", (model, message, text) => {
    useDeviceStore.setState({ connectedDevice: shownDevice(model) });
    const state = useDeviceStore.getState();

    expect(() => deliver({ message } as unknown as DeviceMessageReceived)).toThrow(new Error(text));
    expect(useDeviceStore.getState()).toBe(state);
  });
});

describe("the model reducers called by name", () => {
  const kestoV4 = () => shownDevice("kestoV4") as Extract<ConnectedDeviceView, { type: "kestoV4" }>;
  const dravikV3 = () => shownDevice("dravikV3") as Extract<ConnectedDeviceView, { type: "dravikV3" }>;

  it("a per-axis reducer stores its entry's value and lowers that entry's flag only", () => {
    const { settings: kSettings, settingsPending: kPending } = kestoV4();
    const kesto = reduceKestoV4AxisMessage(
      { type: "keyboardDelimitersSet", keyboard_delimiters: ["enter", "tab", "none"] },
      kSettings.perAxisSettings[3]!,
      kPending.perAxisSettings[3]!,
    );
    expect(kesto.settings).toEqual({ ...kSettings.perAxisSettings[3], keyboardDelimiters: ["enter", "tab", "none"] });
    expect(kesto.settingsPending).toEqual({ ...kPending.perAxisSettings[3], keyboardDelimiters: false });

    const { settings: dSettings, settingsPending: dPending } = dravikV3();
    const dravik = reduceDravikV3AxisMessage(
      { type: "encoderSensitivityModeSet", encoder_sensitivity_mode: "sense2" },
      dSettings.perAxisSettings[1]!,
      dPending.perAxisSettings[1]!,
    );
    expect(dravik.settings.encoderSensitivityMode).toBe("sense2");
    expect(dravik.settingsPending).toEqual({ ...dPending.perAxisSettings[1], encoderSensitivityMode: false });
  });

  it("a model reducer hands an axis message to the axis and a status to the axis flags", () => {
    const { settings: kSettings, settingsPending: kPending, axisStatuses: kAxes } = kestoV4();
    const axisMessage = reduceKestoV4Message(
      { type: "kestoV4AxisMessage", axis: 5, message: { type: "outputPortsSet", output_ports: "keyboardOnly" } },
      kSettings,
      kPending,
      kAxes,
    );
    expect(axisMessage.settings.perAxisSettings[5]!.outputPorts).toBe("keyboardOnly");
    expect(axisMessage.settingsPending.perAxisSettings[5]!.outputPorts).toBe(false);
    expect(axisMessage.settingsPending.perAxisSettings[4]!.outputPorts).toBe(true);
    expect(axisMessage.axisStatuses).toBe(kAxes);

    const { settings: dSettings, settingsPending: dPending, axisStatuses: dAxes } = dravikV3();
    const status = reduceDravikV3Message({ type: "axisStatusUpdate", axis_status: 5 }, dSettings, dPending, dAxes);
    expect(status.axisStatuses.map((flags) => flags.connected)).toEqual([true, false, true]);
    expect(status.settings).toBe(dSettings);
    expect(status.settingsPending).toBe(dPending);
  });
});
