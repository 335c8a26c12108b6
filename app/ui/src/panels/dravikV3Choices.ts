import type {
  DravikV3DisplayResolution,
  DravikV3EncoderSensitivityMode,
  DravikV3LongScaleUsage,
  DravikV3ScaleDirectionMode,
  DravikV3SerialDelimiterMode,
  DravikV3SerialEchoMode,
  DravikV3SerialOutputMode,
  DravikV3SerialRecordMarkerMode,
  DravikV3SerialTerminatorMode,
  DravikV3UnitsReported,
} from "@/bindings";
import type { ChoiceTable } from "@/lib/choices";

// The Dravik V3 panel's choice tables, one per setting, each typed by the enumeration it labels.

export const DRAVIK_V3_SERIAL_ECHO_CHOICES: ChoiceTable<DravikV3SerialEchoMode> = {
  enabled: "Enabled",
  disabled: "Disabled",
};

export const DRAVIK_V3_OUTPUT_MODE_CHOICES: ChoiceTable<DravikV3SerialOutputMode> = {
  position: "Position",
  positionUnits: "Position + Units",
  positionTx: "Position + Tx ID",
  positionUnitsTx: "Position + Units + Tx ID",
};

export const DRAVIK_V3_DELIMITER_CHOICES: ChoiceTable<DravikV3SerialDelimiterMode> = {
  tab: "Tab",
  space: "Space",
  comma: "Comma",
};

export const DRAVIK_V3_RECORD_MARKER_CHOICES: ChoiceTable<DravikV3SerialRecordMarkerMode> = {
  enabled: "Enabled",
  disabled: "Disabled",
};

export const DRAVIK_V3_TERMINATOR_CHOICES: ChoiceTable<DravikV3SerialTerminatorMode> = {
  crLf: "CR+LF",
  cr: "CR",
  lfCr: "LF+CR",
  crCr: "CR+CR",
  semicolon: "Semicolon (;)",
  asterisk: "Asterisk (*)",
};

// Two units only: the Dravik V3 has no "DRO Defined".
export const DRAVIK_V3_UNITS_CHOICES: ChoiceTable<DravikV3UnitsReported> = {
  mm: "Millimeters",
  inches: "Inches",
};

export const DRAVIK_V3_SCALE_DIRECTION_CHOICES: ChoiceTable<DravikV3ScaleDirectionMode> = {
  default: "Default",
  reversed: "Reversed",
};

export const DRAVIK_V3_LONG_SCALE_MODE_CHOICES: ChoiceTable<DravikV3LongScaleUsage> = {
  enabled: "Enabled",
  disabled: "Disabled",
};

export const DRAVIK_V3_DISPLAY_RESOLUTION_CHOICES: ChoiceTable<DravikV3DisplayResolution> = {
  dp0: "0 decimals",
  dp1: "1 decimal",
  dp2: "2 decimals",
  dp3: "3 decimals",
  dp4: "4 decimals",
};

export const DRAVIK_V3_ENCODER_SENSITIVITY_CHOICES: ChoiceTable<DravikV3EncoderSensitivityMode> = {
  sense0: "Sensitivity 0",
  sense1: "Sensitivity 1",
  sense2: "Sensitivity 2",
  sense3: "Sensitivity 3",
};
