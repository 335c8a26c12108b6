import { useState, type ReactNode } from "react";
import { NotReportedWarning } from "./PerAxisSelect";
import { PresetsCard } from "./PresetsCard";
import type { Preset } from "./presets";
import { AllTargetsNote, PanelColumn, SettingsCard, SettingsGrid, TargetsCard } from "./layout";
import { formatMultiplier, NumberField, parseDecimal } from "./NumberField";
import { DeviceSelects, sendLogged, TargetSelect, type DeviceSettingRow, type TargetSettingRow } from "./rows";
import { TabStrip, type TabKey, type TabSpec } from "./TabStrip";
import { indices, reportedGate, shownValue } from "./targets";
import {
  useDeviceStore,
  type ConnectedDeviceView,
  type DravikV3DeviceView,
  type KestoV4DeviceView,
} from "@/store/deviceStore";

// What the Kesto V4 and Dravik V3 panels differ in: texts, counts, the look of their tabs, and
// how a multiplier reaches the axes.
export interface AxisPanelModel<Status> {
  presets: readonly Preset[];
  deviceRows: readonly DeviceSettingRow[];
  axisCount: number;
  // The per-axis selects before and after the linear multiplier field, in grid order.
  rowsBeforeMultiplier: readonly TargetSettingRow[];
  rowsAfterMultiplier: readonly TargetSettingRow[];
  axisTab: (axis: number, status: Status) => TabSpec;
  allTabClassName?: string;
  tabStripClassName: string;
  multiplierLabelClassName?: string;
  raiseDevice: (key: string) => void;
  raiseAxis: (axis: number, key: string) => void;
  setMultiplier: (axis: number, multiplier: number) => Promise<unknown>;
  // How "all" sends the multiplier: one axis after another, each once the previous one has
  // answered and the first failure logged and ending the run, or to every axis at once with the
  // failures dropped.
  multiplierToAll: "inTurn" | "together";
  // Below the per-axis grid (the Kesto V4's keyboard delimiters).
  footer?: (tab: TabKey) => ReactNode;
}

interface AxisPanelBodyProps<Status> {
  model: AxisPanelModel<Status>;
  device: {
    settings: { perAxisSettings: readonly { linearMultiplier: number }[] };
    settingsPending: { perAxisSettings: readonly Readonly<Record<string, boolean>>[] };
    axisStatuses: readonly Status[];
  };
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
export function AxisPanelBody<Status extends { reported: boolean }>({ model, device }: AxisPanelBodyProps<Status>) {
  const { settings, settingsPending, axisStatuses } = device;
  const [tab, setTab] = useState<TabKey>("all");
  const axes = settings.perAxisSettings;
  const axisIndices = indices(model.axisCount);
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
      raise={model.raiseAxis}
    />
  );
  const tabs: TabSpec[] = [
    { key: "all", label: "All Axes", className: model.allTabClassName },
    ...axisIndices.map((axis) => model.axisTab(axis, axisStatuses[axis] as Status)),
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
            raise={model.raiseDevice}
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
            onSend={(multiplier) =>
              void sendToAxes(tab, axisIndices, multiplier, model.setMultiplier, model.multiplierToAll)
            }
          />
          {model.rowsAfterMultiplier.map(axisSelect)}
        </SettingsGrid>
        {model.footer?.(tab)}
      </TargetsCard>
    </PanelColumn>
  );
}
type AxisViews = { dravikV3: DravikV3DeviceView; kestoV4: KestoV4DeviceView };
type AxisModelType = keyof AxisViews;
type StatusOf<T extends AxisModelType> = AxisViews[T]["axisStatuses"][number];

function isShown<T extends AxisModelType>(device: ConnectedDeviceView | null, type: T): device is AxisViews[T] {
  return device?.type === type;
}

// An axis model's panel: nothing unless the shown device is of the model `type` and has its
// settings, its flags and its axis flags. `footer` goes below the per-axis grid.
export function AxisPanel<T extends AxisModelType>({
  type,
  model,
  footer,
}: {
  type: T;
  model: AxisPanelModel<StatusOf<T>>;
  footer?: (tab: TabKey, device: AxisViews[T]) => ReactNode;
}) {
  const device = useDeviceStore((state) => state.connectedDevice);
  if (!isShown(device, type) || !device.settings || !device.settingsPending || !device.axisStatuses) {
    return null;
  }
  const shown = footer ? { ...model, footer: (tab: TabKey) => footer(tab, device) } : model;
  return <AxisPanelBody model={shown} device={device} />;
}
