// Device settings for the panel tests, spelled out as the system sends them. Plain data with no
// test-runner imports, so the browser tests use them too. Each call returns fresh objects.
import type { DravikV3Settings, KestoV3Settings, KestoV4Settings } from "@/bindings";

export function kestoV4Settings(): KestoV4Settings {
  return {
    serialEcho: "enabled",
    serialOutputMode: "positionUnitsTx",
    keyboardOutputMode: "position",
    serialDelimiterChar: "tab",
    serialRecordMarker: "disabled",
    serialTerminatorChar: "crLf",
    perAxisSettings: Array.from({ length: 8 }, () => ({
      unitsReported: "mm",
      scaleDirection: "default",
      longScaleMode: "disabled",
      outputPorts: "serialAndKeyboard",
      linearMultiplier: 1,
      displayResolution: "dp3",
      keyboardDelimiters: ["tab", "none", "enter"],
    })),
  };
}

export function dravikV3Settings(): DravikV3Settings {
  return {
    serialEcho: "disabled",
    serialOutputMode: "position",
    serialDelimiterChar: "comma",
    serialRecordMarker: "enabled",
    serialTerminatorChar: "cr",
    perAxisSettings: Array.from({ length: 3 }, () => ({
      unitsReported: "mm",
      scaleDirection: "default",
      longScaleMode: "disabled",
      linearMultiplier: 1,
      displayResolution: "dp3",
      encoderSensitivityMode: "sense1",
    })),
  };
}

// Transmitters learned in the given slots, all reporting millimetres.
export function kestoV3Settings(learned: number[] = [0, 3]): KestoV3Settings {
  return {
    outputMode: "positionUnits",
    delimiterChar: 9,
    echoMode: "enabled",
    recordMarkerMode: "disabled",
    terminatorChar: "crLf",
    rfChannelSelection: 1,
    transmitters: Array.from({ length: 8 }, (_, slot) =>
      learned.includes(slot) ? { unitsReported: "mm", scaleDirection: "default", longScaleUsage: "disabled" } : null,
    ),
  };
}
