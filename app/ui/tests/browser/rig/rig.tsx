// The page exactly as it starts (src/main.tsx), plus handles on window.__rig so that browser
// tests can drive the page's own modules before views exist for them.
import "@/main";
import * as ipc from "@/lib/ipc";

const rig = { ipc };

declare global {
  interface Window {
    __rig: typeof rig;
  }
}

window.__rig = rig;
