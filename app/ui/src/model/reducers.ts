// What every model's reducers and fresh flags are made of. The page's model module
// (deviceModels.ts, written by tools/gen_bindings) holds one record per model and names the
// model's reducers over these functions; nothing here knows a model.
//
// Every reducer here is pure: it changes none of its inputs and returns new objects only for
// what the message touches, so subscribers see a change exactly where one happened.

type ElementOf<L> = L extends readonly (infer E)[] ? E : never;

// One boolean per key of a settings object, named like the setting.
type Flags<T> = { [K in keyof T]: boolean };
// Device-wide flags plus one flag object per entry of the settings list under ListKey.
export type PendingOf<S, ListKey extends keyof S> = Flags<Omit<S, ListKey>> & {
  [K in ListKey]: Flags<NonNullable<ElementOf<S[K]>>>[];
};
// The flags of one entry of the list under ListKey.
export type EntryPendingOf<P, ListKey extends keyof P> = ElementOf<P[ListKey]>;

export interface Reduced<S, P> {
  settings: S;
  settingsPending: P;
}
export type ReducedWithAxes<S, P, A> = Reduced<S, P> & { axisStatuses: A[] };

// The schema's rows of one level must name, for every message tag of the level, a field of that
// message and a key of the level's settings: a change on the C++ side that the page's types do
// not follow fails to compile where the model module states this of the schema.
type LevelRows<M extends { type: string }, S> = {
  readonly [T in M["type"]]: {
    readonly field: keyof Extract<M, { type: T }> & string;
    readonly setting: keyof S & string;
  } | null;
};
export type ModelRows<M extends { type: string }, S, EM extends { type: string }, E> = {
  readonly device: { readonly messages: LevelRows<M, S> };
  readonly entry: { readonly messages: LevelRows<EM, E> };
};

type Confirmation = { readonly field: string; readonly setting: string } | null;
type Rows = Readonly<Record<string, Confirmation>>;
type Untyped = Readonly<Record<string, unknown>> & { type: string };

// What the reducers read of one model: its schema, the tag of the message that carries one
// entry's message, the beginnings of the error texts for a tag it does not know, and the message
// that sets its axis flags with the key of each flag's mask inside the message's field (null: the
// field is the mask), or null where the page keeps no axis flags.
export interface ModelRecord {
  readonly schema: {
    readonly list: string;
    readonly entries: number;
    readonly device: { readonly messages: Rows; readonly pending: readonly string[] };
    readonly entry: { readonly messages: Rows; readonly pending: readonly string[] };
  };
  readonly entryMessage: string;
  readonly unknownMessageText: string;
  readonly unknownEntryMessageText: string;
  readonly axisStatus: {
    readonly message: string;
    readonly field: string;
    readonly masks: Readonly<Record<string, string | null>>;
  } | null;
}

// Stores the confirmed value as it came and lowers the flag of the same setting; a message that
// confirms nothing changes nothing. A type the schema does not list means the page and the system
// disagree: that is an error, not a message to drop.
function confirm<S, P>(
  rows: Rows,
  unknownTypeText: string,
  message: Untyped,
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
function reduceListEntry<S, P>(
  settings: S,
  settingsPending: P,
  list: string,
  index: number,
  reduceEntry: (entry: unknown, entryPending: unknown) => Reduced<unknown, unknown>,
): Reduced<S, P> {
  const entries = (settings as Record<string, readonly unknown[]>)[list]!;
  const pendingEntries = (settingsPending as Record<string, readonly unknown[]>)[list]!;
  if (!inRange(entries, index) || !inRange(pendingEntries, index)) return { settings, settingsPending };
  const entry = entries[index];
  const entryPending = pendingEntries[index];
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

// Every axis's flags anew from bit i of each mask; the reported flag is kept. Bits above the
// model's axes are ignored.
function statusFlags<A>(status: NonNullable<ModelRecord["axisStatus"]>, message: Untyped, axisStatuses: A[]): A[] {
  const value = message[status.field];
  return axisStatuses.map((flags, axis) => {
    const next = { ...flags } as Record<string, unknown>;
    for (const [flag, key] of Object.entries(status.masks)) {
      const mask = key === null ? value : (value as Record<string, unknown>)[key];
      next[flag] = bit(mask as number, axis);
    }
    return next as A;
  });
}

// One entry's message on the entry's settings and flags. An entry without settings (a Kesto V3
// slot with no learned transmitter) takes nothing, not even its pending flags.
export function reduceEntryMessage<E, EP>(
  model: ModelRecord,
  message: { type: string },
  settings: E,
  settingsPending: EP,
): Reduced<E, EP> {
  if (settings === null) return { settings, settingsPending };
  return confirm(
    model.schema.entry.messages,
    model.unknownEntryMessageText,
    message as Untyped,
    settings,
    settingsPending,
  );
}

type EntryReducer = (message: never, settings: never, settingsPending: never) => Reduced<unknown, unknown>;

// A model message on the settings and flags of a model that keeps no axis flags.
export function reduceModelMessage<S, P>(
  model: ModelRecord,
  reduceEntry: EntryReducer,
  message: { type: string },
  settings: S,
  settingsPending: P,
): Reduced<S, P> {
  const untyped = message as Untyped;
  if (untyped.type === model.entryMessage) {
    const reduce = reduceEntry as (message: unknown, settings: unknown, pending: unknown) => Reduced<unknown, unknown>;
    return reduceListEntry(settings, settingsPending, model.schema.list, untyped.axis as number, (entry, pending) =>
      reduce(untyped.message, entry, pending),
    );
  }
  return confirm(model.schema.device.messages, model.unknownMessageText, untyped, settings, settingsPending);
}

// A model message on the settings, flags and axis flags of a model that keeps them: a reading
// marks its axis reported (its position is not used), the status message sets the axis flags.
export function reduceModelMessageWithAxes<S, P, A extends { reported: boolean }>(
  model: ModelRecord,
  reduceEntry: EntryReducer,
  message: { type: string },
  settings: S,
  settingsPending: P,
  axisStatuses: A[],
): ReducedWithAxes<S, P, A> {
  const untyped = message as Untyped;
  if (untyped.type === "axisReading") {
    return { settings, settingsPending, axisStatuses: markReported(axisStatuses, untyped.axis as number) };
  }
  if (model.axisStatus !== null && untyped.type === model.axisStatus.message) {
    return { settings, settingsPending, axisStatuses: statusFlags(model.axisStatus, untyped, axisStatuses) };
  }
  return { ...reduceModelMessage(model, reduceEntry, message, settings, settingsPending), axisStatuses };
}

function times<T>(count: number, make: () => T): T[] {
  return Array.from({ length: count }, make);
}

function allFalse(keys: readonly string[]): Record<string, boolean> {
  return Object.fromEntries(keys.map((key) => [key, false]));
}

// A model's all-false flags: one per device-wide setting, and a record of one per setting for
// each entry of its per-axis (per-slot) list; and, where the model keeps axis flags, the reported
// flag and one per mask for each axis. Fresh objects every call.
export function freshFlags(model: ModelRecord): {
  settingsPending: Record<string, unknown>;
  axisStatuses?: Record<string, boolean>[];
} {
  const { schema, axisStatus } = model;
  const settingsPending = {
    ...allFalse(schema.device.pending),
    [schema.list]: times(schema.entries, () => allFalse(schema.entry.pending)),
  };
  if (axisStatus === null) return { settingsPending };
  const flags = ["reported", ...Object.keys(axisStatus.masks)];
  return { settingsPending, axisStatuses: times(schema.entries, () => allFalse(flags)) };
}
