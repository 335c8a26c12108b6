import { useState, type ReactNode } from "react";
import { deviceSchema } from "@/deviceSchema";
import { NotReportedWarning } from "./PerAxisSelect";
import { PresetsCard } from "./PresetsCard";
import type { Preset } from "./presets";
import { AllTargetsNote, PanelColumn, SettingsCard, SettingsGrid, TargetsCard } from "./layout";
import { formatMultiplier, NumberField, parseDecimal } from "./NumberField";
import { raisePendingFlag } from "./pending";
import { DeviceSelects, sendLogged, TargetSelect, type DeviceSettingRow, type TargetSettingRow } from "./rows";
import { entrySetter } from "./setters";
import { TabStrip, type TabKey, type TabSpec } from "./TabStrip";
import { indices, reportedGate, shownValue } from "./targets";
import { useDeviceStore, type ConnectedDeviceView } from "@/store/deviceStore";

// The models whose panel is an axis panel: those with axis flags, by type.
type AxisViews = { [V in Extract<ConnectedDeviceView, { axisStatuses: unknown }> as V["type"]]: V };
type AxisModelType = keyof AxisViews;
type StatusOf<T extends AxisModelType> = AxisViews[T]["axisStatuses"][number];

// One axis model's panel, defined once in its panel: what the Kesto V4 and Dravik V3 panels differ
// in beyond the schema (texts, the look of their tabs, how a multiplier reaches the axes). The
// axis count, the flags and the multiplier's command come from the model schema by `type`.
export interface AxisPanelModel<T extends AxisModelType> {
  type: T;
  presets: readonly Preset[];
  deviceRows: readonly DeviceSettingRow[];
  // The per-axis selects before and after the linear multiplier field, in grid order.
  rowsBeforeMultiplier: readonly TargetSettingRow[];
  rowsAfterMultiplier: readonly TargetSettingRow[];
  axisTab: (axis: number, status: StatusOf<T>) => TabSpec;
  allTabClassName?: string;
  tabStripClassName: string;
  multiplierLabelClassName?: string;
  // How "all" sends the multiplier: one axis after another, each once the previous one has
  // answered and the first failure logged and ending the run, or to every axis at once with the
  // failures dropped.
  multiplierToAll: "inTurn" | "together";
  // Below the per-axis grid (the Kesto V4's keyboard delimiters).
  footer?: (tab: TabKey, device: AxisViews[T]) => ReactNode;
}

// Sends a value to the selected axis (its failure logged), or on "all" to every axis as `toAll`
// says.
export async function sendToAxes<V>(
  tab: TabKey,
  axes: readonly number[],
  value: V,
  binding: (axis: number, value: V) => Promise<unknown>,
  toAll: "inTurn" | "together",
): Promise<void> {
  if (tab !== "all") {
    await sendLogged(() => binding(tab, value));
    return;
  }
  if (toAll === "together") {
    await Promise.allSettled(axes.map((axis) => binding(axis, value)));
    return;
  }
  for (const axis of axes) {
    try {
      await binding(axis, value);
    } catch (error) {
      console.error("Failed to update settings:", error);
      return;
    }
  }
}

// The presets, the device settings card and the axes card with its tabs, note and controls.
function AxisPanelBody<T extends AxisModelType>({ model, device }: { model: AxisPanelModel<T>; device: AxisViews[T] }) {
  const type: AxisModelType = model.type;
  const { settings, settingsPending, axisStatuses } = device;
  const [tab, setTab] = useState<TabKey>("all");
  const axes: readonly { linearMultiplier: number }[] = settings.perAxisSettings;
  const axisIndices = indices(deviceSchema[type].entries);
  const setMultiplier = entrySetter(deviceSchema[type].entry.commands, "linearMultiplier");
  const gate = reportedGate(axisStatuses, tab);
  const axisSelect = (row: TargetSettingRow) => (
    <TargetSelect
      key={row.id}
      row={row}
      tab={tab}
      targets={axisIndices}
      entries={axes}
      flags={settingsPending.perAxisSettings}
      reported={gate}
      raise={(axis, key) => raisePendingFlag(type, key, axis)}
    />
  );
  const tabs: TabSpec[] = [
    { key: "all", label: "All Axes", className: model.allTabClassName },
    ...axisStatuses.map((status, axis) => model.axisTab(axis, status)),
  ];

  return (
    <PanelColumn>
      <PresetsCard presets={model.presets} />
      <SettingsCard title="Device Settings">
        <SettingsGrid>
          <DeviceSelects
            rows={model.deviceRows}
            settings={settings}
            pending={settingsPending}
            raise={(key) => raisePendingFlag(type, key)}
          />
        </SettingsGrid>
      </SettingsCard>
      <TargetsCard>
        <TabStrip tabs={tabs} selected={tab} onSelect={setTab} className={model.tabStripClassName} />
        {tab === "all" && (
          <AllTargetsNote
            lead="Settings shown here apply to all axes. "
            tail=" indicates different values across axes."
          />
        )}
        <SettingsGrid>
          {model.rowsBeforeMultiplier.map(axisSelect)}
          <NumberField
            id="all-multiplier"
            label="Linear Multiplier"
            labelClassName={model.multiplierLabelClassName}
            value={shownValue(axes, tab, "linearMultiplier")}
            format={formatMultiplier}
            parse={parseDecimal}
            step="0.00001"
            inputClassName="w-52"
            disabled={!gate}
            adornment={!gate && <NotReportedWarning targetIdx={tab} />}
            onSend={(multiplier) => void sendToAxes(tab, axisIndices, multiplier, setMultiplier, model.multiplierToAll)}
          />
          {model.rowsAfterMultiplier.map(axisSelect)}
        </SettingsGrid>
        {model.footer?.(tab, device)}
      </TargetsCard>
    </PanelColumn>
  );
}

function isShown<T extends AxisModelType>(device: ConnectedDeviceView | null, type: T): device is AxisViews[T] {
  return device?.type === type;
}

// An axis model's panel: nothing unless the shown device is of the model's type and has its
// settings, its flags and its axis flags.
export function AxisPanel<T extends AxisModelType>({ model }: { model: AxisPanelModel<T> }) {
  const device = useDeviceStore((state) => state.connectedDevice);
  if (!isShown(device, model.type) || !device.settings || !device.settingsPending || !device.axisStatuses) {
    return null;
  }
  return <AxisPanelBody model={model} device={device} />;
}
