// The three model panels in the built page, against a stand-in shell that holds one device (the
// page restores it at load): their layout at the window's width and below the 48rem breakpoint
// (each select's value and chevron kept inside its trigger), the number fields in a real browser,
// and screenshots for a human look.
import type { Page } from "@playwright/test";
import { dravikV3Settings, kestoV3Settings, kestoV4Settings } from "../../src/panels/testing/settings";
import { APP_ORIGIN, expect, test } from "./support/rig";

type Model = "kestoV4" | "dravikV3" | "kestoV3";

const PORTS: Record<Model, object> = {
  kestoV4: { type: "kestoV4", comPort: "/dev/ttyUSB0", baudRate: "b115200", fwVersion: "2.10" },
  dravikV3: { type: "dravikV3", comPort: "/dev/ttyUSB1", baudRate: "b9600", fwVersion: "2.10" },
  kestoV3: { type: "kestoV3", comPort: "/dev/ttyUSB2", baudRate: "b57600", fwVersion: "V3.4a" },
};

function withUnits<T extends { perAxisSettings: object[] }>(settings: T, axis: number, unitsReported: string): T {
  settings.perAxisSettings[axis] = { ...settings.perAxisSettings[axis], unitsReported };
  return settings;
}

// Axis 4 reports inches, so "All Axes" shows Mixed; the third Dravik V3 axis differs in its
// multiplier; the Kesto V3 shows the longest label of any select.
const dravik = dravikV3Settings();
(dravik.perAxisSettings[2] as { linearMultiplier: number }).linearMultiplier = 1.25;
const SETTINGS: Record<Model, object> = {
  kestoV4: withUnits(kestoV4Settings(), 3, "inches"),
  dravikV3: dravik,
  kestoV3: { ...kestoV3Settings([0, 3]), rfChannelSelection: 3, outputMode: "positionUnitsTxSignal" },
};

// The stand-in shell: it holds the device, answers every setter with null and records the calls;
// __qorvEmit hands the page an event as the shell would.
function holdDevice({ port, settings }: { port: object; settings: object }) {
  const listeners = new Map<string, ((payload: unknown) => void)[]>();
  const calls: { cmd: string; args: unknown }[] = [];
  const answers: Record<string, unknown> = {
    get_connected_port: port,
    get_current_settings: { type: (port as { type: string }).type, settings },
    get_available_ports: [],
  };
  Object.assign(window, {
    __qorvIpcCalls: calls,
    __qorvIpc: {
      invoke(cmd: string, args: unknown) {
        calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? {})) });
        return Promise.resolve(cmd in answers ? answers[cmd] : null);
      },
      listen(event: string, handler: (payload: unknown) => void) {
        listeners.set(event, [...(listeners.get(event) ?? []), handler]);
        return () => {};
      },
    },
    __qorvEmit(event: string, payload: unknown) {
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
  });
}

async function openPanel(page: Page, model: Model) {
  await page.addInitScript(holdDevice, { port: PORTS[model], settings: SETTINGS[model] });
  await page.goto(`${APP_ORIGIN}/index.html`, { waitUntil: "load" });
  await expect(page.getByText("Connected to:")).toBeVisible();
  await page.evaluate(() => document.fonts.ready);
}

// The setter calls the page made since `from`, as [command, arguments].
async function setterCalls(page: Page, from = 0): Promise<[string, unknown][]> {
  const calls = await page.evaluate(
    () => (window as unknown as { __qorvIpcCalls: { cmd: string; args: unknown }[] }).__qorvIpcCalls,
  );
  return calls
    .slice(from)
    .filter((call) => !call.cmd.startsWith("get_"))
    .map((call) => [call.cmd, call.args]);
}

async function callCount(page: Page): Promise<number> {
  return page.evaluate(() => (window as unknown as { __qorvIpcCalls: unknown[] }).__qorvIpcCalls.length);
}

function emit(page: Page, message: object) {
  return page.evaluate((m) => {
    (window as unknown as { __qorvEmit: (e: string, p: unknown) => void }).__qorvEmit("device-message-received", {
      message: m,
    });
  }, message);
}

// Column count of the grid that holds the control with this id.
function gridColumns(page: Page, id: string) {
  return page.evaluate((controlId) => {
    let node = document.getElementById(controlId)?.parentElement ?? null;
    while (node && getComputedStyle(node).display !== "grid") node = node.parentElement;
    return node ? getComputedStyle(node).gridTemplateColumns.split(" ").length : 0;
  }, id);
}

// The selects on show, and how far each one's value or chevron leaves its trigger's box (or runs
// under the chevron).
function selectOverruns(page: Page) {
  return page.evaluate(() => {
    const shown: string[] = [];
    const overruns: string[] = [];
    for (const trigger of document.querySelectorAll("[data-slot=select-trigger]")) {
      if (!trigger.checkVisibility()) continue;
      shown.push(trigger.id);
      const box = trigger.getBoundingClientRect();
      const value = trigger.querySelector("[data-slot=select-value]")?.getBoundingClientRect();
      const chevron = trigger.querySelector(":scope > svg")?.getBoundingClientRect();
      for (const [part, rect] of Object.entries({ value, chevron })) {
        if (!rect) {
          overruns.push(`${trigger.id}: no ${part}`);
          continue;
        }
        const past = Math.max(
          box.left - rect.left,
          rect.right - box.right,
          box.top - rect.top,
          rect.bottom - box.bottom,
        );
        if (past > 0.5) overruns.push(`${trigger.id}: ${part} ${past.toFixed(1)} px past the trigger`);
      }
      if (value && chevron && value.right > chevron.left + 0.5) {
        overruns.push(`${trigger.id}: value ${(value.right - chevron.left).toFixed(1)} px under the chevron`);
      }
    }
    return { shown, overruns };
  });
}

async function expectSelectsHoldTheirValues(page: Page, firstSelect: string) {
  const { shown, overruns } = await selectOverruns(page);
  expect(shown).toContain(firstSelect);
  expect(overruns).toEqual([]);
}

const HEADINGS: Record<Model, [string, string]> = {
  kestoV4: ["Device Settings", "serialEcho"],
  dravikV3: ["Device Settings", "serialEcho"],
  kestoV3: ["Serial Communication", "echoMode"],
};

for (const model of ["kestoV4", "dravikV3", "kestoV3"] as const) {
  test(`${model} panel: two columns from 48rem, one below, values inside their selects, with screenshots`, async ({
    page,
  }, testInfo) => {
    await openPanel(page, model);
    const [heading, firstSelect] = HEADINGS[model];
    await expect(page.getByRole("heading", { name: heading })).toBeVisible();
    if (model === "kestoV3") {
      await expect(page.getByRole("combobox", { name: "Output Mode" })).toHaveText("Position + Units + Tx + Signal");
    }
    await expectSelectsHoldTheirValues(page, firstSelect);

    await page.screenshot({ path: testInfo.outputPath(`${model}-800x600.png`) });
    await page.getByRole("tablist").screenshot({ path: testInfo.outputPath(`${model}-tabs.png`) });
    await page.screenshot({ path: testInfo.outputPath(`${model}-800-full.png`), fullPage: true });
    expect(await gridColumns(page, firstSelect)).toBe(2);
    expect(await gridColumns(page, "unitsReported")).toBe(2);

    await page.setViewportSize({ width: 700, height: 600 });
    expect(await gridColumns(page, firstSelect)).toBe(1);
    expect(await gridColumns(page, "unitsReported")).toBe(1);
    await expectSelectsHoldTheirValues(page, firstSelect);
    await page.screenshot({ path: testInfo.outputPath(`${model}-700-full.png`), fullPage: true });
    // The tab strip fits or scrolls within the card; the page itself never scrolls sideways.
    expect(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth)).toBe(true);
  });
}

test("Kesto V3 number fields keep the typed text and send once on Enter, and each arrow step at once", async ({
  page,
}) => {
  await openPanel(page, "kestoV3");
  const delimiter = page.getByLabel("Delimiter (ASCII Code)");
  await expect(delimiter).toHaveValue("9");
  const start = await callCount(page);

  await delimiter.click();
  await page.keyboard.press("End");
  await page.keyboard.type("3");
  await expect(delimiter).toHaveValue("93");
  expect(await setterCalls(page, start)).toEqual([]);
  await page.keyboard.press("Enter");
  expect(await setterCalls(page, start)).toEqual([["kesto_v3_set_delimiter_char", { delimiter: 93 }]]);
  await expect(delimiter).toHaveValue("9");

  const afterEnter = await callCount(page);
  await page.keyboard.press("ArrowUp");
  expect(await setterCalls(page, afterEnter)).toEqual([["kesto_v3_set_delimiter_char", { delimiter: 10 }]]);
  await expect(delimiter).toHaveValue("9");

  const channel = page.getByLabel("RF Channel");
  const beforeChannel = await callCount(page);
  await channel.fill("");
  await channel.blur();
  expect(await setterCalls(page, beforeChannel)).toEqual([["kesto_v3_set_rf_channel_selection", { channel: null }]]);
  await expect(channel).toHaveValue("3");
});

test("Kesto V4 multiplier: typed 1.5 is sent once, to the axis of the tab, after the axis has reported", async ({
  page,
}) => {
  await openPanel(page, "kestoV4");
  await page.getByRole("tab", { name: "Axis 2" }).click();
  const multiplier = page.getByLabel("Linear Multiplier");
  await expect(multiplier).toBeDisabled();

  await emit(page, { deviceType: "kestoV4", type: "axisReading", axis: 1, position: 12.5 });
  await expect(multiplier).toBeEnabled();
  const start = await callCount(page);
  await multiplier.click();
  await page.keyboard.press("ControlOrMeta+a");
  await page.keyboard.type("1.5");
  await expect(multiplier).toHaveValue("1.5");
  expect(await setterCalls(page, start)).toEqual([]);
  await page.keyboard.press("Enter");
  expect(await setterCalls(page, start)).toEqual([["kesto_v4_set_linear_multiplier", { axis: 1, multiplier: 1.5 }]]);
  await expect(multiplier).toHaveValue("1.00000");

  await emit(page, {
    deviceType: "kestoV4",
    type: "kestoV4AxisMessage",
    axis: 1,
    message: { type: "linearMultiplierSet", linear_multiplier: 1.5 },
  });
  await expect(multiplier).toHaveValue("1.50000");
});
