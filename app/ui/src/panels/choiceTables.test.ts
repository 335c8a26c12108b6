import { describe, expect, it } from "vitest";
import * as dravikV3 from "./dravikV3Choices";
import * as kestoV3 from "./kestoV3Choices";
import * as kestoV4 from "./kestoV4Choices";

const ENABLED_DISABLED = [
  ["enabled", "Enabled"],
  ["disabled", "Disabled"],
];
const SCALE_DIRECTIONS = [
  ["default", "Default"],
  ["reversed", "Reversed"],
];
const FOUR_OUTPUT_MODES = [
  ["position", "Position"],
  ["positionUnits", "Position + Units"],
  ["positionTx", "Position + Tx ID"],
  ["positionUnitsTx", "Position + Units + Tx ID"],
];
const SERIAL_DELIMITERS = [
  ["tab", "Tab"],
  ["space", "Space"],
  ["comma", "Comma"],
];
const TERMINATORS_WITH_SYMBOLS = [
  ["crLf", "CR+LF"],
  ["cr", "CR"],
  ["lfCr", "LF+CR"],
  ["crCr", "CR+CR"],
  ["semicolon", "Semicolon (;)"],
  ["asterisk", "Asterisk (*)"],
];
const THREE_UNITS = [
  ["mm", "Millimeters"],
  ["inches", "Inches"],
  ["droDefined", "DRO Defined"],
];
const DISPLAY_RESOLUTIONS = [
  ["dp0", "0 decimals"],
  ["dp1", "1 decimal"],
  ["dp2", "2 decimals"],
  ["dp3", "3 decimals"],
  ["dp4", "4 decimals"],
];

const EXPORTED: Record<string, object> = { ...dravikV3, ...kestoV3, ...kestoV4 };

// Each model's tables by name, with their entries (value, label) in the order the select lists them.
const TABLES: [string, string[][]][] = [
  ["DRAVIK_V3_SERIAL_ECHO_CHOICES", ENABLED_DISABLED],
  ["DRAVIK_V3_OUTPUT_MODE_CHOICES", FOUR_OUTPUT_MODES],
  ["DRAVIK_V3_DELIMITER_CHOICES", SERIAL_DELIMITERS],
  ["DRAVIK_V3_RECORD_MARKER_CHOICES", ENABLED_DISABLED],
  ["DRAVIK_V3_TERMINATOR_CHOICES", TERMINATORS_WITH_SYMBOLS],
  [
    "DRAVIK_V3_UNITS_CHOICES",
    [
      ["mm", "Millimeters"],
      ["inches", "Inches"],
    ],
  ],
  ["DRAVIK_V3_SCALE_DIRECTION_CHOICES", SCALE_DIRECTIONS],
  ["DRAVIK_V3_LONG_SCALE_MODE_CHOICES", ENABLED_DISABLED],
  ["DRAVIK_V3_DISPLAY_RESOLUTION_CHOICES", DISPLAY_RESOLUTIONS],
  [
    "DRAVIK_V3_ENCODER_SENSITIVITY_CHOICES",
    [
      ["sense0", "Sensitivity 0"],
      ["sense1", "Sensitivity 1"],
      ["sense2", "Sensitivity 2"],
      ["sense3", "Sensitivity 3"],
    ],
  ],
  ["KESTO_V3_ECHO_CHOICES", ENABLED_DISABLED],
  ["KESTO_V3_OUTPUT_MODE_CHOICES", [...FOUR_OUTPUT_MODES, ["positionUnitsTxSignal", "Position + Units + Tx + Signal"]]],
  ["KESTO_V3_RECORD_MARKER_CHOICES", ENABLED_DISABLED],
  [
    "KESTO_V3_TERMINATOR_CHOICES",
    [
      ["crLf", "CR+LF"],
      ["cr", "CR"],
      ["lfCr", "LF+CR"],
      ["crCr", "CR+CR"],
      ["semicolon", "Semicolon"],
      ["asterisk", "Asterisk"],
    ],
  ],
  ["KESTO_V3_UNITS_CHOICES", THREE_UNITS],
  ["KESTO_V3_SCALE_DIRECTION_CHOICES", SCALE_DIRECTIONS],
  ["KESTO_V3_LONG_SCALE_USAGE_CHOICES", ENABLED_DISABLED],
  ["KESTO_V4_SERIAL_ECHO_CHOICES", ENABLED_DISABLED],
  ["KESTO_V4_SERIAL_OUTPUT_MODE_CHOICES", FOUR_OUTPUT_MODES],
  ["KESTO_V4_KEYBOARD_OUTPUT_MODE_CHOICES", FOUR_OUTPUT_MODES],
  ["KESTO_V4_SERIAL_DELIMITER_CHOICES", SERIAL_DELIMITERS],
  ["KESTO_V4_SERIAL_RECORD_MARKER_CHOICES", ENABLED_DISABLED],
  ["KESTO_V4_SERIAL_TERMINATOR_CHOICES", TERMINATORS_WITH_SYMBOLS],
  ["KESTO_V4_UNITS_CHOICES", THREE_UNITS],
  ["KESTO_V4_SCALE_DIRECTION_CHOICES", SCALE_DIRECTIONS],
  ["KESTO_V4_LONG_SCALE_MODE_CHOICES", ENABLED_DISABLED],
  [
    "KESTO_V4_OUTPUT_PORTS_CHOICES",
    [
      ["serialAndKeyboard", "Serial + Keyboard"],
      ["serialOnly", "Serial Only"],
      ["keyboardOnly", "Keyboard Only"],
    ],
  ],
  ["KESTO_V4_DISPLAY_RESOLUTION_CHOICES", DISPLAY_RESOLUTIONS],
  [
    "KESTO_V4_KEYBOARD_DELIMITER_CHOICES",
    [
      ["none", "None"],
      ["tab", "Tab"],
      ["space", "Space"],
      ["comma", "Comma"],
      ["arrowRight", "Arrow Right"],
      ["arrowLeft", "Arrow Left"],
      ["arrowUp", "Arrow Up"],
      ["arrowDown", "Arrow Down"],
      ["enter", "Enter"],
    ],
  ],
];

describe("the panels' choice tables", () => {
  it.each(TABLES)("%s lists its values and labels in order", (name, entries) => {
    expect(Object.entries(EXPORTED[name] ?? {})).toEqual(entries);
  });
});
