import { createElement, Fragment } from "react";
import { create } from "zustand";
import { commandBindings, type DevicePort, type DeviceSettings } from "@/bindings";
import { deviceModels, type ConnectedDeviceView } from "@/deviceModels";
import { freshFlags } from "@/model/reducers";
import { notify } from "@/lib/notify";

// The model module's views and flag types are the store's: the panels and views name them here.
export type * from "@/deviceModels";

// Further attempts after a failed connect; they follow at once, with no pause.
export const CONNECT_RETRIES = 5;
// Wait between the disconnect and the new connect of a reconnect (the device resets meanwhile).
export const RECONNECT_DELAY_MS = 1000;
// Pause after a port scan has ended before the next one starts.
export const PORT_POLL_INTERVAL_MS = 1000;
// How often the poll loop looks again while no scan is requested.
export const PORT_POLL_IDLE_INTERVAL_MS = 3000;

export type DeviceType = DevicePort["type"];

export type PendingDefaults<T extends DeviceType> = Omit<
  Extract<ConnectedDeviceView, { type: T }>,
  "comPort" | "baudRate" | "fwVersion" | "settings"
>;

// Own keys only: a type text such as "constructor" must not find the object's prototype.
function isDeviceType(type: string): type is DeviceType {
  return Object.hasOwn(deviceModels, type);
}

// The all-false pending flags (and axis flags) of a newly shown device; fresh objects every call.
export function pendingDefaults<T extends DeviceType>(type: T): PendingDefaults<T> {
  if (!isDeviceType(type)) {
    throw new Error(`Unsupported device type: ${String(type)}`);
  }
  return { type, ...freshFlags(deviceModels[type]) } as PendingDefaults<T>;
}

// A model the page does not know is named by its type text.
export function deviceModelLabel(device: { type: string }): string {
  return isDeviceType(device.type) ? deviceModels[device.type].label : device.type;
}

export function deviceLongLabel(device: DevicePort | ConnectedDeviceView): string {
  return `${deviceModelLabel(device)} @${device.comPort}:${device.baudRate} (fw: ${device.fwVersion})`;
}

// The port's keys, then the system's settings answer, then fresh flags: later keys win, so a
// previous view passed as the port loses its old settings and flags.
function newView(port: DevicePort | ConnectedDeviceView, settings: DeviceSettings): ConnectedDeviceView {
  return { ...port, ...settings, ...pendingDefaults(port.type) } as ConnectedDeviceView;
}

// Commands reject with their error text; anything else is shown as text all the same.
function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export interface DeviceStoreState {
  availablePorts: DevicePort[];
  connectedDevice: ConnectedDeviceView | null;
  connectingTo: DevicePort | ConnectedDeviceView | null;
  _pollingRequested: boolean;
  connect: (port: DevicePort | ConnectedDeviceView, retries?: number | null) => Promise<void>;
  disconnect: (reconnect?: boolean) => Promise<void>;
  requestPollingStart: () => void;
  requestPollingStop: () => void;
}

export const useDeviceStore = create<DeviceStoreState>()((set, get) => ({
  availablePorts: [],
  connectedDevice: null,
  connectingTo: null,
  _pollingRequested: false,

  connect: async (port, retries) => {
    const retriesLeft = retries ?? CONNECT_RETRIES;
    set({ connectingTo: port, _pollingRequested: false });
    let settings: DeviceSettings;
    try {
      settings = await commandBindings.connectDevice(port);
    } catch (error) {
      if (retriesLeft > 0) {
        // Only the last failure is shown; the store stays in "connecting" between attempts.
        await get().connect(port, retriesLeft - 1);
        return;
      }
      set({ connectingTo: null, connectedDevice: null, _pollingRequested: true });
      notify("Connection Error", errorText(error));
      return;
    }
    set({ connectedDevice: newView(port, settings), connectingTo: null, availablePorts: [] });
  },

  disconnect: async (reconnect = false) => {
    const previous = get().connectedDevice;
    if (previous === null) return;
    try {
      await commandBindings.disconnectDevice();
    } catch (error) {
      // The page lets go of the device all the same, before a reconnect (if asked) begins.
      notify("Error while disconnecting", errorText(error));
      set({ connectingTo: null, connectedDevice: null });
    }
    if (!reconnect) {
      set({ connectingTo: null, connectedDevice: null });
      return;
    }
    notify("Reconnecting...", `Attempting to reconnect to the device ${deviceLongLabel(previous)}...`);
    set({ connectingTo: previous, connectedDevice: null, _pollingRequested: false });
    setTimeout(() => void get().connect(previous), RECONNECT_DELAY_MS);
  },

  requestPollingStart: () => {
    if (get().connectingTo === null) set({ _pollingRequested: true });
  },

  requestPollingStop: () => set({ _pollingRequested: false }),
}));

function schedulePortPoll(delayMs: number): void {
  setTimeout(() => void pollAvailablePorts(), delayMs);
}

// One run of the port poll loop; each run schedules the next, so at most one scan is outstanding.
export async function pollAvailablePorts(): Promise<void> {
  if (!useDeviceStore.getState()._pollingRequested) {
    schedulePortPoll(PORT_POLL_IDLE_INTERVAL_MS);
    return;
  }
  try {
    const ports = await commandBindings.getAvailablePorts();
    useDeviceStore.setState({ availablePorts: ports });
  } catch (error) {
    const text = errorText(error);
    console.error(`Error occurred getting available ports: ${text}`);
    notify(
      "Device Ports Error",
      createElement(Fragment, null, "Failed to retrieve available device ports:", createElement("br"), text),
    );
  }
  schedulePortPoll(PORT_POLL_INTERVAL_MS);
}

export function startPortPolling(): void {
  schedulePortPoll(PORT_POLL_INTERVAL_MS);
}

// Shows again the device that the system still holds after a reload, without reconnecting.
export async function restoreConnection(): Promise<void> {
  // Both requests go out before either answer is awaited.
  const portAnswer = commandBindings.getConnectedPort();
  const settingsAnswer = commandBindings.getCurrentSettings();
  let port: DevicePort | null;
  let settings: DeviceSettings | null;
  try {
    [port, settings] = await Promise.all([portAnswer, settingsAnswer]);
  } catch {
    // Nothing to restore: the page starts at the selection.
    return;
  }
  if (port === null || settings === null || port.type !== settings.type) return;
  useDeviceStore.setState({ connectedDevice: newView(port, settings) });
}
