import { useState, type ReactNode } from "react";
import { deviceSchema } from "@/deviceSchema";
import { NotReportedWarning } from "./PerAxisSelect";
import { PresetsCard } from "./PresetsCard";
import type { Preset } from "./presets";
import { AllTargetsNote, PanelColumn, SettingsCard, SettingsGrid, TargetsCard } from "./layout";
import { formatMultiplier, NumberField, parseDecimal } from "./NumberField";
import { MIXED } from "@/lib/choices";
import { setFlag, type PendingChange } from "./pending";
import { DeviceSelects, TargetSelect, type DeviceSettingRow, type TargetSettingRow } from "./rows";
import { entrySetter } from "./setters";
import { TabStrip, type TabKey, type TabSpec } from "./TabStrip";
import { indices, reportedGate, shownAxisValue } from "./targets";
import { useDeviceStore, type ConnectedDeviceView } from "@/store/deviceStore";

// The models whose panel is an axis panel: those with axis flags, by type.
type AxisViews = { [V in Extract<ConnectedDeviceView, { axisStatuses: unknown }> as V["type"]]: V };
type AxisModelType = keyof AxisViews;
type StatusOf<T extends AxisModelType> = AxisViews[T]["axisStatuses"][number];

// One axis model's panel, defined once in its panel: what the Kesto V4 and Dravik V3 panels differ
// in beyond the schema (texts, the look of their tabs, how a multiplier reaches the axes, the
// model's pending update). The axis count, the flags and the multiplier's command come from the
// model schema by `type`.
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
  // The model's pending update; every flag the panel raises goes through it.
  updatePending: (change: PendingChange<T>) => void;
  // Sends the multiplier to the selected axis, or on "all" to every axis in the model's way.
  applyToSelectedAxes: (
    tab: TabKey,
    value: number,
    binding: (axis: number, value: number) => Promise<unknown>,
  ) => Promise<void>;
  // Below the per-axis grid (the Kesto V4's keyboard delimiters).
  footer?: (tab: TabKey, device: AxisViews[T]) => ReactNode;
}

// The presets, the device settings card and the axes card with its tabs, note and controls.
function AxisPanelBody<T extends AxisModelType>({ model, device }: { model: AxisPanelModel<T>; device: AxisViews[T] }) {
  const type: AxisModelType = model.type;
  const { settings, settingsPending, axisStatuses } = device;
  const [tab, setTab] = useState<TabKey>("all");
  // The axes' settings as the controls read them: the multiplier by its own key, the selects by
  // their rows' keys.
  const multipliers: { perAxisSettings: readonly { linearMultiplier: number }[] } = settings;
  const axisValues: { perAxisSettings: readonly Readonly<Record<string, unknown>>[] } = settings;
  const axisIndices = indices(deviceSchema[type].entries);
  const setMultiplier = entrySetter(deviceSchema[type].entry.commands, "linearMultiplier");
  const gate = reportedGate(axisStatuses, tab);
  const axisSelect = (row: TargetSettingRow) => (
    <TargetSelect
      key={row.id}
      row={row}
      tab={tab}
      targets={axisIndices}
      value={shownAxisValue(axisValues, tab, row.id)}
      flags={settingsPending.perAxisSettings}
      reported={gate}
      raise={(axis, key) =>
        model.updatePending((pending) => setFlag(pending, key, true, { list: "perAxisSettings", index: axis }))
      }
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
            raise={(key) => model.updatePending((pending) => setFlag(pending, key, true))}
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
            // A tab past the device's list of axes has no value to show.
            value={shownAxisValue(multipliers, tab, "linearMultiplier") ?? MIXED}
            format={formatMultiplier}
            parse={parseDecimal}
            step="0.00001"
            inputClassName="w-52"
            disabled={!gate}
            adornment={!gate && <NotReportedWarning targetIdx={tab} />}
            onSend={(multiplier) => void model.applyToSelectedAxes(tab, multiplier, setMultiplier)}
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
