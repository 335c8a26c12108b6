import { TriangleAlertIcon } from "lucide-react";
import { Label } from "@/components/ui/label";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { type ChoiceTable } from "@/lib/choices";
import { ChoiceSelect } from "./ChoiceSelect";
import { sendSetting } from "./settingCall";

export type TargetIndex = "all" | number;

export interface PerAxisSelectProps<V extends string> {
  // Element id of the trigger, target of the label, and the setting's key in a target's settings.
  id: string;
  label: string;
  items: ChoiceTable<V>;
  // The shown target's confirmed value, or MIXED on "all" when the targets differ.
  value: string;
  // Supplied by the panel: raises that target's pending flag, then sends that target's command.
  setter: (target: number, value: V) => Promise<unknown>;
  // The axes or transmitters (0-based) that a change on "all" reaches, in sending order.
  targets: readonly number[];
  targetIdx: TargetIndex;
  // False while an axis that the setting needs has not reported.
  reported?: boolean;
  pending?: boolean;
}

function notReportedText(targetIdx: TargetIndex): string {
  const subject = targetIdx === "all" ? "At least one axis" : `Axis ${targetIdx + 1}`;
  return `${subject} has not reported, this setting cannot be applied.`;
}

// A setting that each axis or transmitter has on its own, for one target or for all at once.
export function PerAxisSelect<V extends string>({
  id,
  label,
  items,
  value,
  setter,
  targets,
  targetIdx,
  reported = true,
  pending = false,
}: PerAxisSelectProps<V>) {
  // The "Mixed" entry is no value of the table, so it is never picked.
  const pick = (chosen: V) => {
    if (targetIdx === "all") {
      // All calls go out back to back; the console lines follow once every call has ended.
      const calls = targets.map((target) => sendSetting(() => setter(target, chosen), id, target));
      void Promise.allSettled(calls).then((outcomes) => {
        outcomes.forEach((outcome, position) => {
          if (outcome.status === "rejected") {
            console.error("Failed to update setting", id, position, outcome.reason);
          }
        });
      });
      return;
    }
    sendSetting(() => setter(targetIdx, chosen), id, targetIdx).catch((error: unknown) => {
      console.error("Failed to update setting for target", id, targetIdx, error);
    });
  };

  return (
    <div className="flex flex-col">
      <Label htmlFor={id} className="w-fit">
        {label}
      </Label>
      <ChoiceSelect
        id={id}
        items={items}
        value={value}
        pending={pending}
        held={!reported}
        mixed
        onPick={pick}
        after={!reported && <NotReportedWarning targetIdx={targetIdx} />}
      />
    </div>
  );
}

// The not-reported warning with its tooltip; also beside the panels' multiplier fields. It stands
// beside the field, not on it: a disabled field takes no pointer, its neighbour does.
export function NotReportedWarning({ targetIdx }: { targetIdx: TargetIndex }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <span tabIndex={0} className="shrink-0 text-yellow-600 outline-none">
          <TriangleAlertIcon role="img" aria-label="Not reported" className="size-4" />
        </span>
      </TooltipTrigger>
      <TooltipContent side="bottom">{notReportedText(targetIdx)}</TooltipContent>
    </Tooltip>
  );
}
