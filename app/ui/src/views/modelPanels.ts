import { lazy, type ComponentType } from "react";
import type { ConnectedDeviceView } from "@/store/deviceStore";

type Model = ConnectedDeviceView["type"];

// Each model's panel is a chunk of its own, fetched the first time it is needed: the selection
// card paints without any panel code. The same loader serves the prefetch and the lazy
// component, so a prefetched panel is shown at once.
const PANEL_LOADERS: Record<Model, () => Promise<{ default: ComponentType }>> = {
  dravikV3: () => import("@/panels/DravikV3Panel").then((m) => ({ default: m.DravikV3Panel })),
  kestoV3: () => import("@/panels/KestoV3Panel").then((m) => ({ default: m.KestoV3Panel })),
  kestoV4: () => import("@/panels/KestoV4Panel").then((m) => ({ default: m.KestoV4Panel })),
};

// The settings panel shown below the connection header, by model.
export const MODEL_PANELS: Partial<Record<Model, ComponentType>> = {
  dravikV3: lazy(PANEL_LOADERS.dravikV3),
  kestoV3: lazy(PANEL_LOADERS.kestoV3),
  kestoV4: lazy(PANEL_LOADERS.kestoV4),
};

// Fetches every panel's chunk (the module cache keeps them), so that a connect shows its panel
// without waiting for the script; settles when all are in. Each one in leaves the performance
// mark "panel-prefetched:<model>" (the window's tests and bench read them). A failed fetch is left
// to the lazy component to report.
export async function prefetchPanels(): Promise<void> {
  await Promise.all(
    Object.entries(PANEL_LOADERS).map(([model, load]) =>
      load().then(
        () => void performance.mark(`panel-prefetched:${model}`),
        () => undefined,
      ),
    ),
  );
}
