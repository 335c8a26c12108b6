import { TriangleAlertIcon, UnplugIcon } from "lucide-react";
import { commandBindings, type DravikV3Settings } from "@/bindings";
import type { DravikV3AxisFlags } from "@/store/deviceStore";
import { DRAVIK_V3_PRESETS } from "./shared/presets";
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
import { raised, raisedIn, updatePendingOf, type PendingOf } from "./shared/pending";
import { deviceSettingRows, targetSettingRows } from "./shared/rows";
import type { TabSpec } from "./shared/TabStrip";
import { AxisPanel, type AxisPanelModel } from "./shared/AxisPanelBody";

type Settings = DravikV3Settings;
type AxisSettings = Settings["perAxisSettings"][number];
type AxisFlags = PendingOf<"dravikV3">["perAxisSettings"][number];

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

const deviceRow = deviceSettingRows<Settings>();
const DEVICE_ROWS = [
  deviceRow("serialEcho", "Serial Echo", ENABLED_DISABLED, commandBindings.dravikV3SetSerialEcho),
  deviceRow("serialOutputMode", "Output Mode", OUTPUT_MODES, commandBindings.dravikV3SetSerialOutputMode),
  deviceRow("serialDelimiterChar", "Delimiter", SERIAL_DELIMITERS, commandBindings.dravikV3SetSerialDelimiterChar),
  deviceRow("serialRecordMarker", "Record Marker", ENABLED_DISABLED, commandBindings.dravikV3SetSerialRecordMarker),
  deviceRow("serialTerminatorChar", "Terminator", TERMINATORS, commandBindings.dravikV3SetSerialTerminatorChar),
];

const axisRow = targetSettingRows<AxisSettings>();
const GATED = true;
// In grid order; the linear multiplier field stands between the long-scale mode and the resolution.
const AXIS_ROWS_BEFORE_MULTIPLIER = [
  axisRow("unitsReported", "Units", DRAVIK_V3_UNITS_CHOICES, commandBindings.dravikV3SetUnitsReported),
  axisRow("scaleDirection", "Scale Direction", SCALE_DIRECTIONS, commandBindings.dravikV3SetScaleDirection, GATED),
  axisRow(
    "longScaleMode",
    "Long Scale Mode (Absolute)",
    ENABLED_DISABLED,
    commandBindings.dravikV3SetLongScaleMode,
    GATED,
  ),
];
const AXIS_ROWS_AFTER_MULTIPLIER = [
  axisRow("displayResolution", "Display Resolution", DISPLAY_RESOLUTIONS, commandBindings.dravikV3SetDisplayResolution),
  axisRow(
    "encoderSensitivityMode",
    "Encoder Sensitivity",
    DRAVIK_V3_ENCODER_SENSITIVITY_CHOICES,
    commandBindings.dravikV3SetEncoderSensitivityMode,
  ),
];

const TAB_ICON = "size-3.5 text-yellow-600";

function axisTab(axis: number, status: DravikV3AxisFlags): TabSpec {
  const icons = [];
  if (!status.reported) icons.push(<TriangleAlertIcon key="reported" className={TAB_ICON} />);
  if (!status.connected) icons.push(<UnplugIcon key="connected" className={TAB_ICON} />);
  return { key: axis, label: `Axis ${axis + 1}`, icons };
}

const MODEL: AxisPanelModel<DravikV3AxisFlags> = {
  presets: DRAVIK_V3_PRESETS,
  deviceRows: DEVICE_ROWS,
  axisCount: deviceSchema.dravikV3.entries,
  rowsBeforeMultiplier: AXIS_ROWS_BEFORE_MULTIPLIER,
  rowsAfterMultiplier: AXIS_ROWS_AFTER_MULTIPLIER,
  axisTab,
  allTabClassName: "px-4",
  tabStripClassName: "gap-4",
  multiplierLabelClassName: "w-52",
  raiseDevice: (key) => updatePendingOf("dravikV3", raised(key as keyof PendingOf<"dravikV3">)),
  raiseAxis: (axis, key) => updatePendingOf("dravikV3", raisedIn("perAxisSettings", axis, key as keyof AxisFlags)),
  setMultiplier: commandBindings.dravikV3SetLinearMultiplier,
  multiplierToAll: "inTurn",
};

export function DravikV3Panel() {
  return <AxisPanel type="dravikV3" model={MODEL} />;
}
