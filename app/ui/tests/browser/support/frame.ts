// Helpers of the page-frame and gallery tests: soft checks (every check is reported, the test
// fails if any did), computed styles after transitions, colours compared by value, and the
// stand-in bridge those tests use in place of the core.
import { expect, type Page } from "@playwright/test";

// What the stand-in bridge and the in-page helpers below add to the test pages' window.
declare global {
  interface Window {
    __qorvIpcCalls: { cmd: string; args: unknown }[];
    __qorvEmit: (event: string, payload: unknown) => void;
    __resolveColor: (value: string) => string;
    __pixel: (value: string) => number[];
    __settled: (selector: string) => Promise<Element | null>;
  }
}

export function check(name: string, ok: boolean, detail = "") {
  expect.soft(ok, `${name}${detail ? `: ${detail}` : ""}`).toBe(true);
}

export function checkEqual(name: string, actual: unknown, expected: unknown) {
  expect.soft(actual, name).toEqual(expected);
}

export function near(a: unknown, b: number, tolerance = 1) {
  return typeof a === "number" && Math.abs(a - b) <= tolerance;
}

// The stand-in bridge, with the shape the shell injects at document start.

export function installStandInBridge() {
  const listeners = new Map<string, ((payload: unknown) => void)[]>();
  window.__qorvIpcCalls = [];
  window.__qorvIpc = {
    invoke(cmd, args) {
      window.__qorvIpcCalls.push({ cmd, args });
      if (cmd === "kesto_v4_set_units_reported") return Promise.reject("Invalid axis index");
      // As the real shell answers with no device on the machine: the scan finds nothing.
      if (cmd === "get_available_ports") return Promise.resolve([]);
      return Promise.resolve(null);
    },
    listen(event, handler) {
      const list = listeners.get(event) ?? [];
      list.push(handler);
      listeners.set(event, list);
      return () => {
        const at = list.indexOf(handler);
        if (at >= 0) list.splice(at, 1);
      };
    },
  };
  window.__qorvEmit = (event, payload) => {
    for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
  };
}

// In-page helpers: colours are compared after the browser has resolved both sides, so authored
// forms (oklch, var(), color-mix) compare by value.

export async function installPageHelpers(page: Page) {
  await page.evaluate(() => {
    window.__resolveColor = (value) => {
      const probe = document.createElement("div");
      probe.style.color = value;
      document.body.appendChild(probe);
      const resolved = getComputedStyle(probe).color;
      probe.remove();
      return resolved;
    };
    // The colour as 8-bit sRGB with alpha, drawn on a canvas: compares any notation by its pixel.
    window.__pixel = (value) => {
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 1;
      const ctx = canvas.getContext("2d")!;
      ctx.fillStyle = value;
      ctx.fillRect(0, 0, 1, 1);
      return [...ctx.getImageData(0, 0, 1, 1).data];
    };
    window.__settled = async (selector) => {
      const element = document.querySelector(selector);
      if (!element) return null;
      await Promise.all(element.getAnimations({ subtree: true }).map((a) => a.finished.catch(() => {})));
      return element;
    };
  });
}

// An element's box and the computed values of the style properties asked for.
type Box = { width: number; height: number; top: number; bottom: number; left: number; right: number };
export type Styles<P extends string> = Box & Record<P, string>;

// Computed style properties of one element, after its transitions have finished; null when no
// element matches.
export async function styleOrNull<P extends string>(
  page: Page,
  selector: string,
  properties: readonly P[],
): Promise<Styles<P> | null> {
  return page.evaluate(
    async ({ selector, properties }) => {
      const element = await window.__settled(selector);
      if (!element) return null;
      const style = getComputedStyle(element);
      const rect = element.getBoundingClientRect();
      const values = Object.fromEntries(properties.map((p) => [p, style.getPropertyValue(p)])) as Record<P, string>;
      const box = {
        width: rect.width,
        height: rect.height,
        top: rect.top,
        bottom: rect.bottom,
        left: rect.left,
        right: rect.right,
      };
      return { ...values, ...box };
    },
    { selector, properties },
  );
}

// The same for an element the test needs: it ends the test when none matches.
export async function styleOf<P extends string>(
  page: Page,
  selector: string,
  properties: readonly P[],
): Promise<Styles<P>> {
  const style = await styleOrNull(page, selector, properties);
  if (!style) throw new Error(`no element matches ${selector}`);
  return style;
}

export async function resolveColor(page: Page, value: string) {
  return page.evaluate((v) => window.__resolveColor(v), value);
}

export async function checkColours(page: Page, name: string, selector: string, expected: Record<string, string>) {
  const style = await styleOrNull(page, selector, Object.keys(expected));
  if (!style) {
    check(`${name}: element ${selector} exists`, false);
    return;
  }
  for (const [property, value] of Object.entries(expected)) {
    checkEqual(`${name}: ${property}`, style[property], await resolveColor(page, value));
  }
}

export function watchPage(page: Page, label: string, state: { requests: string[] }) {
  page.on("pageerror", (error) => check(`${label}: no script error`, false, String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") check(`${label}: no console error`, false, message.text());
  });
  page.on("request", (request) => state.requests.push(request.url()));
  page.on("response", (response) => {
    if (response.status() >= 400)
      check(`${label}: every request answered`, false, `${response.status()} ${response.url()}`);
  });
}
