import { deviceSchema } from "@/deviceSchema";
import { useDeviceStore, type ConnectedDeviceView } from "@/store/deviceStore";

type FlagRecord = Readonly<Record<string, boolean>>;
// One shape for the three models: device-wide flags plus one list of per-target flag records.
type PendingShape = Readonly<Record<string, boolean | readonly FlagRecord[]>>;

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

// The device with its flag `key` set to `up`, device-wide or in entry `target` of its list; the
// other entries are shared unchanged.
export function withFlag<V extends ConnectedDeviceView>(device: V, key: string, up: boolean, target?: number): V {
  if (target === undefined) {
    return { ...device, settingsPending: { ...device.settingsPending, [key]: up } };
  }
  const listKey = deviceSchema[device.type].list;
  const pending: PendingShape = device.settingsPending;
  const list = pending[listKey];
  if (!Array.isArray(list)) return device;
  const entries = list.map((entry, index) => (index === target ? { ...entry, [key]: up } : entry));
  return { ...device, settingsPending: { ...device.settingsPending, [listKey]: entries } };
}

// In one store update, raises the flag `key` of the shown device (device-wide, or of entry
// `target`) when that device is of the model `type`; otherwise the update sets no key.
export function raisePendingFlag(type: ConnectedDeviceView["type"], key: string, target?: number): void {
  useDeviceStore.setState((state) => {
    const device = state.connectedDevice;
    if (device?.type !== type) return {};
    return { connectedDevice: withFlag(device, key, true, target) };
  });
}
