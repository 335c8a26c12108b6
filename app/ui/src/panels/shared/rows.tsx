import { PerAxisSelect } from "./PerAxisSelect";
import { SettingSelect } from "./SettingSelect";
import { commonValue, type ChoiceTable } from "@/lib/choices";
import type { TabKey } from "./TabStrip";
import { pendingOn } from "./targets";

// One device-wide select of a panel: its id is the setting's key in the settings and the flags.
export interface DeviceSettingRow {
  id: string;
  label: string;
  items: ChoiceTable;
  send: (value: string) => Promise<unknown>;
}

// Typed row builder for the settings object S: the table and the binding must fit the key.
export function deviceSettingRows<S>() {
  return <K extends keyof S & string>(
    id: K,
    label: string,
    items: ChoiceTable<S[K] & string>,
    send: (value: S[K]) => Promise<unknown>,
  ): DeviceSettingRow => ({ id, label, items, send: send as (value: string) => Promise<unknown> });
}

// One per-axis (per-transmitter) select; `gated` selects wait for the axis to have reported.
export interface TargetSettingRow {
  id: string;
  label: string;
  items: ChoiceTable;
  gated: boolean;
  send: (target: number, value: string) => Promise<unknown>;
}

export function targetSettingRows<T>() {
  return <K extends keyof T & string>(
    id: K,
    label: string,
    items: ChoiceTable<T[K] & string>,
    send: (target: number, value: T[K]) => Promise<unknown>,
    gated = false,
  ): TargetSettingRow => ({
    id,
    label,
    items,
    gated,
    send: send as (target: number, value: string) => Promise<unknown>,
  });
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
  return rows.map((row) => (
    <SettingSelect
      key={row.id}
      id={row.id}
      label={row.label}
      items={row.items}
      value={String(settings[row.id])}
      pending={pending[row.id] === true}
      setter={async (value: string) => {
        raise(row.id);
        await row.send(value);
      }}
    />
  ));
}

interface TargetSelectProps {
  row: TargetSettingRow;
  tab: TabKey;
  // The indices a change on "all" reaches; "all" shows the value that they share.
  targets: number[];
  // Every axis's or slot's settings (null for an empty slot) and flags, by index.
  entries: readonly (Readonly<Record<string, unknown>> | null)[];
  flags: readonly Readonly<Record<string, unknown>>[];
  // The reported gate; only passed to selects that wait for a reading.
  reported: boolean;
  // Raises entry `target`'s flag of the key before its command is sent.
  raise: (target: number, key: string) => void;
}

export function TargetSelect({ row, tab, targets, entries, flags, reported, raise }: TargetSelectProps) {
  const key = row.id;
  const shown = tab === "all" ? targets.map((target) => entries[target] ?? {}) : [entries[tab] ?? {}];
  return (
    <PerAxisSelect
      id={row.id}
      label={row.label}
      items={row.items}
      value={String(commonValue(shown, key))}
      targets={targets}
      targetIdx={tab}
      pending={pendingOn(flags, tab, key)}
      {...(row.gated ? { reported } : {})}
      setter={async (target: number, picked: string) => {
        raise(target, row.id);
        await row.send(target, picked);
      }}
    />
  );
}

// Runs one command and writes its failure to the console; the panels' number fields send so.
export async function sendLogged(call: () => Promise<unknown>): Promise<void> {
  try {
    await call();
  } catch (error) {
    console.error("Failed to update settings:", error);
  }
}
