import type {
  DeviceMessage,
  DeviceMessageReceived,
  DravikV3AxisMessage,
  DravikV3AxisSettings,
  DravikV3Message,
  DravikV3Settings,
  EventRecord,
  KestoV3Message,
  KestoV3Settings,
  KestoV3TransmitterMessage,
  KestoV3TransmitterSettings,
  KestoV4AxisMessage,
  KestoV4AxisSettings,
  KestoV4Message,
  KestoV4Settings,
} from "@/bindings";
import {
  useDeviceStore,
  type ConnectedDeviceView,
  type DravikV3AxisFlags,
  type DravikV3AxisPending,
  type DravikV3SettingsPending,
  type KestoV3SettingsPending,
  type KestoV3TransmitterPending,
  type KestoV4AxisFlags,
  type KestoV4AxisPending,
  type KestoV4SettingsPending,
} from "./deviceStore";

// Every reducer here is pure: it changes none of its inputs and returns new objects only for
// what the message touches, so subscribers see a change exactly where one happened.

type ElementOf<L> = L extends readonly (infer E)[] ? E : never;
type EntryPending<P, L extends keyof P> = ElementOf<P[L]>;

export interface Reduced<S, P> {
  settings: S;
  settingsPending: P;
}
export type ReducedWithAxes<S, P, A> = Reduced<S, P> & { axisStatuses: A[] };

// A confirmation row: the message field that carries the device's value, and the setting (and
// pending flag of the same name) that takes it. null: a known message that changes nothing.
type Row = readonly [field: string, setting: string] | null;
type RowsFor<M extends { type: string }, S> = {
  [T in M["type"]]?: readonly [field: keyof Extract<M, { type: T }> & string, setting: keyof S & string] | null;
};

const DRAVIK_V3_ROWS = {
  serialEchoModeSet: ["echo_mode", "serialEcho"],
  serialOutputModeSet: ["serial_output_mode", "serialOutputMode"],
  serialDelimiterModeSet: ["serial_delimiter_mode", "serialDelimiterChar"],
  serialRecordMarkerModeSet: ["serial_record_marker_mode", "serialRecordMarker"],
  serialTerminatorModeSet: ["serial_terminator_mode", "serialTerminatorChar"],
} as const satisfies RowsFor<DravikV3Message, DravikV3Settings>;

const DRAVIK_V3_AXIS_ROWS = {
  unitsReportedSet: ["units_reported", "unitsReported"],
  scaleDirectionModeSet: ["scale_direction_mode", "scaleDirection"],
  longScaleUsageSet: ["long_scale_usage", "longScaleMode"],
  linearMultiplierSet: ["linear_multiplier", "linearMultiplier"],
  displayResolutionSet: ["display_resolution", "displayResolution"],
  encoderSensitivityModeSet: ["encoder_sensitivity_mode", "encoderSensitivityMode"],
} as const satisfies RowsFor<DravikV3AxisMessage, DravikV3AxisSettings>;

const KESTO_V3_ROWS = {
  echoSet: ["echo_mode", "echoMode"],
  outputModeSet: ["output_mode", "outputMode"],
  delimiterSet: ["delimiter_char", "delimiterChar"],
  recordMarkerSet: ["record_marker_mode", "recordMarkerMode"],
  terminatorCharSet: ["terminator_char", "terminatorChar"],
  rfChannelSet: ["rf_channel", "rfChannelSelection"],
  transmitterLearned: null,
  transmitterAssociationSet: null,
  baudSet: null,
  axisReading: null,
} as const satisfies RowsFor<KestoV3Message, KestoV3Settings>;

const KESTO_V3_TRANSMITTER_ROWS = {
  unitsReportedSet: ["units_reported", "unitsReported"],
  scaleDirectionSet: ["scale_direction", "scaleDirection"],
  longScaleUsageSet: ["long_scale_usage", "longScaleUsage"],
  transmitterAssociated: null,
} as const satisfies RowsFor<KestoV3TransmitterMessage, KestoV3TransmitterSettings>;

const KESTO_V4_ROWS = {
  serialEchoModeSet: ["echo_mode", "serialEcho"],
  serialOutputModeSet: ["output_mode", "serialOutputMode"],
  serialDelimiterModeSet: ["serial_delimiter_mode", "serialDelimiterChar"],
  serialRecordMarkerModeSet: ["serial_record_marker_mode", "serialRecordMarker"],
  serialTerminatorModeSet: ["serial_terminator_mode", "serialTerminatorChar"],
  keyboardOutputModeSet: ["keyboard_output_mode", "keyboardOutputMode"],
} as const satisfies RowsFor<KestoV4Message, KestoV4Settings>;

const KESTO_V4_AXIS_ROWS = {
  unitsReportedSet: ["units_reported", "unitsReported"],
  scaleDirectionModeSet: ["scale_direction_mode", "scaleDirection"],
  longScaleUsageSet: ["long_scale_usage", "longScaleMode"],
  outputPortsSet: ["output_ports", "outputPorts"],
  linearMultiplierSet: ["linear_multiplier", "linearMultiplier"],
  displayResolutionSet: ["display_resolution", "displayResolution"],
  keyboardDelimitersSet: ["keyboard_delimiters", "keyboardDelimiters"],
} as const satisfies RowsFor<KestoV4AxisMessage, KestoV4AxisSettings>;

// Stores the confirmed value as it came and lowers the flag of the same setting. A type without
// a row means the page and the system disagree: that is an error, not a message to drop.
function confirmByRow<S, P>(
  rows: Readonly<Record<string, Row>>,
  unknownTypeText: string,
  message: { type: string },
  settings: S,
  settingsPending: P,
): Reduced<S, P> {
  if (!Object.hasOwn(rows, message.type)) {
    throw new Error(`${unknownTypeText}${JSON.stringify(message)}`);
  }
  const row = rows[message.type];
  if (!row) return { settings, settingsPending };
  const [field, setting] = row;
  const value = (message as unknown as Record<string, unknown>)[field];
  return {
    settings: { ...settings, [setting]: value },
    settingsPending: { ...settingsPending, [setting]: false },
  };
}

function inRange(list: readonly unknown[], index: number): boolean {
  return Number.isInteger(index) && index >= 0 && index < list.length;
}

function replaceAt<T>(list: readonly T[], index: number, value: T): T[] {
  const copy = list.slice();
  copy[index] = value;
  return copy;
}

// Hands one entry of a settings list and of its pending list to the entry's reducer and puts the
// results into new copies of both lists. An index outside the list changes nothing.
function reduceListEntry<S, P, L extends keyof S & keyof P>(
  settings: S,
  settingsPending: P,
  list: L,
  index: number,
  reduceEntry: (entry: ElementOf<S[L]>, entryPending: EntryPending<P, L>) => Reduced<unknown, unknown>,
): Reduced<S, P> {
  const entries = settings[list] as readonly unknown[];
  const pendingEntries = settingsPending[list] as readonly unknown[];
  if (!inRange(entries, index) || !inRange(pendingEntries, index)) return { settings, settingsPending };
  const entry = entries[index] as ElementOf<S[L]>;
  const entryPending = pendingEntries[index] as EntryPending<P, L>;
  const next = reduceEntry(entry, entryPending);
  if (next.settings === entry && next.settingsPending === entryPending) return { settings, settingsPending };
  return {
    settings: { ...settings, [list]: replaceAt(entries, index, next.settings) },
    settingsPending: { ...settingsPending, [list]: replaceAt(pendingEntries, index, next.settingsPending) },
  };
}

function markReported<A extends { reported: boolean }>(axisStatuses: A[], axis: number): A[] {
  const flags = axisStatuses[axis];
  if (!inRange(axisStatuses, axis) || flags === undefined || flags.reported) return axisStatuses;
  return replaceAt(axisStatuses, axis, { ...flags, reported: true });
}

function bit(mask: number, index: number): boolean {
  return ((mask >> index) & 1) === 1;
}

export function reduceDravikV3AxisMessage(
  message: DravikV3AxisMessage,
  settings: DravikV3AxisSettings,
  settingsPending: DravikV3AxisPending,
): Reduced<DravikV3AxisSettings, DravikV3AxisPending> {
  return confirmByRow(DRAVIK_V3_AXIS_ROWS, "Unsupported message type: ", message, settings, settingsPending);
}

export function reduceDravikV3Message(
  message: DravikV3Message,
  settings: DravikV3Settings,
  settingsPending: DravikV3SettingsPending,
  axisStatuses: DravikV3AxisFlags[],
): ReducedWithAxes<DravikV3Settings, DravikV3SettingsPending, DravikV3AxisFlags> {
  switch (message.type) {
    case "dravikV3AxisMessage":
      return {
        ...reduceListEntry(settings, settingsPending, "perAxisSettings", message.axis, (entry, entryPending) =>
          reduceDravikV3AxisMessage(message.message, entry, entryPending),
        ),
        axisStatuses,
      };
    case "axisReading":
      return { settings, settingsPending, axisStatuses: markReported(axisStatuses, message.axis) };
    case "axisStatusUpdate": {
      // Bit i is axis i; bits above the three axes are ignored.
      const status = message.axis_status;
      return {
        settings,
        settingsPending,
        axisStatuses: axisStatuses.map((flags, axis) => ({ ...flags, connected: bit(status, axis) })),
      };
    }
    default:
      return {
        ...confirmByRow(DRAVIK_V3_ROWS, "Unsupported message type: ", message, settings, settingsPending),
        axisStatuses,
      };
  }
}

export function reduceKestoV3TransmitterMessage(
  message: KestoV3TransmitterMessage,
  settings: KestoV3TransmitterSettings | null,
  settingsPending: KestoV3TransmitterPending,
): Reduced<KestoV3TransmitterSettings | null, KestoV3TransmitterPending> {
  // A slot without a learned transmitter takes nothing, not even its pending flags.
  if (settings === null) return { settings, settingsPending };
  return confirmByRow(KESTO_V3_TRANSMITTER_ROWS, "Unhandled message ", message, settings, settingsPending);
}

export function reduceKestoV3Message(
  message: KestoV3Message,
  settings: KestoV3Settings,
  settingsPending: KestoV3SettingsPending,
): Reduced<KestoV3Settings, KestoV3SettingsPending> {
  if (message.type === "transmitterMessage") {
    return reduceListEntry(settings, settingsPending, "transmitters", message.axis, (entry, entryPending) =>
      reduceKestoV3TransmitterMessage(message.message, entry, entryPending),
    );
  }
  return confirmByRow(KESTO_V3_ROWS, "Unhandled message: ", message, settings, settingsPending);
}

export function reduceKestoV4AxisMessage(
  message: KestoV4AxisMessage,
  settings: KestoV4AxisSettings,
  settingsPending: KestoV4AxisPending,
): Reduced<KestoV4AxisSettings, KestoV4AxisPending> {
  return confirmByRow(KESTO_V4_AXIS_ROWS, "Unhandled message ", message, settings, settingsPending);
}

export function reduceKestoV4Message(
  message: KestoV4Message,
  settings: KestoV4Settings,
  settingsPending: KestoV4SettingsPending,
  axisStatuses: KestoV4AxisFlags[],
): ReducedWithAxes<KestoV4Settings, KestoV4SettingsPending, KestoV4AxisFlags> {
  switch (message.type) {
    case "kestoV4AxisMessage":
      return {
        ...reduceListEntry(settings, settingsPending, "perAxisSettings", message.axis, (entry, entryPending) =>
          reduceKestoV4AxisMessage(message.message, entry, entryPending),
        ),
        axisStatuses,
      };
    case "axisReading":
      return { settings, settingsPending, axisStatuses: markReported(axisStatuses, message.axis) };
    case "axisStatusUpdated": {
      // Every axis anew from bit i of the three masks; only the reported flag is kept.
      const { connectedByte, lowBatteryByte, okByte } = message.axis_status;
      return {
        settings,
        settingsPending,
        axisStatuses: axisStatuses.map((flags, axis) => ({
          reported: flags.reported,
          connected: bit(connectedByte, axis),
          ok: bit(okByte, axis),
          lowBattery: bit(lowBatteryByte, axis),
        })),
      };
    }
    default:
      return {
        ...confirmByRow(KESTO_V4_ROWS, "Unhandled message ", message, settings, settingsPending),
        axisStatuses,
      };
  }
}

// The view with the model reducer's results; the same view when the message changed nothing or
// belongs to another model.
function reduceView(view: ConnectedDeviceView, message: DeviceMessage): ConnectedDeviceView {
  let next: Partial<ConnectedDeviceView>;
  if (view.type === "dravikV3" && message.deviceType === "dravikV3") {
    next = reduceDravikV3Message(message, view.settings, view.settingsPending, view.axisStatuses);
  } else if (view.type === "kestoV3" && message.deviceType === "kestoV3") {
    next = reduceKestoV3Message(message, view.settings, view.settingsPending);
  } else if (view.type === "kestoV4" && message.deviceType === "kestoV4") {
    next = reduceKestoV4Message(message, view.settings, view.settingsPending, view.axisStatuses);
  } else {
    return view;
  }
  const same = (Object.keys(next) as (keyof typeof next)[]).every((key) => next[key] === view[key]);
  return same ? view : ({ ...view, ...next } as ConnectedDeviceView);
}

// The page's one listener of the device's messages; it keeps no state of its own.
export function onDeviceMessage(event: EventRecord<DeviceMessageReceived>): void {
  const { message } = event.payload;
  console.debug("Received message from device:", message);
  const view = useDeviceStore.getState().connectedDevice;
  if (view === null) return;
  if (message.type === "unrecognized") {
    console.warn("Received unrecognized message from device:", message.message);
    return;
  }
  const next = reduceView(view, message);
  if (next !== view) useDeviceStore.setState({ connectedDevice: next });
}
