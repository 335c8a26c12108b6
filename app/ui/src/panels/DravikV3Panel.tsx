import { TriangleAlertIcon, UnplugIcon } from "lucide-react";
import type { DravikV3AxisFlags } from "@/store/deviceStore";
import { defaultPreset, softwarePreset, softwareSteps, type CommandStep, type Preset } from "./shared/presets";
import { deviceSchema } from "@/deviceSchema";
import {
  DRAVIK_V3_DELIMITER_CHOICES,
  DRAVIK_V3_DISPLAY_RESOLUTION_CHOICES,
  DRAVIK_V3_ENCODER_SENSITIVITY_CHOICES,
  DRAVIK_V3_LONG_SCALE_MODE_CHOICES,
  DRAVIK_V3_OUTPUT_MODE_CHOICES,
  DRAVIK_V3_RECORD_MARKER_CHOICES,
  DRAVIK_V3_SCALE_DIRECTION_CHOICES,
  DRAVIK_V3_SERIAL_ECHO_CHOICES,
  DRAVIK_V3_TERMINATOR_CHOICES,
  DRAVIK_V3_UNITS_CHOICES,
} from "./dravikV3Choices";
import { pendingUpdate } from "./shared/pending";
import { deviceSettingRows, targetSettingRows } from "./shared/rows";
import type { TabKey, TabSpec } from "./shared/TabStrip";
import { indices } from "./shared/targets";
import { AxisPanel, type AxisPanelModel } from "./shared/AxisPanelBody";

// The steps of this model's "Tarvexon Software" preset, in order.
const DRAVIK_V3_SOFTWARE_STEPS: readonly CommandStep[] = softwareSteps(
  [
    { command: "dravikV3SetSerialEcho", args: ["enabled"] },
    { command: "dravikV3SetSerialOutputMode", args: ["positionUnitsTx"] },
    { command: "dravikV3SetSerialDelimiterChar", args: ["tab"] },
    { command: "dravikV3SetSerialRecordMarker", args: ["disabled"] },
    { command: "dravikV3SetSerialTerminatorChar", args: ["crLf"] },
  ],
  (axis) => [
    { command: "dravikV3SetUnitsReported", args: [axis, "mm"] },
    { command: "dravikV3SetScaleDirection", args: [axis, "default"] },
    { command: "dravikV3SetLongScaleMode", args: [axis, "disabled"] },
    { command: "dravikV3SetLinearMultiplier", args: [axis, 1] },
    { command: "dravikV3SetDisplayResolution", args: [axis, "dp3"] },
    { command: "dravikV3SetEncoderSensitivityMode", args: [axis, "sense0"] },
  ],
);

export const DRAVIK_V3_PRESETS: readonly Preset[] = [
  defaultPreset({ command: "dravikV3DeviceDefault", args: [] }),
  softwarePreset(DRAVIK_V3_SOFTWARE_STEPS),
];

const deviceRow = deviceSettingRows(deviceSchema.dravikV3.device.commands);
const DEVICE_ROWS = [
  deviceRow("serialEcho", "Serial Echo", DRAVIK_V3_SERIAL_ECHO_CHOICES),
  deviceRow("serialOutputMode", "Output Mode", DRAVIK_V3_OUTPUT_MODE_CHOICES),
  deviceRow("serialDelimiterChar", "Delimiter", DRAVIK_V3_DELIMITER_CHOICES),
  deviceRow("serialRecordMarker", "Record Marker", DRAVIK_V3_RECORD_MARKER_CHOICES),
  deviceRow("serialTerminatorChar", "Terminator", DRAVIK_V3_TERMINATOR_CHOICES),
];

const axisRow = targetSettingRows(deviceSchema.dravikV3.entry.commands);
const GATED = true;
// In grid order; the linear multiplier field stands between the long-scale mode and the resolution.
const AXIS_ROWS_BEFORE_MULTIPLIER = [
  axisRow("unitsReported", "Units", DRAVIK_V3_UNITS_CHOICES),
  axisRow("scaleDirection", "Scale Direction", DRAVIK_V3_SCALE_DIRECTION_CHOICES, GATED),
  axisRow("longScaleMode", "Long Scale Mode (Absolute)", DRAVIK_V3_LONG_SCALE_MODE_CHOICES, GATED),
];
const AXIS_ROWS_AFTER_MULTIPLIER = [
  axisRow("displayResolution", "Display Resolution", DRAVIK_V3_DISPLAY_RESOLUTION_CHOICES),
  axisRow("encoderSensitivityMode", "Encoder Sensitivity", DRAVIK_V3_ENCODER_SENSITIVITY_CHOICES),
];

const TAB_ICON = "size-3.5 text-yellow-600";

function axisTab(axis: number, status: DravikV3AxisFlags): TabSpec {
  const icons = [];
  if (!status.reported) icons.push(<TriangleAlertIcon key="reported" className={TAB_ICON} />);
  if (!status.connected) icons.push(<UnplugIcon key="connected" className={TAB_ICON} />);
  return { key: axis, label: `Axis ${axis + 1}`, icons };
}

// Every flag this panel raises goes through it; it changes nothing while another model is shown.
export const updateDravikV3Pending = pendingUpdate("dravikV3");

const DRAVIK_V3_AXES = indices(deviceSchema.dravikV3.entries);

// Sends a value to the selected axis, or on "All Axes" to one axis after another, each once the
// previous one has answered; the first failure is logged and ends the run, so the later axes get
// nothing.
export async function applyToSelectedAxes<V>(
  tab: TabKey,
  value: V,
  binding: (axis: number, value: V) => Promise<unknown>,
): Promise<void> {
  for (const axis of tab === "all" ? DRAVIK_V3_AXES : [tab]) {
    try {
      await binding(axis, value);
    } catch (error) {
      console.error("Failed to update settings:", error);
      return;
    }
  }
}

const MODEL: AxisPanelModel<"dravikV3"> = {
  type: "dravikV3",
  presets: DRAVIK_V3_PRESETS,
  deviceRows: DEVICE_ROWS,
  rowsBeforeMultiplier: AXIS_ROWS_BEFORE_MULTIPLIER,
  rowsAfterMultiplier: AXIS_ROWS_AFTER_MULTIPLIER,
  axisTab,
  allTabClassName: "px-4",
  tabStripClassName: "gap-4",
  multiplierLabelClassName: "w-52",
  updatePending: updateDravikV3Pending,
  applyToSelectedAxes,
};

export function DravikV3Panel() {
  return <AxisPanel model={MODEL} />;
}
