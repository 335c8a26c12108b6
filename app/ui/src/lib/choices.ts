// A choice table maps each JSON value of one setting to the label shown for it. Its key order is
// the order of the select's list; every key is a non-numeric text, so insertion order holds.
export type ChoiceTable<V extends string = string> = Readonly<Record<V, string>>;

// The value a combined view shows when its axes or transmitters disagree.
export const MIXED = "mixed";
export type Mixed = typeof MIXED;

// The value that every entry holds under `key` (compared strictly, so multipliers must match
// exactly), or "mixed". The first entry is the reference.
export function commonValue<T, K extends keyof T>(entries: readonly T[], key: K): T[K] | Mixed {
  if (entries.length === 0) return MIXED;
  const first = (entries[0] as T)[key];
  return entries.every((entry) => entry[key] === first) ? first : MIXED;
}
