import { useDeviceStore } from "@/store/deviceStore";
import { flagOf, withFlag } from "./pending";

// Lowers a flag that a control's setter raised when its command was rejected: a rejected command
// queued nothing, so no confirmation would ever lower it. `key` is the setting's key (the
// controls' id); `target`, when given, is the axis or transmitter index. A flag that is already
// down, or a key the shown device does not have, changes nothing.
export function lowerPendingFlag(key: string, target?: number): void {
  useDeviceStore.setState((state) => {
    const device = state.connectedDevice;
    if (device === null || flagOf(device, key, target) !== true) return state;
    return { connectedDevice: withFlag(device, key, false, target) };
  });
}

// Starts one settings call of a control: the panel's setter raises the flag and sends the command.
// When the call is rejected the flag goes down again and the returned promise rejects with the
// command's error; a call that succeeded leaves the flag to the device's confirmation.
export function sendSetting(call: () => Promise<unknown>, key: string, target?: number): Promise<unknown> {
  let sent: Promise<unknown>;
  try {
    sent = Promise.resolve(call());
  } catch (error) {
    // A setter that throws instead of rejecting is a rejected call all the same.
    sent = Promise.reject(error);
  }
  return sent.catch((error: unknown) => {
    lowerPendingFlag(key, target);
    throw error;
  });
}
