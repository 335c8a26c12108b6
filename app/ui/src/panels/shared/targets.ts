import { commonValue, type Mixed } from "@/lib/choices";
import type { TabKey } from "./TabStrip";

// The entries a tab shows: all of them, or the selected one.
function onTab<T>(entries: readonly T[], tab: TabKey): readonly T[] {
  return tab === "all" ? entries : entries.slice(tab, tab + 1);
}

// The value that every axis of an axis model holds under `key` (compared strictly, so multipliers
// must match exactly), or "mixed".
export function commonAxisValue<A extends object, K extends keyof A>(
  settings: { perAxisSettings: readonly A[] },
  key: K,
): A[K] | Mixed {
  return commonValue(settings.perAxisSettings, key);
}

// What a per-axis control shows: the selected axis's value, or on "all" the value that every axis
// shares.
export function shownAxisValue<A extends object, K extends keyof A>(
  settings: { perAxisSettings: readonly A[] },
  tab: TabKey,
  key: K,
): A[K] | Mixed | undefined {
  return tab === "all" ? commonAxisValue(settings, key) : settings.perAxisSettings[tab]?.[key];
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
