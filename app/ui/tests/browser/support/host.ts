// A client of the headless test host (app/tests/host): one host process, its command calls, its
// events and its simulated devices. The host speaks one JSON object a line over stdin/stdout.

import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import type { DeviceMessageReceived } from "@/bindings";

export type Answer = { ok: true; value: unknown } | { ok: false; error: string };

export interface HostEvent {
  event: string;
  // The payload text exactly as the core emitted it, and the same parsed.
  text: string;
  payload: unknown;
}

export interface ReceivedLine {
  line: string;
  atMs: number; // since the host started
}

// The start knobs of a simulated device (see app/tests/host/simulated_device.hpp).
export interface SimSpec {
  model: "kestoV4" | "dravikV3" | "kestoV3";
  baud?: number;
  name?: string;
  firmware?: string;
  replyEnd?: "lf" | "cr" | "crlf";
  echo?: boolean;
  gluedEcho?: boolean;
  setup?: string[];
  axisStatus?: { ok: number; lowBattery: number; connected: number } | { connected: number } | null;
  readings?: Record<string, number>;
  transmitters?: { slot: number; kind: "encoder" | "spc" | "none" }[];
  silent?: boolean;
  usb?: { vendor: number; product: number };
}

const here = path.dirname(fileURLToPath(import.meta.url));

export function hostProgram(): string {
  const program =
    process.env.QORV_TEST_HOST ?? path.resolve(here, "../../../../../build/default/app/tests/host/qorv_test_host");
  if (!existsSync(program)) {
    throw new Error(`no test host at ${program}: build the target qorv_test_host or set QORV_TEST_HOST`);
  }
  return program;
}

const PATIENCE_MS = 30_000;

export class SimDevice {
  constructor(
    private readonly host: Host,
    readonly name: string,
    readonly port: string,
  ) {}

  private control(action: string, fields: Record<string, unknown> = {}): Promise<unknown> {
    return this.host.control({ sim: action, name: this.name, ...fields });
  }

  // Unsolicited output of the device.
  reading(axis: number, value: number) {
    return this.control("reading", { axis, value });
  }
  stream(axis: number, count: number) {
    return this.control("stream", { axis, count });
  }
  status(status: { ok: number; lowBattery: number; connected: number } | { connected: number }) {
    return this.control("status", { status });
  }
  learned(slot: number, kind: "encoder" | "spc" | "none") {
    return this.control("learned", { slot, kind });
  }
  line(text: string) {
    return this.control("line", { text });
  }
  bytes(bytes: { text: string } | { hex: string }) {
    return this.control("bytes", bytes);
  }

  // Behaviour.
  silent(on = true) {
    return this.control("silent", { on });
  }
  confirm(on: boolean) {
    return this.control("confirm", { on });
  }
  override(word: string, replies: string[]) {
    return this.control("override", { word, replies });
  }
  clearOverride(word: string) {
    return this.control("clearOverride", { word });
  }
  replyEnd(end: "lf" | "cr" | "crlf") {
    return this.control("replyEnd", { end });
  }
  replyDelay(ms: number) {
    return this.control("replyDelay", { ms });
  }
  setReading(axis: number, value: number) {
    return this.control("setReading", { axis, value });
  }
  echo(on: boolean) {
    return this.control("echo", { on });
  }
  unplug() {
    return this.control("unplug");
  }

  async received(): Promise<ReceivedLine[]> {
    return (await this.control("received")) as ReceivedLine[];
  }
  async receivedLines(): Promise<string[]> {
    return (await this.received()).map((r) => r.line);
  }
  // Waits until a received line satisfies `match` and gives it.
  async waitForLine(match: string | ((line: string) => boolean), timeoutMs = PATIENCE_MS): Promise<ReceivedLine> {
    const test = typeof match === "string" ? (line: string) => line === match : match;
    const until = Date.now() + timeoutMs;
    for (;;) {
      const found = (await this.received()).find((r) => test(r.line));
      if (found) return found;
      if (Date.now() > until) throw new Error(`${this.name} received no line matching ${String(match)}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
}

export class Host {
  readonly events: HostEvent[] = [];
  private readonly pending = new Map<number, (answer: Answer) => void>();
  private readonly eventListeners = new Set<(event: HostEvent) => void>();
  private nextId = 1;
  private endedWith: string | undefined;
  private readonly exited: Promise<number | null>;
  stderr = "";

  private constructor(private readonly child: ChildProcessWithoutNullStreams) {
    this.exited = new Promise((resolve) =>
      child.once("exit", (code, signal) => {
        this.endedWith = `${code ?? signal}`;
        // Calls still out can never be answered: they fail, naming the cause, instead of hanging.
        for (const resolveCall of this.pending.values()) {
          resolveCall({ ok: false, error: `the test host ended (${this.endedWith}) before answering` });
        }
        this.pending.clear();
        resolve(code);
      }),
    );
    // A host that has ended takes no more lines; the answer above already tells the caller.
    child.stdin.on("error", () => undefined);
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (chunk: string) => {
      this.stderr += chunk;
    });
  }

  static async start(options: { pollPauseMs?: number } = {}): Promise<Host> {
    const args = options.pollPauseMs === undefined ? [] : ["--poll-pause-ms", String(options.pollPauseMs)];
    const child = spawn(hostProgram(), args, { stdio: ["pipe", "pipe", "pipe"] });
    const host = new Host(child);
    const ready = new Promise<void>((resolve, reject) => {
      const lines = createInterface({ input: child.stdout });
      lines.on("line", (text) => {
        const message = JSON.parse(text) as Record<string, unknown>;
        if (message.ready === true) resolve();
        else host.take(message);
      });
      child.once("exit", (code) => reject(new Error(`the test host ended (${code}) before it was ready`)));
    });
    await ready;
    return host;
  }

  private take(message: Record<string, unknown>) {
    if (typeof message.event === "string") {
      const text = String(message.payload);
      const event: HostEvent = { event: message.event, text, payload: JSON.parse(text) };
      this.events.push(event);
      for (const listener of [...this.eventListeners]) listener(event);
      return;
    }
    const resolve = this.pending.get(message.id as number);
    if (!resolve) return;
    this.pending.delete(message.id as number);
    resolve(message.ok === true ? { ok: true, value: message.value } : { ok: false, error: String(message.error) });
  }

  private send(line: Record<string, unknown>): Promise<Answer> {
    if (this.endedWith !== undefined) {
      return Promise.resolve({ ok: false, error: `the test host ended (${this.endedWith}) before answering` });
    }
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.child.stdin.write(`${JSON.stringify({ ...line, id })}\n`);
    });
  }

  // A command call as the page's bridge makes it: the answer envelope.
  call(cmd: string, args: unknown = {}): Promise<Answer> {
    return this.send({ cmd, args });
  }

  // The same, resolving with the value or rejecting with the error text itself.
  async invoke<T = unknown>(cmd: string, args: unknown = {}): Promise<T> {
    const answer = await this.call(cmd, args);
    if (!answer.ok) throw answer.error;
    return answer.value as T;
  }

  async control(line: Record<string, unknown>): Promise<unknown> {
    const answer = await this.send(line);
    if (!answer.ok) throw new Error(`host refused ${JSON.stringify(line)}: ${answer.error}`);
    return answer.value;
  }

  readonly sim = {
    start: async (spec: SimSpec): Promise<SimDevice> => {
      const value = (await this.control({ sim: "start", ...spec })) as { name: string; port: string };
      return new SimDevice(this, value.name, value.port);
    },
  };

  onEvent(listener: (event: HostEvent) => void): () => void {
    this.eventListeners.add(listener);
    return () => this.eventListeners.delete(listener);
  }

  // Waits for an event, seen before or after the call, whose parsed payload satisfies `match`.
  // The core's one event is the device message, so that is the payload's shape.
  waitForEvent(
    match: (payload: DeviceMessageReceived, event: HostEvent) => boolean,
    timeoutMs = PATIENCE_MS,
  ): Promise<HostEvent> {
    const seen = this.events.find((e) => match(e.payload as DeviceMessageReceived, e));
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        stop();
        reject(new Error("no such event from the test host"));
      }, timeoutMs);
      const stop = this.onEvent((e) => {
        if (!match(e.payload as DeviceMessageReceived, e)) return;
        clearTimeout(timer);
        stop();
        resolve(e);
      });
    });
  }

  // Ends the host: its end of input lets it close the device and the simulators in order.
  async stop(): Promise<number | null> {
    this.child.stdin.end();
    const timer = setTimeout(() => this.child.kill("SIGKILL"), 10_000);
    const code = await this.exited;
    clearTimeout(timer);
    return code;
  }
}
