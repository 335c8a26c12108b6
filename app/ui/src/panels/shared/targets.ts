import { commonValue, type Mixed } from "@/lib/choices";
import type { TabKey } from "./TabStrip";

// The entries a tab shows: all of them, or the selected one.
function onTab<T>(entries: readonly T[], tab: TabKey): readonly T[] {
  return tab === "all" ? entries : entries.slice(tab, tab + 1);
}

// What a per-axis (per-transmitter) control shows: the selected entry's value, or on "all" the
// value the given entries share.
export function shownValue<T extends object, K extends keyof T>(
  entries: readonly T[],
  tab: TabKey,
  key: K,
): T[K] | Mixed {
  return commonValue(onTab(entries, tab), key);
}

// A per-axis control is pending on its entry's flag, or on "all" while any entry's flag is up.
export function pendingOn<F, K extends keyof F>(flags: readonly F[], tab: TabKey, key: K): boolean {
  return onTab(flags, tab).some((entry) => entry[key] === true);
}

// The settings that wait for a reading may change only on axes that have reported; on "all",
// only when every axis has.
export function reportedGate(statuses: readonly { reported: boolean }[], tab: TabKey): boolean {
  if (tab === "all") return statuses.every((status) => status.reported);
  return statuses[tab]?.reported === true;
}

// 0, 1, ..., count - 1.
export function indices(count: number): number[] {
  return Array.from({ length: count }, (_, index) => index);
}
