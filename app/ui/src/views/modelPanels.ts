import type { ComponentType } from "react";
import type { ConnectedDeviceView } from "@/store/deviceStore";

// The settings panel shown below the connection header, by model.
export const MODEL_PANELS: Partial<Record<ConnectedDeviceView["type"], ComponentType>> = {};
