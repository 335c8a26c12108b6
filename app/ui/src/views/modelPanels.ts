import type { ComponentType } from "react";
import { DravikV3Panel } from "@/panels/DravikV3Panel";
import { KestoV3Panel } from "@/panels/KestoV3Panel";
import { KestoV4Panel } from "@/panels/KestoV4Panel";
import type { ConnectedDeviceView } from "@/store/deviceStore";

// The settings panel shown below the connection header, by model.
export const MODEL_PANELS: Partial<Record<ConnectedDeviceView["type"], ComponentType>> = {
  dravikV3: DravikV3Panel,
  kestoV3: KestoV3Panel,
  kestoV4: KestoV4Panel,
};
