import { useDeviceStore, type ConnectedDeviceView } from "@/store/deviceStore";

type DeviceType = ConnectedDeviceView["type"];
export type PendingOf<T extends DeviceType> = Extract<ConnectedDeviceView, { type: T }>["settingsPending"];

// In one store update, replaces the pending flags of the shown device by `update`'s result when
// that device is of the model `type`; otherwise the update sets no key.
export function updatePendingOf<T extends DeviceType>(type: T, update: (pending: PendingOf<T>) => PendingOf<T>): void {
  useDeviceStore.setState((state) => {
    const device = state.connectedDevice;
    if (device?.type !== type) return {};
    const pending = update(device.settingsPending as PendingOf<T>);
    return { connectedDevice: { ...device, settingsPending: pending } as ConnectedDeviceView };
  });
}

// New flags with the device-wide flag `key` raised.
export function raised<P, K extends keyof P>(key: K): (pending: P) => P {
  return (pending) => ({ ...pending, [key]: true });
}

// New flags with the flag `key` of entry `index` of the list `list` raised; the other entries
// are shared unchanged.
export function raisedIn<P, L extends keyof P>(
  list: L,
  index: number,
  key: P[L] extends readonly (infer E)[] ? keyof E : never,
): (pending: P) => P {
  return (pending) => {
    const entries = [...(pending[list] as readonly Record<PropertyKey, boolean>[])];
    entries[index] = { ...entries[index], [key]: true };
    return { ...pending, [list]: entries };
  };
}
