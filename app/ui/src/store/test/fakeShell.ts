import { vi } from "vitest";
import type { IpcArgs, QorvIpc } from "@/lib/ipc";

// A stand-in for the shell's bridge at window.__qorvIpc. Every command call is recorded with the
// fake clock's time and stays open until the test answers it, unless an automatic answer is set
// for its command.

export interface ShellCall {
  cmd: string;
  args: IpcArgs;
  at: number;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

type AutoAnswer = (args: IpcArgs) => Promise<unknown>;

export class FakeShell {
  readonly calls: ShellCall[] = [];
  // Invocations and subscriptions in the order they happened, as "invoke <cmd>" / "listen <event>".
  readonly sequence: string[] = [];
  private readonly autoAnswers = new Map<string, AutoAnswer>();
  private readonly handlers = new Map<string, Array<(payload: unknown) => void>>();

  readonly bridge: QorvIpc = {
    invoke: (cmd, args = {}) => {
      this.sequence.push(`invoke ${cmd}`);
      const auto = this.autoAnswers.get(cmd);
      return new Promise((resolve, reject) => {
        this.calls.push({ cmd, args, at: Date.now(), resolve, reject });
        if (auto) auto(args).then(resolve, reject);
      });
    },
    listen: (event, handler) => {
      this.sequence.push(`listen ${event}`);
      const list = this.handlers.get(event) ?? [];
      list.push(handler);
      this.handlers.set(event, list);
      return () => {
        this.handlers.set(
          event,
          (this.handlers.get(event) ?? []).filter((h) => h !== handler),
        );
      };
    },
  };

  install(): this {
    vi.stubGlobal("window", { __qorvIpc: this.bridge });
    return this;
  }

  // Answers the command from a list, one entry per call, in order: { resolve: value } or
  // { reject: error text }. Calls past the end of the list stay open.
  script(cmd: string, answers: Array<{ resolve: unknown } | { reject: unknown }>): void {
    const queue = [...answers];
    this.autoAnswers.set(cmd, () => {
      const next = queue.shift();
      if (next === undefined) return new Promise(() => {});
      return "resolve" in next ? Promise.resolve(next.resolve) : Promise.reject(next.reject);
    });
  }

  callsOf(cmd: string): ShellCall[] {
    return this.calls.filter((call) => call.cmd === cmd);
  }

  emit(event: string, payload: unknown): void {
    for (const handler of this.handlers.get(event) ?? []) handler(payload);
  }
}
