import { Label } from "@/components/ui/label";
import { type ChoiceTable } from "@/lib/choices";
import { ChoiceSelect } from "./ChoiceSelect";
import { sendSetting } from "./settingCall";

export interface SettingSelectProps<V extends string> {
  // Element id of the trigger, target of the label, and the setting's key in the settings.
  id: string;
  label: string;
  items: ChoiceTable<V>;
  // The device's confirmed value, never the one just picked; a value outside the table shows no
  // label.
  value: string;
  // Supplied by the panel: raises the setting's pending flag, then sends its command.
  setter: (value: V) => Promise<unknown>;
  pending?: boolean;
}

// A device-wide setting with a fixed set of values. Disabled with a spinner while a change travels.
export function SettingSelect<V extends string>({
  id,
  label,
  items,
  value,
  setter,
  pending = false,
}: SettingSelectProps<V>) {
  const pick = (picked: V) => {
    sendSetting(() => setter(picked), id).catch((error: unknown) => {
      console.error("Failed to update settings:", id, error);
    });
  };

  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor={id} className="w-52">
        {label}
      </Label>
      <ChoiceSelect id={id} items={items} value={value} pending={pending} onPick={pick} />
    </div>
  );
}
