import type {
  KestoV4DisplayResolution,
  KestoV4KeyboardDelimiter,
  KestoV4KeyboardOutputMode,
  KestoV4LongScaleUsage,
  KestoV4OutputPorts,
  KestoV4ScaleDirectionMode,
  KestoV4SerialDelimiterMode,
  KestoV4SerialEchoMode,
  KestoV4SerialOutputMode,
  KestoV4SerialRecordMarkerMode,
  KestoV4SerialTerminatorMode,
  KestoV4UnitsReported,
} from "@/bindings";
import type { ChoiceTable } from "@/lib/choices";

// The Kesto V4 panel's choice tables, one per setting, each typed by the enumeration it labels.

export const KESTO_V4_SERIAL_ECHO_CHOICES: ChoiceTable<KestoV4SerialEchoMode> = {
  enabled: "Enabled",
  disabled: "Disabled",
};

export const KESTO_V4_SERIAL_OUTPUT_MODE_CHOICES: ChoiceTable<KestoV4SerialOutputMode> = {
  position: "Position",
  positionUnits: "Position + Units",
  positionTx: "Position + Tx ID",
  positionUnitsTx: "Position + Units + Tx ID",
};

export const KESTO_V4_KEYBOARD_OUTPUT_MODE_CHOICES: ChoiceTable<KestoV4KeyboardOutputMode> = {
  position: "Position",
  positionUnits: "Position + Units",
  positionTx: "Position + Tx ID",
  positionUnitsTx: "Position + Units + Tx ID",
};

export const KESTO_V4_SERIAL_DELIMITER_CHOICES: ChoiceTable<KestoV4SerialDelimiterMode> = {
  tab: "Tab",
  space: "Space",
  comma: "Comma",
};

export const KESTO_V4_SERIAL_RECORD_MARKER_CHOICES: ChoiceTable<KestoV4SerialRecordMarkerMode> = {
  enabled: "Enabled",
  disabled: "Disabled",
};

export const KESTO_V4_SERIAL_TERMINATOR_CHOICES: ChoiceTable<KestoV4SerialTerminatorMode> = {
  crLf: "CR+LF",
  cr: "CR",
  lfCr: "LF+CR",
  crCr: "CR+CR",
  semicolon: "Semicolon (;)",
  asterisk: "Asterisk (*)",
};

export const KESTO_V4_UNITS_CHOICES: ChoiceTable<KestoV4UnitsReported> = {
  mm: "Millimeters",
  inches: "Inches",
  droDefined: "DRO Defined",
};

export const KESTO_V4_SCALE_DIRECTION_CHOICES: ChoiceTable<KestoV4ScaleDirectionMode> = {
  default: "Default",
  reversed: "Reversed",
};

export const KESTO_V4_LONG_SCALE_MODE_CHOICES: ChoiceTable<KestoV4LongScaleUsage> = {
  enabled: "Enabled",
  disabled: "Disabled",
};

export const KESTO_V4_OUTPUT_PORTS_CHOICES: ChoiceTable<KestoV4OutputPorts> = {
  serialAndKeyboard: "Serial + Keyboard",
  serialOnly: "Serial Only",
  keyboardOnly: "Keyboard Only",
};

export const KESTO_V4_DISPLAY_RESOLUTION_CHOICES: ChoiceTable<KestoV4DisplayResolution> = {
  dp0: "0 decimals",
  dp1: "1 decimal",
  dp2: "2 decimals",
  dp3: "3 decimals",
  dp4: "4 decimals",
};

export const KESTO_V4_KEYBOARD_DELIMITER_CHOICES: ChoiceTable<KestoV4KeyboardDelimiter> = {
  none: "None",
  tab: "Tab",
  space: "Space",
  comma: "Comma",
  arrowRight: "Arrow Right",
  arrowLeft: "Arrow Left",
  arrowUp: "Arrow Up",
  arrowDown: "Arrow Down",
  enter: "Enter",
};
