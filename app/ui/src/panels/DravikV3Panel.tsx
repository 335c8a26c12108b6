import { TriangleAlertIcon, UnplugIcon } from "lucide-react";
import type { DravikV3Settings } from "@/bindings";
import type { DravikV3AxisFlags } from "@/store/deviceStore";
import { defaultPreset, softwarePreset, softwareSteps, type CommandStep, type Preset } from "./shared/presets";
import type { ChoiceTable } from "@/lib/choices";
import { deviceSchema } from "@/deviceSchema";
import {
  DISPLAY_RESOLUTIONS,
  ENABLED_DISABLED,
  OUTPUT_MODES,
  SCALE_DIRECTIONS,
  SERIAL_DELIMITERS,
  TERMINATORS,
} from "@/lib/choiceTables";
import { deviceSettingRows, targetSettingRows } from "./shared/rows";
import type { TabSpec } from "./shared/TabStrip";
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

type AxisSettings = DravikV3Settings["perAxisSettings"][number];

// Two units only: the Dravik V3 has no "DRO Defined".
const DRAVIK_V3_UNITS_CHOICES: ChoiceTable<AxisSettings["unitsReported"]> = {
  mm: "Millimeters",
  inches: "Inches",
};
const DRAVIK_V3_ENCODER_SENSITIVITY_CHOICES: ChoiceTable<AxisSettings["encoderSensitivityMode"]> = {
  sense0: "Sensitivity 0",
  sense1: "Sensitivity 1",
  sense2: "Sensitivity 2",
  sense3: "Sensitivity 3",
};

const deviceRow = deviceSettingRows(deviceSchema.dravikV3.device.commands);
const DEVICE_ROWS = [
  deviceRow("serialEcho", "Serial Echo", ENABLED_DISABLED),
  deviceRow("serialOutputMode", "Output Mode", OUTPUT_MODES),
  deviceRow("serialDelimiterChar", "Delimiter", SERIAL_DELIMITERS),
  deviceRow("serialRecordMarker", "Record Marker", ENABLED_DISABLED),
  deviceRow("serialTerminatorChar", "Terminator", TERMINATORS),
];

const axisRow = targetSettingRows(deviceSchema.dravikV3.entry.commands);
const GATED = true;
// In grid order; the linear multiplier field stands between the long-scale mode and the resolution.
const AXIS_ROWS_BEFORE_MULTIPLIER = [
  axisRow("unitsReported", "Units", DRAVIK_V3_UNITS_CHOICES),
  axisRow("scaleDirection", "Scale Direction", SCALE_DIRECTIONS, GATED),
  axisRow("longScaleMode", "Long Scale Mode (Absolute)", ENABLED_DISABLED, GATED),
];
const AXIS_ROWS_AFTER_MULTIPLIER = [
  axisRow("displayResolution", "Display Resolution", DISPLAY_RESOLUTIONS),
  axisRow("encoderSensitivityMode", "Encoder Sensitivity", DRAVIK_V3_ENCODER_SENSITIVITY_CHOICES),
];

const TAB_ICON = "size-3.5 text-yellow-600";

function axisTab(axis: number, status: DravikV3AxisFlags): TabSpec {
  const icons = [];
  if (!status.reported) icons.push(<TriangleAlertIcon key="reported" className={TAB_ICON} />);
  if (!status.connected) icons.push(<UnplugIcon key="connected" className={TAB_ICON} />);
  return { key: axis, label: `Axis ${axis + 1}`, icons };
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
  multiplierToAll: "inTurn",
};

export function DravikV3Panel() {
  return <AxisPanel model={MODEL} />;
}
