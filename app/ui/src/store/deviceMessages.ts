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
import { deviceSchema } from "@/deviceSchema";
import {
  useDeviceStore,
  type ConnectedDeviceView,
  type DeviceType,
  type DravikV3AxisPending,
  type DravikV3SettingsPending,
  type KestoV3SettingsPending,
  type KestoV3TransmitterPending,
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

// The schema's rows of one level must name, for every message tag of the level, a field of that
// message and a key of the level's settings: a change on the C++ side that the page's types do
// not follow fails to compile here.
type LevelRows<M extends { type: string }, S> = {
  readonly [T in M["type"]]: {
    readonly field: keyof Extract<M, { type: T }> & string;
    readonly setting: keyof S & string;
  } | null;
};
type ModelRows<M extends { type: string }, S, EM extends { type: string }, E> = {
  readonly device: { readonly messages: LevelRows<M, S> };
  readonly entry: { readonly messages: LevelRows<EM, E> };
};
const SCHEMA = deviceSchema satisfies {
  dravikV3: ModelRows<DravikV3Message, DravikV3Settings, DravikV3AxisMessage, DravikV3AxisSettings>;
  kestoV3: ModelRows<KestoV3Message, KestoV3Settings, KestoV3TransmitterMessage, KestoV3TransmitterSettings>;
  kestoV4: ModelRows<KestoV4Message, KestoV4Settings, KestoV4AxisMessage, KestoV4AxisSettings>;
};

type Confirmation = { readonly field: string; readonly setting: string } | null;

// Stores the confirmed value as it came and lowers the flag of the same setting; a message that
// confirms nothing changes nothing. A type the schema does not list means the page and the system
// disagree: that is an error, not a message to drop.
function confirm<S, P>(
  rows: Readonly<Record<string, Confirmation>>,
  unknownTypeText: string,
  message: Readonly<Record<string, unknown>> & { type: string },
  settings: S,
  settingsPending: P,
): Reduced<S, P> {
  if (!Object.hasOwn(rows, message.type)) {
    throw new Error(`${unknownTypeText}${JSON.stringify(message)}`);
  }
  const row = rows[message.type];
  if (!row) return { settings, settingsPending };
  return {
    settings: { ...settings, [row.setting]: message[row.field] },
    settingsPending: { ...settingsPending, [row.setting]: false },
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

type Rows = Readonly<Record<string, Confirmation>>;
type Untyped = Readonly<Record<string, unknown>> & { type: string };

// What the Dravik V3 and the Kesto V4 differ in for their one reducer: the schema's rows, the text
// of a tag the schema does not list, which of the model's messages goes to one axis (and that
// axis's reducer) or sets every axis's flags (each undefined for any other message). A reading is
// the same in both.
interface AxisModel<M, S, P, A, L extends keyof S & keyof P> {
  schema: {
    readonly list: L;
    readonly device: { readonly messages: Rows };
  };
  unknownTypeText: string;
  axisMessage: (message: M) => { axis: number; message: Untyped } | undefined;
  reduceAxis: (
    message: Untyped,
    settings: ElementOf<S[L]>,
    settingsPending: EntryPending<P, L>,
  ) => Reduced<ElementOf<S[L]>, EntryPending<P, L>>;
  statuses: (message: M, axisStatuses: A[]) => A[] | undefined;
}

type AxisModelMessage = DravikV3Message | KestoV4Message;
type ViewOf<T extends DeviceType> = Extract<ConnectedDeviceView, { type: T }>;
type AxisModelOf<T extends "dravikV3" | "kestoV4"> = AxisModel<
  T extends "dravikV3" ? DravikV3Message : KestoV4Message,
  ViewOf<T>["settings"],
  ViewOf<T>["settingsPending"],
  ViewOf<T>["axisStatuses"][number],
  "perAxisSettings"
>;

function reduceAxisModelMessage<
  M extends AxisModelMessage,
  S,
  P,
  A extends { reported: boolean },
  L extends keyof S & keyof P,
>(
  model: AxisModel<M, S, P, A, L>,
  message: M,
  settings: S,
  settingsPending: P,
  axisStatuses: A[],
): ReducedWithAxes<S, P, A> {
  const forAxis = model.axisMessage(message);
  if (forAxis) {
    const { axis, message: entryMessage } = forAxis;
    return {
      ...reduceListEntry(settings, settingsPending, model.schema.list, axis, (entry, entryPending) =>
        model.reduceAxis(entryMessage, entry, entryPending),
      ),
      axisStatuses,
    };
  }
  if (message.type === "axisReading") {
    return { settings, settingsPending, axisStatuses: markReported(axisStatuses, message.axis) };
  }
  const statuses = model.statuses(message, axisStatuses);
  if (statuses) return { settings, settingsPending, axisStatuses: statuses };
  return {
    ...confirm(model.schema.device.messages, model.unknownTypeText, message, settings, settingsPending),
    axisStatuses,
  };
}

const DRAVIK_V3: AxisModelOf<"dravikV3"> = {
  schema: SCHEMA.dravikV3,
  unknownTypeText: "Unsupported message type: ",
  axisMessage: (message) => (message.type === "dravikV3AxisMessage" ? message : undefined),
  reduceAxis: (message, settings, settingsPending) =>
    reduceDravikV3AxisMessage(message as DravikV3AxisMessage, settings, settingsPending),
  // Bit i is axis i; bits above the three axes are ignored.
  statuses: (message, axisStatuses) =>
    message.type === "axisStatusUpdate"
      ? axisStatuses.map((flags, axis) => ({ ...flags, connected: bit(message.axis_status, axis) }))
      : undefined,
};

const KESTO_V4: AxisModelOf<"kestoV4"> = {
  schema: SCHEMA.kestoV4,
  unknownTypeText: "Unhandled message ",
  axisMessage: (message) => (message.type === "kestoV4AxisMessage" ? message : undefined),
  reduceAxis: (message, settings, settingsPending) =>
    reduceKestoV4AxisMessage(message as KestoV4AxisMessage, settings, settingsPending),
  // Every axis anew from bit i of the three masks; only the reported flag is kept.
  statuses: (message, axisStatuses) => {
    if (message.type !== "axisStatusUpdated") return undefined;
    const { connectedByte, lowBatteryByte, okByte } = message.axis_status;
    return axisStatuses.map((flags, axis) => ({
      reported: flags.reported,
      connected: bit(connectedByte, axis),
      ok: bit(okByte, axis),
      lowBattery: bit(lowBatteryByte, axis),
    }));
  },
};

type DravikV3AxisStatuses = ViewOf<"dravikV3">["axisStatuses"];
type KestoV4AxisStatuses = ViewOf<"kestoV4">["axisStatuses"];

export function reduceDravikV3AxisMessage(
  message: DravikV3AxisMessage,
  settings: DravikV3AxisSettings,
  settingsPending: DravikV3AxisPending,
): Reduced<DravikV3AxisSettings, DravikV3AxisPending> {
  return confirm(SCHEMA.dravikV3.entry.messages, DRAVIK_V3.unknownTypeText, message, settings, settingsPending);
}

export function reduceDravikV3Message(
  message: DravikV3Message,
  settings: DravikV3Settings,
  settingsPending: DravikV3SettingsPending,
  axisStatuses: DravikV3AxisStatuses,
): ReducedWithAxes<DravikV3Settings, DravikV3SettingsPending, DravikV3AxisStatuses[number]> {
  return reduceAxisModelMessage(DRAVIK_V3, message, settings, settingsPending, axisStatuses);
}

export function reduceKestoV4AxisMessage(
  message: KestoV4AxisMessage,
  settings: KestoV4AxisSettings,
  settingsPending: KestoV4AxisPending,
): Reduced<KestoV4AxisSettings, KestoV4AxisPending> {
  return confirm(SCHEMA.kestoV4.entry.messages, KESTO_V4.unknownTypeText, message, settings, settingsPending);
}

export function reduceKestoV4Message(
  message: KestoV4Message,
  settings: KestoV4Settings,
  settingsPending: KestoV4SettingsPending,
  axisStatuses: KestoV4AxisStatuses,
): ReducedWithAxes<KestoV4Settings, KestoV4SettingsPending, KestoV4AxisStatuses[number]> {
  return reduceAxisModelMessage(KESTO_V4, message, settings, settingsPending, axisStatuses);
}

export function reduceKestoV3TransmitterMessage(
  message: KestoV3TransmitterMessage,
  settings: KestoV3TransmitterSettings | null,
  settingsPending: KestoV3TransmitterPending,
): Reduced<KestoV3TransmitterSettings | null, KestoV3TransmitterPending> {
  // A slot without a learned transmitter takes nothing, not even its pending flags.
  if (settings === null) return { settings, settingsPending };
  return confirm(SCHEMA.kestoV3.entry.messages, "Unhandled message ", message, settings, settingsPending);
}

export function reduceKestoV3Message(
  message: KestoV3Message,
  settings: KestoV3Settings,
  settingsPending: KestoV3SettingsPending,
): Reduced<KestoV3Settings, KestoV3SettingsPending> {
  if (message.type === "transmitterMessage") {
    return reduceListEntry(settings, settingsPending, SCHEMA.kestoV3.list, message.axis, (entry, entryPending) =>
      reduceKestoV3TransmitterMessage(message.message, entry, entryPending),
    );
  }
  return confirm(SCHEMA.kestoV3.device.messages, "Unhandled message: ", message, settings, settingsPending);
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
