// Connected-device views for the panel tests: settings spelled out as the system sends them, with
// the all-false flags of a newly shown device. Each call returns fresh objects.
import type { DeviceMessage, DravikV3Settings, KestoV3Settings, KestoV4Settings } from "@/bindings";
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

export function kestoV4Settings(): KestoV4Settings {
  return {
    serialEcho: "enabled",
    serialOutputMode: "positionUnitsTx",
    keyboardOutputMode: "position",
    serialDelimiterChar: "tab",
    serialRecordMarker: "disabled",
    serialTerminatorChar: "crLf",
    perAxisSettings: Array.from({ length: 8 }, () => ({
      unitsReported: "mm",
      scaleDirection: "default",
      longScaleMode: "disabled",
      outputPorts: "serialAndKeyboard",
      linearMultiplier: 1,
      displayResolution: "dp3",
      keyboardDelimiters: ["tab", "none", "enter"],
    })),
  };
}

export function dravikV3Settings(): DravikV3Settings {
  return {
    serialEcho: "disabled",
    serialOutputMode: "position",
    serialDelimiterChar: "comma",
    serialRecordMarker: "enabled",
    serialTerminatorChar: "cr",
    perAxisSettings: Array.from({ length: 3 }, () => ({
      unitsReported: "mm",
      scaleDirection: "default",
      longScaleMode: "disabled",
      linearMultiplier: 1,
      displayResolution: "dp3",
      encoderSensitivityMode: "sense1",
    })),
  };
}

// Transmitters learned in the given slots, all reporting millimetres.
export function kestoV3Settings(learned: number[] = [0, 3]): KestoV3Settings {
  return {
    outputMode: "positionUnits",
    delimiterChar: 9,
    echoMode: "enabled",
    recordMarkerMode: "disabled",
    terminatorChar: "crLf",
    rfChannelSelection: 1,
    transmitters: Array.from({ length: 8 }, (_, slot) =>
      learned.includes(slot) ? { unitsReported: "mm", scaleDirection: "default", longScaleUsage: "disabled" } : null,
    ),
  };
}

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
