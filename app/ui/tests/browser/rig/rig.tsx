// The page exactly as it starts (src/main.tsx), plus handles on window.__rig so that browser
// tests can drive the page's own store and bindings before views exist for them.
import "@/main";
import { commandBindings, eventBindings } from "@/bindings";
import * as ipc from "@/lib/ipc";
import { useDeviceStore } from "@/store/deviceStore";

const rig = { store: useDeviceStore, commands: commandBindings, events: eventBindings, ipc };

declare global {
  interface Window {
    __rig: typeof rig;
  }
}

window.__rig = rig;
