import type { DeviceMessage, DeviceMessageReceived, EventRecord } from "@/bindings";
import { viewReducers } from "@/deviceModels";
import { useDeviceStore, type ConnectedDeviceView } from "./deviceStore";

// The model reducers (`reduceKestoV4Message` and the others, each with its per-axis or
// per-transmitter part) are named in the model module (deviceModels.ts), over the generic
// reducers of model/reducers.ts.

type ViewReducer = (view: ConnectedDeviceView, message: DeviceMessage) => Partial<ConnectedDeviceView>;

// The view with the model reducer's results; the same view when the message changed nothing or
// belongs to another model.
function reduceView(view: ConnectedDeviceView, message: DeviceMessage): ConnectedDeviceView {
  if (view.type !== message.deviceType) return view;
  // The view and the message are of the same model, so the model's reducer takes both.
  const next = (viewReducers[view.type] as ViewReducer)(view, message);
  const same = (Object.keys(next) as (keyof typeof next)[]).every((key) => next[key] === view[key]);
  return same ? view : ({ ...view, ...next } as ConnectedDeviceView);
}

// The page's one listener of the device's messages; it keeps no state of its own.
export function onDeviceMessage(event: EventRecord<DeviceMessageReceived>): void {
  const { message } = event.payload;
  console.debug("Received message from device:", message);
  const view = useDeviceStore.getState().connectedDevice;
  if (view === null) return;
  if (message.type === "unrecognized") {
    console.warn("Received unrecognized message from device:", message.message);
    return;
  }
  const next = reduceView(view, message);
  if (next !== view) useDeviceStore.setState({ connectedDevice: next });
}
