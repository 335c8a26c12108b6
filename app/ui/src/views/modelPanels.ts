import { lazy, type ComponentType } from "react";
import { deviceModels } from "@/deviceModels";

type Model = keyof typeof deviceModels;
type PanelModule = Record<string, ComponentType>;

// Every panel file, each a chunk of its own that is fetched the first time it is needed: the
// selection card paints without any panel code.
const PANEL_FILES = import.meta.glob<PanelModule>("../panels/*Panel.tsx");

// The loader of a model's panel, named in the model module (panels/<panel>.tsx exports <panel>).
// The same loader serves the prefetch and the lazy component, so a prefetched panel is shown at once.
function panelLoader(model: Model): () => Promise<{ default: ComponentType }> {
  const name = deviceModels[model].panel;
  const load = PANEL_FILES[`../panels/${name}.tsx`];
  if (load === undefined) throw new Error(`No panel file for ${model}: panels/${name}.tsx`);
  return () =>
    load().then((module) => {
      const panel = module[name];
      if (panel === undefined) throw new Error(`panels/${name}.tsx exports no ${name}`);
      return { default: panel };
    });
}

const MODELS = Object.keys(deviceModels) as Model[];
const PANEL_LOADERS = Object.fromEntries(MODELS.map((model) => [model, panelLoader(model)])) as Record<
  Model,
  () => Promise<{ default: ComponentType }>
>;

// The settings panel shown below the connection header, by model.
export const MODEL_PANELS: Partial<Record<Model, ComponentType>> = Object.fromEntries(
  MODELS.map((model) => [model, lazy(PANEL_LOADERS[model])]),
);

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
