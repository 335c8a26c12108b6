// Page-level gestures shared by the panel tests.
import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { FakeShell } from "@/store/test/fakeShell";
import { installShell } from "@/test/dom";

// A stand-in shell whose calls stay open for the test to answer, or, given `answer`, are answered
// at once by it (a returned value resolves, a thrown one rejects).
export function shell(answer?: (cmd: string) => unknown): FakeShell {
  const fake = installShell();
  if (answer) {
    const invoke = fake.bridge.invoke;
    window.__qorvIpc = {
      ...fake.bridge,
      invoke: (cmd, args) => {
        const promise = invoke(cmd, args);
        const call = fake.calls[fake.calls.length - 1];
        try {
          call?.resolve(answer(cmd));
        } catch (error) {
          call?.reject(error);
        }
        return promise;
      },
    };
  }
  return fake;
}

export function combobox(name: string): HTMLButtonElement {
  return screen.getByRole("combobox", { name }) as HTMLButtonElement;
}

// Opens the select and picks the entry with the given label.
export async function choose(trigger: HTMLElement, label: string): Promise<void> {
  const user = userEvent.setup();
  await user.click(trigger);
  await user.click(screen.getByRole("option", { name: label }));
}

// The labels that an opened select lists, in order; the list is closed again.
export async function listedLabels(trigger: HTMLElement): Promise<string[]> {
  const user = userEvent.setup();
  await user.click(trigger);
  const labels = screen.getAllByRole("option").map((option) => option.textContent ?? "");
  await user.keyboard("{Escape}");
  return labels;
}

export async function selectTab(name: string): Promise<void> {
  await userEvent.setup().click(screen.getByRole("tab", { name }));
}

export function field(label: string): HTMLInputElement {
  return screen.getByLabelText(label) as HTMLInputElement;
}

// Replaces a number field's text by typing and commits it with Enter.
export async function typeAndCommit(input: HTMLInputElement, text: string): Promise<void> {
  const user = userEvent.setup();
  await user.clear(input);
  if (text !== "") await user.type(input, text);
  await user.keyboard("{Enter}");
}

// The command calls that reached the stand-in shell, as [command, JSON arguments]; a number that
// is not finite shows as null, as it travels.
export function sent(fake: FakeShell): [string, unknown][] {
  return fake.calls.map((call) => [call.cmd, JSON.parse(JSON.stringify(call.args))]);
}

// An icon's name in the icon set (its last "lucide-" class, the current name).
export function iconName(svg: Element): string | undefined {
  return [...svg.classList]
    .filter((name) => name.startsWith("lucide-"))
    .at(-1)
    ?.slice("lucide-".length);
}
