// A choice table maps each JSON value of one setting to the label shown for it. Its key order is
// the order of the select's list; every key is a non-numeric text, so insertion order holds.
export type ChoiceTable<V extends string = string> = Readonly<Record<V, string>>;

// Whether `value` is one of the table's own values (a text such as "constructor" is not).
export function isChoice<V extends string>(items: ChoiceTable<V>, value: string): value is V {
  return Object.hasOwn(items, value);
}

// The value a combined view shows when its axes or transmitters disagree.
export const MIXED = "mixed";
export type Mixed = typeof MIXED;

// The value that every entry holds under `key` (compared strictly, so multipliers must match
// exactly), or "mixed". The first entry is the reference.
export function commonValue<T extends object, K extends keyof T>(entries: readonly T[], key: K): T[K] | Mixed {
  const [first, ...rest] = entries;
  if (first === undefined) return MIXED;
  const shared = first[key];
  return rest.every((entry) => entry[key] === shared) ? shared : MIXED;
}
