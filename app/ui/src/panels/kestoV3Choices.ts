import type {
  KestoV3EchoMode,
  KestoV3LongScaleUsageMode,
  KestoV3OutputMode,
  KestoV3RecordMarkerMode,
  KestoV3ScaleDirectionMode,
  KestoV3TerminatorChar,
  KestoV3UnitsReported,
} from "@/bindings";
import type { ChoiceTable } from "@/lib/choices";

// The Kesto V3 panel's choice tables, one per setting, each typed by the enumeration it labels.

export const KESTO_V3_ECHO_CHOICES: ChoiceTable<KestoV3EchoMode> = {
  enabled: "Enabled",
  disabled: "Disabled",
};

export const KESTO_V3_OUTPUT_MODE_CHOICES: ChoiceTable<KestoV3OutputMode> = {
  position: "Position",
  positionUnits: "Position + Units",
  positionTx: "Position + Tx ID",
  positionUnitsTx: "Position + Units + Tx ID",
  positionUnitsTxSignal: "Position + Units + Tx + Signal",
};

export const KESTO_V3_RECORD_MARKER_CHOICES: ChoiceTable<KestoV3RecordMarkerMode> = {
  enabled: "Enabled",
  disabled: "Disabled",
};

// Without the symbols in brackets that the other two models show.
export const KESTO_V3_TERMINATOR_CHOICES: ChoiceTable<KestoV3TerminatorChar> = {
  crLf: "CR+LF",
  cr: "CR",
  lfCr: "LF+CR",
  crCr: "CR+CR",
  semicolon: "Semicolon",
  asterisk: "Asterisk",
};

export const KESTO_V3_UNITS_CHOICES: ChoiceTable<KestoV3UnitsReported> = {
  mm: "Millimeters",
  inches: "Inches",
  droDefined: "DRO Defined",
};

export const KESTO_V3_SCALE_DIRECTION_CHOICES: ChoiceTable<KestoV3ScaleDirectionMode> = {
  default: "Default",
  reversed: "Reversed",
};

export const KESTO_V3_LONG_SCALE_USAGE_CHOICES: ChoiceTable<KestoV3LongScaleUsageMode> = {
  enabled: "Enabled",
  disabled: "Disabled",
};
