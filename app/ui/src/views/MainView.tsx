import { Suspense, type ComponentType } from "react";
import { useShallow } from "zustand/react/shallow";
import { useDeviceStore } from "@/store/deviceStore";
import { ConnectionHeader } from "./ConnectionHeader";
import { DeviceSelectionCard } from "./DeviceSelectionCard";
import { MODEL_PANELS } from "./modelPanels";

// The page layout: the selection card alone while no device is connected, otherwise the
// connection header above the connected model's panel.
export function MainView() {
  // Kept while the new view holds the same values, so the layout redraws only on a real change.
  const connectedDevice = useDeviceStore(useShallow((state) => state.connectedDevice));
  // Own keys only: a type text such as "constructor" must not find a prototype member.
  const Panel: ComponentType | undefined =
    connectedDevice !== null && Object.hasOwn(MODEL_PANELS, connectedDevice.type)
      ? (MODEL_PANELS as Record<string, ComponentType>)[connectedDevice.type]
      : undefined;

  return (
    <div className="min-h-screen bg-gray-50 p-6">
      <div className="mx-auto flex h-full max-w-6xl flex-col gap-6">
        {connectedDevice === null ? (
          <DeviceSelectionCard />
        ) : (
          <>
            <ConnectionHeader />
            {/* Nothing in the panel's place while its chunk arrives (prefetched after the first
                paint, so normally already there). */}
            {Panel && (
              <Suspense fallback={null}>
                <Panel />
              </Suspense>
            )}
          </>
        )}
      </div>
    </div>
  );
}
