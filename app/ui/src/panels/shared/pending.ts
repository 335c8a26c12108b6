import { deviceSchema } from "@/deviceSchema";
import { useDeviceStore, type ConnectedDeviceView } from "@/store/deviceStore";

type FlagRecord = Readonly<Record<string, boolean>>;
// One shape for the three models: device-wide flags plus one list of per-target flag records.
type PendingShape = Readonly<Record<string, boolean | readonly FlagRecord[]>>;

type DeviceType = ConnectedDeviceView["type"];
type Views = { [V in ConnectedDeviceView as V["type"]]: V };
type ViewOf<T extends DeviceType> = Views[T];

// Computes a model's new pending flags from its current ones.
export type PendingChange<T extends DeviceType> = (
  pending: ViewOf<T>["settingsPending"],
) => ViewOf<T>["settingsPending"];

// The flag `key` of the device's flags: device-wide, or of entry `target` of the model's list.
export function flagOf(device: ConnectedDeviceView, key: string, target?: number): boolean | undefined {
  const pending: PendingShape = device.settingsPending;
  if (target === undefined) {
    const flag = pending[key];
    return typeof flag === "boolean" ? flag : undefined;
  }
  const list = pending[deviceSchema[device.type].list];
  return Array.isArray(list) ? list[target]?.[key] : undefined;
}

// The flags with `key` set to `up`: device-wide, or in record `entry.index` of the list under
// `entry.list`, which is copied with its other records shared.
export function setFlag<P extends PendingShape>(
  pending: P,
  key: string,
  up: boolean,
  entry?: { list: string; index: number },
): P {
  if (entry === undefined) return { ...pending, [key]: up };
  const list = pending[entry.list];
  if (!Array.isArray(list)) return pending;
  const records = list.map((record, index) => (index === entry.index ? { ...record, [key]: up } : record));
  return { ...pending, [entry.list]: records };
}

// The device with its flag `key` set to `up`, device-wide or in entry `target` of its list.
export function withFlag<V extends ConnectedDeviceView>(device: V, key: string, up: boolean, target?: number): V {
  const entry = target === undefined ? undefined : { list: deviceSchema[device.type].list, index: target };
  return { ...device, settingsPending: setFlag(device.settingsPending, key, up, entry) };
}

function isOfType<T extends DeviceType>(device: ConnectedDeviceView | null, type: T): device is ViewOf<T> {
  return device?.type === type;
}

// A model's pending update: in one store update it replaces the shown device's flags by what
// `change` makes of them, keeping the device's other keys, when that device is of the model
// `type`; otherwise it changes nothing. Each panel names its own (updateKestoV4Pending, ...).
export function pendingUpdate<T extends DeviceType>(type: T): (change: PendingChange<T>) => void {
  return (change) =>
    useDeviceStore.setState((state) => {
      const device = state.connectedDevice;
      if (!isOfType(device, type)) return state;
      const shown: ViewOf<T> = device;
      const updated: ViewOf<T> = { ...shown, settingsPending: change(shown.settingsPending) };
      return { connectedDevice: updated };
    });
}
