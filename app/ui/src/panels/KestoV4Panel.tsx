import { BatteryLowIcon, CircleAlertIcon, TriangleAlertIcon, WifiOffIcon } from "lucide-react";
import { commandBindings, type KestoV4Settings } from "@/bindings";
import { cn } from "@/lib/utils";
import type { KestoV4AxisFlags } from "@/store/deviceStore";
import { defaultPreset, softwarePreset, softwareSteps, type CommandStep, type Preset } from "./shared/presets";
import { sendSetting } from "./shared/settingCall";
import { Spinner } from "@/components/Spinner";
import { ChoiceSelect } from "./shared/ChoiceSelect";
import type { ChoiceTable } from "@/lib/choices";
import { deviceSchema } from "@/deviceSchema";
import {
  KESTO_V4_DISPLAY_RESOLUTION_CHOICES,
  KESTO_V4_KEYBOARD_DELIMITER_CHOICES,
  KESTO_V4_KEYBOARD_OUTPUT_MODE_CHOICES,
  KESTO_V4_LONG_SCALE_MODE_CHOICES,
  KESTO_V4_OUTPUT_PORTS_CHOICES,
  KESTO_V4_SCALE_DIRECTION_CHOICES,
  KESTO_V4_SERIAL_DELIMITER_CHOICES,
  KESTO_V4_SERIAL_ECHO_CHOICES,
  KESTO_V4_SERIAL_OUTPUT_MODE_CHOICES,
  KESTO_V4_SERIAL_RECORD_MARKER_CHOICES,
  KESTO_V4_SERIAL_TERMINATOR_CHOICES,
  KESTO_V4_UNITS_CHOICES,
} from "./kestoV4Choices";
import { pendingUpdate, setFlag } from "./shared/pending";
import { deviceSettingRows, sendLogged, targetSettingRows } from "./shared/rows";
import type { TabKey, TabSpec } from "./shared/TabStrip";
import { indices } from "./shared/targets";
import { AxisPanel, type AxisPanelModel } from "./shared/AxisPanelBody";

// The steps of this model's "Tarvexon Software" preset, in order.
const KESTO_V4_SOFTWARE_STEPS: readonly CommandStep[] = softwareSteps(
  [
    { command: "kestoV4SetSerialEcho", args: ["enabled"] },
    { command: "kestoV4SetSerialOutputMode", args: ["positionUnitsTx"] },
    { command: "kestoV4SetSerialDelimiterChar", args: ["tab"] },
    { command: "kestoV4SetSerialRecordMarker", args: ["disabled"] },
    { command: "kestoV4SetSerialTerminatorChar", args: ["crLf"] },
  ],
  (axis) => [
    { command: "kestoV4SetUnitsReported", args: [axis, "mm"] },
    { command: "kestoV4SetScaleDirection", args: [axis, "default"] },
    { command: "kestoV4SetLongScaleMode", args: [axis, "disabled"] },
    { command: "kestoV4SetOutputPorts", args: [axis, "serialAndKeyboard"] },
    { command: "kestoV4SetLinearMultiplier", args: [axis, 1] },
    { command: "kestoV4SetDisplayResolution", args: [axis, "dp3"] },
  ],
);

export const KESTO_V4_PRESETS: readonly Preset[] = [
  defaultPreset({ command: "kestoV4DeviceDefault", args: [] }),
  softwarePreset(KESTO_V4_SOFTWARE_STEPS),
];

type AxisSettings = KestoV4Settings["perAxisSettings"][number];
type KeyboardDelimiter = AxisSettings["keyboardDelimiters"][number];

// Every flag this panel raises goes through it; it changes nothing while another model is shown.
export const updateKestoV4Pending = pendingUpdate("kestoV4");

const KESTO_V4_AXES = indices(deviceSchema.kestoV4.entries);

// Sends a value to the selected axis, its failure logged, or on "All Axes" to all eight at once and
// waits for every one to end; their failures are dropped.
export async function applyToSelectedAxes<V>(
  tab: TabKey,
  value: V,
  binding: (axis: number, value: V) => Promise<unknown>,
): Promise<void> {
  if (tab === "all") {
    await Promise.allSettled(KESTO_V4_AXES.map((axis) => binding(axis, value)));
    return;
  }
  await sendLogged(() => binding(tab, value));
}

const deviceRow = deviceSettingRows(deviceSchema.kestoV4.device.commands);
const DEVICE_ROWS = [
  deviceRow("serialEcho", "Serial Echo", KESTO_V4_SERIAL_ECHO_CHOICES),
  deviceRow("serialOutputMode", "Serial Output Mode", KESTO_V4_SERIAL_OUTPUT_MODE_CHOICES),
  deviceRow("serialDelimiterChar", "Serial Delimiter", KESTO_V4_SERIAL_DELIMITER_CHOICES),
  deviceRow("serialRecordMarker", "Serial Record Marker", KESTO_V4_SERIAL_RECORD_MARKER_CHOICES),
  deviceRow("serialTerminatorChar", "Serial Terminator", KESTO_V4_SERIAL_TERMINATOR_CHOICES),
  deviceRow("keyboardOutputMode", "Keyboard Output Mode", KESTO_V4_KEYBOARD_OUTPUT_MODE_CHOICES),
];

const axisRow = targetSettingRows(deviceSchema.kestoV4.entry.commands);
const GATED = true;
// In grid order; the linear multiplier field stands between the output ports and the resolution.
const AXIS_ROWS_BEFORE_MULTIPLIER = [
  axisRow("unitsReported", "Units", KESTO_V4_UNITS_CHOICES),
  axisRow("scaleDirection", "Scale Direction", KESTO_V4_SCALE_DIRECTION_CHOICES, GATED),
  axisRow("longScaleMode", "Long Scale Mode", KESTO_V4_LONG_SCALE_MODE_CHOICES, GATED),
  axisRow("outputPorts", "Output Ports", KESTO_V4_OUTPUT_PORTS_CHOICES),
];
const AXIS_ROWS_AFTER_MULTIPLIER = [
  axisRow("displayResolution", "Display Resolution", KESTO_V4_DISPLAY_RESOLUTION_CHOICES),
];

const TAB_ICON = "size-3.5";

// An axis tab with its state icons and the tooltip that spells them out.
function axisTab(axis: number, status: KestoV4AxisFlags): TabSpec {
  const label = `Axis ${axis + 1}`;
  const icons = [];
  const tooltip = [label];
  if (!status.reported) {
    icons.push(<TriangleAlertIcon key="reported" className={cn(TAB_ICON, "text-yellow-600")} />);
    tooltip.push("Has not reported yet.");
  }
  if (status.connected) {
    if (!status.ok) {
      icons.push(<CircleAlertIcon key="ok" className={cn(TAB_ICON, "text-red-700")} />);
      tooltip.push("Has faulted.");
    }
    if (status.lowBattery) {
      icons.push(<BatteryLowIcon key="battery" className={cn(TAB_ICON, "text-red-700")} />);
      tooltip.push("Has a low battery.");
    }
  } else {
    icons.push(<WifiOffIcon key="connected" className={cn(TAB_ICON, "text-yellow-600")} />);
    tooltip.push("Is not connected.");
  }
  return { key: axis, label, icons, tooltip };
}

const DELIMITER_WIDTH = "w-32";

interface KeyboardDelimiterSelectProps {
  axis: number;
  delimiterIndex: number;
  value: KeyboardDelimiter;
  pending: boolean;
}

// One of an axis's three keyboard delimiters; set one axis at a time. Like the other selects it
// sends again when the shown value is picked. The block shows one spinner for all three.
export function KeyboardDelimiterSelect({ axis, delimiterIndex, value, pending }: KeyboardDelimiterSelectProps) {
  const choose = (picked: KeyboardDelimiter) => {
    sendSetting(
      () => {
        updateKestoV4Pending((flags) =>
          setFlag(flags, "keyboardDelimiters", true, { list: "perAxisSettings", index: axis }),
        );
        return commandBindings.kestoV4SetKeyboardDelimiter(axis, delimiterIndex, picked);
      },
      "keyboardDelimiters",
      axis,
    ).catch((error: unknown) =>
      console.error("Failed to update settings:", "keyboardDelimiters", axis, delimiterIndex, error),
    );
  };
  return (
    <ChoiceSelect
      id={`keyboardDelimiters-${axis}-${delimiterIndex}`}
      items={KESTO_V4_KEYBOARD_DELIMITER_CHOICES}
      value={value}
      pending={false}
      held={pending}
      onPick={choose}
      triggerClassName={DELIMITER_WIDTH}
    />
  );
}

const NO_CHOICES: ChoiceTable = {};

// The "All Axes" stand-in: disabled, empty, with no entries.
export function KeyboardDelimiterPlaceholder({ delimiterIndex }: { delimiterIndex: number }) {
  return (
    <ChoiceSelect
      id={`keyboardDelimiters-${delimiterIndex}`}
      items={NO_CHOICES}
      value=""
      pending={false}
      held
      onPick={() => {}}
      triggerClassName={DELIMITER_WIDTH}
    />
  );
}

const DELIMITER_INDICES = [0, 1, 2];

function KeyboardDelimiters({ tab, axes, pending }: { tab: TabKey; axes: AxisSettings[]; pending: boolean }) {
  return (
    <div className="flex flex-col gap-2">
      <div className="font-medium">Keyboard Delimiters</div>
      <div className="flex items-center gap-4">
        {tab === "all"
          ? DELIMITER_INDICES.map((d) => <KeyboardDelimiterPlaceholder key={d} delimiterIndex={d} />)
          : DELIMITER_INDICES.map((d) => (
              <KeyboardDelimiterSelect
                key={d}
                axis={tab}
                delimiterIndex={d}
                value={axes[tab]?.keyboardDelimiters[d] ?? "none"}
                pending={pending}
              />
            ))}
        {pending && <Spinner />}
      </div>
    </div>
  );
}

const MODEL: AxisPanelModel<"kestoV4"> = {
  type: "kestoV4",
  presets: KESTO_V4_PRESETS,
  deviceRows: DEVICE_ROWS,
  rowsBeforeMultiplier: AXIS_ROWS_BEFORE_MULTIPLIER,
  rowsAfterMultiplier: AXIS_ROWS_AFTER_MULTIPLIER,
  axisTab,
  tabStripClassName: "gap-2 overflow-x-auto",
  updatePending: updateKestoV4Pending,
  applyToSelectedAxes,
  footer: (tab, { settings, settingsPending }) => (
    <KeyboardDelimiters
      tab={tab}
      axes={settings.perAxisSettings}
      pending={tab !== "all" && settingsPending.perAxisSettings[tab]?.keyboardDelimiters === true}
    />
  ),
};

export function KestoV4Panel() {
  return <AxisPanel model={MODEL} />;
}
