// The Chromium tier's fixtures: the real page against the real core.
//
//   import { expect, pauseClock, test } from "./support/rig";
//
//   test.use({ pollPauseMs: 10 });             // only where a test needs a quicker polling task
//   test("a change reaches the device", async ({ host, rig, page }) => {
//     const device = await host.sim.start({ model: "kestoV4", baud: 9600 });
//     await page.clock.install();                // optional, before open()
//     await rig.open("rig");                     // "app": the shipped bundle as it is embedded;
//                                                // "rig": the same sources plus window.__rig
//     await page.evaluate(() => window.__rig.commands.kestoV4SetSerialEcho("enabled"));
//     await device.waitForLine("E 1");
//     await host.waitForEvent((p) => p.message.type === "serialEchoModeSet");
//   });
//
// Fixtures:
// - `host`: a fresh test host process (app/tests/host) for the test. host.sim.start(spec) gives
//   a simulated device on a pty with its controls (reading, status, line, bytes, confirm,
//   override, silent, replyEnd, unplug, received, waitForLine, ...); host.invoke/call reach the
//   core directly; host.events holds every event with its exact text; host.waitForEvent waits.
// - `rig`: rig.open(kind) installs window.__qorvIpc into the page (every call goes to the host,
//   every host event to the page's listeners, with the answers of the window's own bridge) and
//   loads the page. rig.calls lists the page's calls with the page clock's time;
//   rig.waitForCalls(cmd, n) waits for them; rig.intercept(cmd, (args, passOn) => ...) answers
//   or holds a command in the host's place; rig.delivered() waits until the host's events so far
//   reached the page.
// - `context` serves the built pages from two local origins through routes (no listener) and
//   fails the test if the page asks for anything else.
// - pauseClock(page) stops an installed page clock (timers then fire only on page.clock.runFor);
//   pageNow(page) reads it.

import { test as base, expect, type BrowserContext, type Page } from "@playwright/test";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { Host, type Answer } from "./host";

export { expect };

export const APP_ORIGIN = "http://qorv.test";
export const PAGES_ORIGIN = "http://pages.qorv.test";

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
};

// The folders global-setup.ts built or found.
export function builtDirs(): { app: string; pages: string } {
  const app = process.env.QORV_UI_DIST;
  const pages = process.env.QORV_UI_TEST_PAGES;
  if (!app || !pages) throw new Error("the browser tests run through playwright.config.ts (global set-up)");
  return { app, pages };
}

async function serveFolder(context: BrowserContext, origin: string, root: string) {
  await context.route(`${origin}/**`, async (route) => {
    let pathname = decodeURIComponent(new URL(route.request().url()).pathname);
    if (pathname === "/") pathname = "/index.html";
    const file = path.resolve(root, `.${pathname}`);
    if (!file.startsWith(root + path.sep)) return route.fulfill({ status: 404 });
    try {
      const body = await readFile(file);
      return route.fulfill({
        status: 200,
        body,
        contentType: CONTENT_TYPES[path.extname(file)] ?? "application/octet-stream",
      });
    } catch {
      return route.fulfill({ status: 404 });
    }
  });
}

// The page side of the bridge, with the shape and the answers of the window's own bridge.
function installRigBridge() {
  type Call = (cmd: string, argsText: string, at: number) => Promise<string>;
  const call = (window as unknown as { __qorvRigCall: Call }).__qorvRigCall;
  const listeners = new Map<string, { callback: (payload: unknown) => void }[]>();
  const invoke = (cmd: string, args?: unknown) =>
    new Promise((resolve, reject) => {
      let text: string;
      try {
        text = JSON.stringify(args === undefined ? {} : args);
      } catch (e) {
        reject(`invalid args for command ${String(cmd)}: ${String(e)}`);
        return;
      }
      call(String(cmd), text, Date.now()).then(
        (answerText) => {
          const answer = JSON.parse(answerText) as { ok: boolean; value?: unknown; error?: unknown };
          if (answer.ok === true) resolve(answer.value === undefined ? null : answer.value);
          else reject(typeof answer.error === "string" ? answer.error : "malformed answer to the call");
        },
        (e: unknown) => reject(String(e)),
      );
    });
  const listen = (event: string, callback: (payload: unknown) => void) => {
    const name = String(event);
    const entry = { callback };
    if (!listeners.has(name)) listeners.set(name, []);
    listeners.get(name)!.push(entry);
    return () => {
      const list = listeners.get(name);
      const at = list ? list.indexOf(entry) : -1;
      if (at >= 0) list!.splice(at, 1);
    };
  };
  const deliver = (name: string, payloadText: string) => {
    const payload = JSON.parse(payloadText) as unknown;
    for (const entry of (listeners.get(name) ?? []).slice()) {
      try {
        entry.callback(payload);
      } catch (e) {
        console.error("event listener failed", name, e);
      }
    }
  };
  const define = (key: string, value: object) =>
    Object.defineProperty(window, key, {
      value: Object.freeze(value),
      writable: false,
      configurable: false,
      enumerable: false,
    });
  define("__qorvIpc", { invoke, listen });
  define("__qorvRigDeliver", deliver);
}

export interface PageCall {
  cmd: string;
  args: unknown;
  at: number; // the page's Date.now() when it called (the page clock's time when it is installed)
}

// Answers a call in the host's place; `passOn` asks the host (for an answer held back or changed).
type Interceptor = (args: unknown, passOn: () => Promise<Answer>) => Promise<Answer | undefined> | Answer | undefined;

export class Rig {
  readonly calls: PageCall[] = [];
  private readonly interceptors = new Map<string, Interceptor>();
  private deliveries: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly page: Page,
    private readonly host: Host,
  ) {}

  async open(kind: "app" | "rig" = "app") {
    await this.page.exposeFunction("__qorvRigCall", async (cmd: string, argsText: string, at: number) => {
      const args = JSON.parse(argsText) as unknown;
      this.calls.push({ cmd, args, at });
      const passOn = () => this.host.call(cmd, args);
      const intercepted = await this.interceptors.get(cmd)?.(args, passOn);
      return JSON.stringify(intercepted ?? (await passOn()));
    });
    await this.page.addInitScript(installRigBridge);
    this.host.onEvent((event) => {
      // In emission order; an event while no document listens is lost, as in the window.
      this.deliveries = this.deliveries.then(() =>
        this.page
          .evaluate(
            ([name, text]) =>
              (window as unknown as { __qorvRigDeliver: (n: string, t: string) => void }).__qorvRigDeliver(name, text),
            [event.event, event.text] as const,
          )
          .catch(() => undefined),
      );
    });
    const url = kind === "app" ? `${APP_ORIGIN}/index.html` : `${PAGES_ORIGIN}/rig/index.html`;
    await this.page.goto(url, { waitUntil: "load" });
  }

  // Answers `cmd` with `fn`'s answer in place of the host's; `fn` giving undefined passes on.
  intercept(cmd: string, fn: Interceptor) {
    this.interceptors.set(cmd, fn);
  }

  // Waits until the page has made `count` calls of `cmd` (in real time; the page clock may stand).
  async waitForCalls(cmd: string, count: number, timeoutMs = 10_000): Promise<PageCall[]> {
    await expect.poll(() => this.callsOf(cmd).length, { timeout: timeoutMs }).toBeGreaterThanOrEqual(count);
    return this.callsOf(cmd);
  }

  callsOf(cmd: string): PageCall[] {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  // Waits until every host event emitted so far has been handed to the page.
  async delivered() {
    await this.deliveries;
  }
}

// Stops the page's clock: from here on its timers fire only as the test advances it. The clock
// must have been installed before the page loaded.
export async function pauseClock(page: Page): Promise<number> {
  // The target must still lie ahead when the call arrives; on a busy machine try again later.
  for (let attempt = 1; ; attempt += 1) {
    const now = await page.evaluate(() => Date.now());
    try {
      await page.clock.pauseAt(now + 50 * attempt);
      return now + 50 * attempt;
    } catch (error) {
      if (attempt >= 5 || !String(error).includes("past")) throw error;
    }
  }
}

// Polls `done` in real time until it holds (true) or the time is up (false).
export async function holdsWithin(done: () => boolean, timeoutMs: number): Promise<boolean> {
  const until = Date.now() + timeoutMs;
  while (!done()) {
    if (Date.now() > until) return false;
    await new Promise((r) => setTimeout(r, 10));
  }
  return true;
}

// The page's clock time.
export function pageNow(page: Page): Promise<number> {
  return page.evaluate(() => Date.now());
}

type Fixtures = {
  pollPauseMs: number | undefined;
  host: Host;
  rig: Rig;
};

export const test = base.extend<Fixtures>({
  pollPauseMs: [undefined, { option: true }],

  context: async ({ context }, use) => {
    const { app, pages } = builtDirs();
    const strays: string[] = [];
    await context.route("**/*", (route) => {
      strays.push(route.request().url());
      return route.abort();
    });
    await serveFolder(context, APP_ORIGIN, app);
    await serveFolder(context, PAGES_ORIGIN, pages);
    await use(context);
    expect(strays, "requests that left the local origins").toEqual([]);
  },

  host: async ({ pollPauseMs }, use, testInfo) => {
    const host = await Host.start({ pollPauseMs });
    await use(host);
    const code = await host.stop();
    if (testInfo.status !== testInfo.expectedStatus && host.stderr) {
      await testInfo.attach("host stderr", { body: host.stderr, contentType: "text/plain" });
    }
    expect(code, "the test host's exit status").toBe(0);
  },

  rig: async ({ page, host }, use) => {
    await use(new Rig(page, host));
  },
});
