import { useState, type ComponentProps } from "react";
import type { KestoV3Settings } from "@/bindings";
import { deviceSchema } from "@/deviceSchema";
import { useDeviceStore } from "@/store/deviceStore";
import { PresetsCard } from "./shared/PresetsCard";
import { softwarePreset, softwareSteps, type CommandStep, type Preset } from "./shared/presets";
import { commonValue } from "@/lib/choices";
import {
  KESTO_V3_ECHO_CHOICES,
  KESTO_V3_LONG_SCALE_USAGE_CHOICES,
  KESTO_V3_OUTPUT_MODE_CHOICES,
  KESTO_V3_RECORD_MARKER_CHOICES,
  KESTO_V3_SCALE_DIRECTION_CHOICES,
  KESTO_V3_TERMINATOR_CHOICES,
  KESTO_V3_UNITS_CHOICES,
} from "./kestoV3Choices";
import { AllTargetsNote, PanelColumn, SettingsCard, SettingsGrid, TargetsCard } from "./shared/layout";
import { formatInteger, NumberField, parseInteger } from "./shared/NumberField";
import { pendingUpdate, setFlag } from "./shared/pending";
import {
  DeviceSelects,
  deviceSettingRows,
  sendLogged,
  TargetSelect,
  targetSettingRows,
  type DeviceSettingRow,
} from "./shared/rows";
import { deviceSetter } from "./shared/setters";
import { TabStrip, type TabKey, type TabSpec } from "./shared/TabStrip";
import { indices } from "./shared/targets";

// The steps of this model's "Tarvexon Software" preset, in order.
const KESTO_V3_SOFTWARE_STEPS: readonly CommandStep[] = softwareSteps(
  [
    { command: "kestoV3SetEchoMode", args: ["enabled"] },
    { command: "kestoV3SetOutputMode", args: ["positionUnitsTx"] },
    // The receiver takes its delimiter as a character code: 9 is the tab.
    { command: "kestoV3SetDelimiterChar", args: [9] },
    { command: "kestoV3SetRecordMarkerMode", args: ["disabled"] },
    { command: "kestoV3SetTerminatorChar", args: ["crLf"] },
  ],
  (slot) => [
    { command: "kestoV3SetTransmitterUnitsReported", args: [slot, "mm"] },
    { command: "kestoV3SetTransmitterScaleDirection", args: [slot, "default"] },
    { command: "kestoV3SetTransmitterLongScaleUsage", args: [slot, "disabled"] },
  ],
);

export const KESTO_V3_PRESETS: readonly Preset[] = [softwarePreset(KESTO_V3_SOFTWARE_STEPS)];

type Settings = KestoV3Settings;
type TransmitterSettings = NonNullable<Settings["transmitters"][number]>;

const SLOTS = indices(deviceSchema.kestoV3.entries);

const DEVICE_COMMANDS = deviceSchema.kestoV3.device.commands;
const deviceRow = deviceSettingRows(DEVICE_COMMANDS);
// The selects of the serial card; the two number fields stand third and sixth among them.
const ROWS_BEFORE_DELIMITER = [
  deviceRow("echoMode", "Serial Echo", KESTO_V3_ECHO_CHOICES),
  deviceRow("outputMode", "Output Mode", KESTO_V3_OUTPUT_MODE_CHOICES),
];
const ROWS_AFTER_DELIMITER = [
  deviceRow("recordMarkerMode", "Record Marker", KESTO_V3_RECORD_MARKER_CHOICES),
  deviceRow("terminatorChar", "Terminator", KESTO_V3_TERMINATOR_CHOICES),
];

const transmitterRow = targetSettingRows(deviceSchema.kestoV3.entry.commands);
const TRANSMITTER_ROWS = [
  transmitterRow("unitsReported", "Units", KESTO_V3_UNITS_CHOICES),
  transmitterRow("scaleDirection", "Scale Direction", KESTO_V3_SCALE_DIRECTION_CHOICES),
  transmitterRow("longScaleUsage", "Long Scale Usage", KESTO_V3_LONG_SCALE_USAGE_CHOICES),
];

// The slots that hold a learned transmitter, in slot order.
export function learnedSlots(settings: Settings): number[] {
  return SLOTS.filter((slot) => settings.transmitters[slot] != null);
}

// The value that every learned transmitter shares under `key`, or "mixed".
export function commonTransmitterValue<K extends keyof TransmitterSettings>(settings: Settings, key: K) {
  const learned = settings.transmitters.filter((entry): entry is TransmitterSettings => entry != null);
  return commonValue(learned, key);
}

// Every flag this panel raises goes through it; it changes nothing while another model is shown.
export const updateKestoV3Pending = pendingUpdate("kestoV3");

// Sends one device-wide number and logs its failure.
export async function sendNumberSetting(value: number, binding: (value: number) => Promise<unknown>): Promise<void> {
  await sendLogged(() => binding(value));
}

type ByteFieldProps = Omit<ComponentProps<typeof NumberField>, "format" | "parse" | "min" | "onSend"> & {
  send: (value: number) => Promise<unknown>;
};

// A byte setting of the serial card: an integer from 0 up, sent as typed, its failure logged.
function ByteField({ send, ...field }: ByteFieldProps) {
  return (
    <NumberField
      {...field}
      format={formatInteger}
      parse={parseInteger}
      min="0"
      onSend={(value) => void sendNumberSetting(value, send)}
    />
  );
}

export function KestoV3Panel() {
  const device = useDeviceStore((state) => state.connectedDevice);
  const [tab, setTab] = useState<TabKey>("all");
  if (device?.type !== "kestoV3" || !device.settings || !device.settingsPending) {
    return null;
  }
  const { settings, settingsPending } = device;
  const learned = learnedSlots(settings);
  const selects = (rows: readonly DeviceSettingRow[]) => (
    <DeviceSelects
      rows={rows}
      settings={settings}
      pending={settingsPending}
      raise={(key) => updateKestoV3Pending((pending) => setFlag(pending, key, true))}
    />
  );

  const tabs: TabSpec[] = [
    { key: "all", label: "All Transmitters" },
    ...SLOTS.map((slot) => {
      const empty = settings.transmitters[slot] == null;
      return {
        key: slot,
        label: `Tx ${slot + 1}`,
        disabled: empty,
        suffix: empty ? <span className="text-xs">(Not Connected)</span> : undefined,
      };
    }),
  ];

  return (
    <PanelColumn>
      <PresetsCard presets={KESTO_V3_PRESETS} />
      <SettingsCard title="Serial Communication">
        <SettingsGrid>
          <div className="flex flex-col">
            {selects(ROWS_BEFORE_DELIMITER)}
            <ByteField
              id="delimiter"
              label="Delimiter (ASCII Code)"
              labelClassName="w-52"
              value={settings.delimiterChar}
              max="127"
              inputClassName="w-52"
              hint={<p className="w-52 text-xs text-gray-500">9 = Tab, 32 = Space, 44 = Comma</p>}
              send={deviceSetter(DEVICE_COMMANDS, "delimiterChar")}
            />
            {selects(ROWS_AFTER_DELIMITER)}
            <ByteField
              id="rfChannel"
              label="RF Channel"
              value={settings.rfChannelSelection}
              max="15"
              send={deviceSetter(DEVICE_COMMANDS, "rfChannelSelection")}
            />
          </div>
        </SettingsGrid>
      </SettingsCard>
      <TargetsCard>
        <TabStrip tabs={tabs} selected={tab} onSelect={setTab} className="gap-2 overflow-x-auto" />
        {learned.length === 0 ? (
          <p className="py-8 text-center text-sm text-gray-500">
            No transmitters connected. Connect transmitters to configure their settings.
          </p>
        ) : (
          <>
            {tab === "all" && (
              <AllTargetsNote
                lead="Settings shown here apply to all connected transmitters. "
                tail=" indicates different values."
              />
            )}
            <SettingsGrid>
              {TRANSMITTER_ROWS.map((row) => (
                <TargetSelect
                  key={row.id}
                  row={row}
                  tab={tab}
                  targets={learned}
                  value={
                    tab === "all" ? commonTransmitterValue(settings, row.id) : settings.transmitters[tab]?.[row.id]
                  }
                  flags={settingsPending.transmitters}
                  reported
                  raise={(slot, key) =>
                    updateKestoV3Pending((pending) =>
                      setFlag(pending, key, true, { list: "transmitters", index: slot }),
                    )
                  }
                />
              ))}
            </SettingsGrid>
          </>
        )}
      </TargetsCard>
    </PanelColumn>
  );
}
