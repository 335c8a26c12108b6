import type { ReactElement } from "react";
import { PerAxisSelect } from "./PerAxisSelect";
import { SettingSelect } from "./SettingSelect";
import type { ChoiceTable } from "@/lib/choices";
import type { TabKey } from "./TabStrip";
import { pendingOn } from "./targets";
import {
  deviceSetter,
  entrySetter,
  type DeviceCommands,
  type DeviceValue,
  type EntryCommands,
  type EntryValue,
} from "./setters";

// The keys of `commands` whose binding takes a text, which a choice table can label.
type ChoiceKey<C extends Readonly<Record<string, keyof Values>>, Values> = {
  [K in keyof C]: Values[C[K]] extends string ? K : never;
}[keyof C] &
  string;

// One device-wide select of a panel, named by its setting's key (also its id and the key of its
// flag); it renders itself with the stored value and its flag, and raises the flag before it
// sends the pick.
export interface DeviceSettingRow {
  id: string;
  select: (shown: { value: string; pending: boolean; raise: () => void }) => ReactElement;
}

// The row builder of one model's device-wide settings: a row names its key, and the key's
// command comes from the schema's `commands`; the table must label that command's values.
export function deviceSettingRows<C extends DeviceCommands>(commands: C) {
  return <K extends ChoiceKey<C, DeviceValue>>(
    id: K,
    label: string,
    items: ChoiceTable<DeviceValue[C[K]] & string>,
  ): DeviceSettingRow => {
    const send = deviceSetter(commands, id);
    return {
      id,
      select: ({ value, pending, raise }) => (
        <SettingSelect
          key={id}
          id={id}
          label={label}
          items={items}
          value={value}
          pending={pending}
          setter={async (picked) => {
            raise();
            await send(picked);
          }}
        />
      ),
    };
  };
}

// What a per-axis (per-transmitter) select shows on the selected tab, and the raise of the flag
// of the row's key on one target.
export interface TargetShown {
  tab: TabKey;
  targets: number[];
  value: string;
  pending: boolean;
  reported: boolean;
  raise: (target: number) => void;
}

// One per-axis (per-transmitter) select, named by its setting's key. targetSettingRows builds
// it; one built with `gated` holds its select until the axis has reported.
export interface TargetSettingRow<K extends string = string> {
  id: K;
  select: (shown: TargetShown) => ReactElement;
}

export function targetSettingRows<C extends EntryCommands>(commands: C) {
  return <K extends ChoiceKey<C, EntryValue>>(
    id: K,
    label: string,
    items: ChoiceTable<EntryValue[C[K]] & string>,
    gated = false,
  ): TargetSettingRow<K> => {
    const send = entrySetter(commands, id);
    return {
      id,
      select: ({ tab, targets, value, pending, reported, raise }) => (
        <PerAxisSelect
          id={id}
          label={label}
          items={items}
          value={value}
          targets={targets}
          targetIdx={tab}
          pending={pending}
          {...(gated ? { reported } : {})}
          setter={async (target, picked) => {
            raise(target);
            await send(target, picked);
          }}
        />
      ),
    };
  };
}

interface DeviceSelectsProps {
  rows: readonly DeviceSettingRow[];
  settings: Readonly<Record<string, unknown>>;
  pending: Readonly<Record<string, unknown>>;
  // Raises the device-wide flag of the key before its command is sent.
  raise: (key: string) => void;
}

// The device-wide selects of a panel: each shows its stored value, is pending on its own flag,
// and raises that flag before it sends.
export function DeviceSelects({ rows, settings, pending, raise }: DeviceSelectsProps) {
  return rows.map((row) =>
    row.select({ value: String(settings[row.id]), pending: pending[row.id] === true, raise: () => raise(row.id) }),
  );
}

interface TargetSelectProps {
  row: TargetSettingRow;
  tab: TabKey;
  // The indices a change on "all" reaches.
  targets: number[];
  // The row's setting as the panel shows it on the tab: one target's, or on "all" the value that
  // the targets share.
  value: unknown;
  // Every axis's or slot's flags, by index.
  flags: readonly Readonly<Record<string, unknown>>[];
  // The reported gate; only passed to selects that wait for a reading.
  reported: boolean;
  // Raises entry `target`'s flag of the key before its command is sent.
  raise: (target: number, key: string) => void;
}

export function TargetSelect({ row, tab, targets, value, flags, reported, raise }: TargetSelectProps) {
  const key = row.id;
  return row.select({
    tab,
    targets,
    value: String(value),
    pending: pendingOn(flags, tab, key),
    reported,
    raise: (target) => raise(target, key),
  });
}

// Runs one command and writes its failure to the console; the panels' number fields send so.
export async function sendLogged(call: () => Promise<unknown>): Promise<void> {
  try {
    await call();
  } catch (error) {
    console.error("Failed to update settings:", error);
  }
}
