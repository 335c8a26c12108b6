import { commandBindings } from "@/bindings";
import { deviceSchema } from "@/deviceSchema";

type Schema = typeof deviceSchema;
type Model = keyof Schema;
type Level = "device" | "entry";
type Bindings = typeof commandBindings;

// The bindings that the model schema names for the settings of one level, of every model.
type SchemaCommand<L extends Level> = {
  [M in Model]: Schema[M][L]["commands"][keyof Schema[M][L]["commands"]];
}[Model];

// The value each of those bindings takes: a device-wide one takes only the value, a per-entry one
// the axis or slot index and then the value.
export type DeviceValue = { [C in SchemaCommand<"device">]: Parameters<Bindings[C]>[0] };
export type EntryValue = { [C in SchemaCommand<"entry">]: Parameters<Bindings[C]>[1] };

// The bindings seen through the schema; the annotations hold every binding that it names to the
// form of its level.
const DEVICE_SETTERS: { [C in SchemaCommand<"device">]: (value: DeviceValue[C]) => Promise<unknown> } = commandBindings;
const ENTRY_SETTERS: {
  [C in SchemaCommand<"entry">]: (index: number, value: EntryValue[C]) => Promise<unknown>;
} = commandBindings;

// A model's commands of one level in the schema, by settings key.
export type DeviceCommands = Readonly<Record<string, SchemaCommand<"device">>>;
export type EntryCommands = Readonly<Record<string, SchemaCommand<"entry">>>;

// The binding that sets the device-wide setting `key`, as the schema's `commands` names it.
export function deviceSetter<C extends DeviceCommands, K extends keyof C>(commands: C, key: K) {
  return DEVICE_SETTERS[commands[key]];
}

// The binding that sets the setting `key` of one axis or slot.
export function entrySetter<C extends EntryCommands, K extends keyof C>(commands: C, key: K) {
  return ENTRY_SETTERS[commands[key]];
}
