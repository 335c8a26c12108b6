import type { ComponentType } from "react";
import { useShallow } from "zustand/react/shallow";
import { DravikV3Panel } from "@/panels/DravikV3Panel";
import { KestoV3Panel } from "@/panels/KestoV3Panel";
import { KestoV4Panel } from "@/panels/KestoV4Panel";
import { useDeviceStore } from "@/store/deviceStore";
import { ConnectionHeader } from "./ConnectionHeader";
import { DeviceSelectionCard } from "./DeviceSelectionCard";

// The settings panel below the connection header, by model.
const MODEL_PANELS: Record<string, ComponentType> = {
  dravikV3: DravikV3Panel,
  kestoV3: KestoV3Panel,
  kestoV4: KestoV4Panel,
};

// The page layout: the selection card alone while no device is connected, otherwise the
// connection header above the connected model's panel.
export function MainView() {
  // Kept while the new view holds the same values, so the layout redraws only on a real change.
  const connectedDevice = useDeviceStore(useShallow((state) => state.connectedDevice));
  const Panel = connectedDevice === null ? undefined : MODEL_PANELS[connectedDevice.type];

  return (
    <div className="min-h-screen bg-gray-50 p-6">
      <div className="mx-auto flex h-full max-w-6xl flex-col gap-6">
        {connectedDevice === null ? (
          <DeviceSelectionCard />
        ) : (
          <>
            <ConnectionHeader />
            {Panel && <Panel />}
          </>
        )}
      </div>
    </div>
  );
}
