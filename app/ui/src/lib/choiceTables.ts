// Label tables that several models share; a panel's row builders check each table against the
// enumeration of the setting it labels.

export const ENABLED_DISABLED = { enabled: "Enabled", disabled: "Disabled" } as const;

export const OUTPUT_MODES = {
  position: "Position",
  positionUnits: "Position + Units",
  positionTx: "Position + Tx ID",
  positionUnitsTx: "Position + Units + Tx ID",
} as const;

export const SERIAL_DELIMITERS = { tab: "Tab", space: "Space", comma: "Comma" } as const;

export const TERMINATORS = {
  crLf: "CR+LF",
  cr: "CR",
  lfCr: "LF+CR",
  crCr: "CR+CR",
  semicolon: "Semicolon (;)",
  asterisk: "Asterisk (*)",
} as const;

export const UNITS = { mm: "Millimeters", inches: "Inches", droDefined: "DRO Defined" } as const;

export const SCALE_DIRECTIONS = { default: "Default", reversed: "Reversed" } as const;

export const DISPLAY_RESOLUTIONS = {
  dp0: "0 decimals",
  dp1: "1 decimal",
  dp2: "2 decimals",
  dp3: "3 decimals",
  dp4: "4 decimals",
} as const;
