import type { ReactNode } from "react";
import { commandBindings } from "@/bindings";
import { notifyError } from "@/lib/notify";
import { useDeviceStore } from "@/store/deviceStore";

// One ready-made configuration of the connected device, applied with one click.
export interface Preset {
  // The card's heading; unique within its list.
  name: string;
  style: "default" | "destructive";
  // A text is shown as one small paragraph; rich text brings its own layout.
  description: ReactNode;
  // Runs the preset; it reports its own failure and never rejects.
  apply: () => Promise<void>;
}

type Bindings = typeof commandBindings;
type CommandName = keyof Bindings;
type ArgumentsOf = { [K in CommandName]: Parameters<Bindings[K]> };

// One command call of a preset, as data: the binding's name and its arguments in order.
export type CommandStep = {
  [K in CommandName]: { command: K; args: ArgumentsOf[K] };
}[CommandName];

// The bindings as calls by name: each takes the arguments its step holds.
const BINDINGS: { [K in CommandName]: (...args: ArgumentsOf[K]) => Promise<unknown> } = commandBindings;

function sendStep<K extends CommandName>(step: { command: K; args: ArgumentsOf[K] }): Promise<unknown> {
  return BINDINGS[step.command](...step.args);
}

// Pause between the device-default command's answer and the disconnect.
export const DEFAULT_SETTLE_DELAY_MS = 500;

// The axes or transmitters that the software preset sets, all steps of one before the next.
const SOFTWARE_PRESET_TARGETS = [0, 1, 2];

function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Sends the steps one after another, each once the previous one has answered; the first
// rejection ends the run with its error.
async function sendSteps(steps: readonly CommandStep[]): Promise<void> {
  for (const step of steps) {
    await sendStep(step);
  }
}

// A preset's steps: the device-wide ones, then each target's in turn.
export function softwareSteps(
  deviceSteps: CommandStep[],
  targetSteps: (target: number) => CommandStep[],
): CommandStep[] {
  return [...deviceSteps, ...SOFTWARE_PRESET_TARGETS.flatMap(targetSteps)];
}

export function softwarePreset(steps: readonly CommandStep[]): Preset {
  return {
    name: "Tarvexon Software",
    style: "default",
    description: "Sets the standard configuration that Tarvexon computer software expects.",
    apply: async () => {
      try {
        await sendSteps(steps);
      } catch (error) {
        notifyError("Failed to apply Tarvexon Software preset", errorText(error));
      }
    },
  };
}

const DEFAULT_DESCRIPTION = (
  <p>
    Send the <span className="rounded border border-gray-400 bg-gray-400/50 px-0.5 pt-0.5 font-mono">DEFAULT</span>{" "}
    command to reset the device to default settings.
  </p>
);

// The device forgets its settings and reports none, so the page reconnects to read them anew.
export function defaultPreset(deviceDefault: CommandStep): Preset {
  return {
    name: "DEFAULT",
    style: "destructive",
    description: DEFAULT_DESCRIPTION,
    apply: async () => {
      try {
        await sendSteps([deviceDefault]);
        await sleep(DEFAULT_SETTLE_DELAY_MS);
        await useDeviceStore.getState().disconnect(true);
      } catch (error) {
        notifyError("Failed to send DEFAULT command", errorText(error));
      }
    },
  };
}
