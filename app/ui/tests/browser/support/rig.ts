// The Chromium tier's fixtures: the real page against the real core.
//
//   import { test, expect } from "./support/rig";
//
//   test.use({ pollPauseMs: 5 });              // only where a test needs a quicker polling task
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
// - `host`: a fresh test host process (app/tests/host) for the test: host.sim.start(...) gives a
//   simulated device with its controls (reading, status, bytes, confirm, unplug, received, ...);
//   host.invoke/call reach the core directly; host.events holds every event with its exact text.
// - `rig`: rig.open(kind) installs window.__qorvIpc into the page (every call goes to the host,
//   every host event to the page's listeners, as the window's bridge does) and loads the page;
//   rig.calls lists the page's calls with the page's clock time; rig.intercept(cmd, fn) answers a
//   command in place of the host; rig.delivered() waits until the host's events so far reached
//   the page.
// - `context` serves the built pages from two local origins through routes (no listener) and
//   fails the test if the page asks for anything else.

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
      return route.fulfill({ status: 200, body, contentType: CONTENT_TYPES[path.extname(file)] ?? "application/octet-stream" });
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
    Object.defineProperty(window, key, { value: Object.freeze(value), writable: false, configurable: false, enumerable: false });
  define("__qorvIpc", { invoke, listen });
  define("__qorvRigDeliver", deliver);
}

export interface PageCall {
  cmd: string;
  args: unknown;
  at: number; // the page's Date.now() when it called (the page clock's time when it is installed)
}

type Interceptor = (args: unknown) => Promise<Answer> | Answer | undefined;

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
      const intercepted = await this.interceptors.get(cmd)?.(args);
      return JSON.stringify(intercepted ?? (await this.host.call(cmd, args)));
    });
    await this.page.addInitScript(installRigBridge);
    this.host.onEvent((event) => {
      // In emission order; an event while no document listens is lost, as in the window.
      this.deliveries = this.deliveries.then(() =>
        this.page
          .evaluate(([name, text]) => (window as unknown as { __qorvRigDeliver: (n: string, t: string) => void }).__qorvRigDeliver(name, text), [event.event, event.text] as const)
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

  callsOf(cmd: string): PageCall[] {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  // Waits until every host event emitted so far has been handed to the page.
  async delivered() {
    await this.deliveries;
  }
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
