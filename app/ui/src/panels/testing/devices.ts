// Connected-device views for the panel tests: settings spelled out as the system sends them, with
// the all-false flags of a newly shown device. Each call returns fresh objects.
import type { DeviceMessage } from "@/bindings";
import { afterEach, beforeEach, vi } from "vitest";
import { onDeviceMessage } from "@/store/deviceMessages";
import {
  pendingDefaults,
  useDeviceStore,
  type ConnectedDeviceView,
  type DravikV3DeviceView,
  type KestoV3DeviceView,
  type KestoV4DeviceView,
} from "@/store/deviceStore";
import { dravikV3Settings, kestoV3Settings, kestoV4Settings } from "./settings";

export { dravikV3Settings, kestoV3Settings, kestoV4Settings };

export function kestoV4View(settings = kestoV4Settings()): KestoV4DeviceView {
  return { ...pendingDefaults("kestoV4"), comPort: "COM3", baudRate: "b115200", fwVersion: "2.10", settings };
}

export function dravikV3View(settings = dravikV3Settings()): DravikV3DeviceView {
  return { ...pendingDefaults("dravikV3"), comPort: "COM4", baudRate: "b9600", fwVersion: "2.10", settings };
}

export function kestoV3View(settings = kestoV3Settings()): KestoV3DeviceView {
  return { ...pendingDefaults("kestoV3"), comPort: "COM5", baudRate: "b57600", fwVersion: "V3.4a", settings };
}

export function showDevice(view: ConnectedDeviceView | null): void {
  useDeviceStore.setState({ connectedDevice: view, connectingTo: null });
}

// Shows an axis model's view with the given flags for its axes (each copied).
export function showWithAxes<V extends DravikV3DeviceView | KestoV4DeviceView>(
  view: V,
  statuses: readonly V["axisStatuses"][number][],
): void {
  view.axisStatuses = statuses.map((status) => ({ ...status }));
  showDevice(view);
}

// The shown device, for reading its flags after a change.
export function shownDevice<T extends ConnectedDeviceView["type"]>(type: T): Extract<ConnectedDeviceView, { type: T }> {
  const device = useDeviceStore.getState().connectedDevice;
  if (device?.type !== type) throw new Error(`No ${type} shown`);
  return device as Extract<ConnectedDeviceView, { type: T }>;
}

// Delivers one device message as the system's event would.
export function deviceSays(message: DeviceMessage): void {
  onDeviceMessage({ event: "device-message-received", payload: { message } });
}

// Each panel test starts with no device shown and quiet debug lines (the message listener logs
// every message), and ends with mocks restored.
export function panelTestHooks(): void {
  beforeEach(() => {
    vi.spyOn(console, "debug").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
    showDevice(null);
  });
}
