// The page's own store and bindings against the real core and simulated devices on real serial
// lines (ptys), in Chromium. Until the views exist the tests drive the store and the bindings
// through window.__rig of the rig page.
import type { Page } from "@playwright/test";
import type { DevicePort } from "@/bindings";
import { expect, test } from "./support/rig";

// Setting lines wait behind the reading requests that a connect queues, one per tenth idle poll;
// a short pause lets them through in a second or two. Tests that depend on the pause say so.
test.use({ pollPauseMs: 10 });

const store = (page: Page) => page.evaluate(() => window.__rig.store.getState());

async function scanThroughPage(page: Page): Promise<DevicePort[]> {
  return page.evaluate(() => window.__rig.commands.getAvailablePorts());
}

async function connectThroughStore(page: Page, port: DevicePort) {
  await page.evaluate((p) => window.__rig.store.getState().connect(p), port);
  return (await store(page)).connectedDevice;
}

const FACTORY_AXIS = {
  unitsReported: "mm",
  scaleDirection: "default",
  longScaleMode: "disabled",
  outputPorts: "serialAndKeyboard",
  linearMultiplier: 1.0,
  displayResolution: "dp3",
  keyboardDelimiters: ["tab", "none", "none"],
};

test("the scan finds a device at 9600 baud and one at 115200", async ({ host, rig, page }) => {
  const slow = await host.sim.start({ model: "kestoV4", baud: 9600 });
  const fast = await host.sim.start({ model: "dravikV3", baud: 115200, firmware: "2.3" });
  await page.clock.install();
  await rig.open("rig");
  await page.evaluate(() => window.__rig.store.getState().requestPollingStart());
  // The idle loop looks again within 3 s; the scan itself takes real time.
  await page.clock.runFor(3000);
  await expect
    .poll(async () => (await store(page)).availablePorts, { timeout: 90_000 })
    .toEqual([
      { type: "kestoV4", comPort: slow.port, baudRate: "b9600", fwVersion: "4.2" },
      { type: "dravikV3", comPort: fast.port, baudRate: "b115200", fwVersion: "2.3" },
    ]);
});

test("connect answers the settings the device holds", async ({ host, rig, page }) => {
  // The receiver's own setting lines, before it is plugged in: output mode 0, terminator 1,
  // axis 3 in inches, axis 4 reversed, multiplier 2.5 on axis 2, resolution 2 on axis 5.
  const device = await host.sim.start({
    model: "kestoV4",
    baud: 9600,
    firmware: "4.7",
    setup: ["O 0", "T 1", "U 3 1", "S 4 1", "LM 2 2.5", "DR 5 2"],
  });
  await rig.open("rig");
  const [port] = await scanThroughPage(page);
  const view = await connectThroughStore(page, port!);

  const axes = Array.from({ length: 8 }, () => structuredClone(FACTORY_AXIS));
  axes[2]!.unitsReported = "inches";
  axes[3]!.scaleDirection = "reversed";
  axes[1]!.linearMultiplier = 2.5;
  axes[4]!.displayResolution = "dp2";
  expect(view).toMatchObject({ type: "kestoV4", comPort: device.port, baudRate: "b9600", fwVersion: "4.7" });
  expect(view!.settings).toEqual({
    serialEcho: "disabled",
    serialOutputMode: "position",
    keyboardOutputMode: "position",
    serialDelimiterChar: "comma",
    serialRecordMarker: "disabled",
    serialTerminatorChar: "cr",
    perAxisSettings: axes,
  });
  // The core keeps the same copy for a reload.
  expect(await host.invoke("get_current_settings")).toEqual({ type: "kestoV4", settings: view!.settings });
});

test("a settings call's line reaches the device and its confirmation reaches the page", async ({ host, rig, page }) => {
  const device = await host.sim.start({ model: "kestoV4", baud: 9600 });
  await rig.open("rig");
  const [port] = await scanThroughPage(page);
  await connectThroughStore(page, port!);
  await page.evaluate(() => {
    const heard: unknown[] = [];
    (window as unknown as { __heard: unknown[] }).__heard = heard;
    void window.__rig.events.deviceMessageReceived.listen((record) => heard.push(record));
  });

  await test.step("the call queues the line and answers null", async () => {
    expect(await page.evaluate(() => window.__rig.commands.kestoV4SetUnitsReported(2, "inches"))).toBeNull();
    await device.waitForLine("U 3 1");
  });

  await test.step("the confirmation is one event with the exact payload", async () => {
    const confirmation = await host.waitForEvent((p) => p.message.type === "kestoV4AxisMessage");
    expect(confirmation.text).toBe(
      '{"message":{"deviceType":"kestoV4","type":"kestoV4AxisMessage","axis":2,"message":{"type":"unitsReportedSet","units_reported":"inches"}}}',
    );
    await rig.delivered();
    const heard = await page.evaluate(() => (window as unknown as { __heard: unknown[] }).__heard);
    expect(heard).toContainEqual({ event: "device-message-received", payload: JSON.parse(confirmation.text) });
    // The store's own listener folded it into the shown settings.
    const shown = (await store(page)).connectedDevice;
    expect(shown?.type === "kestoV4" && shown.settings.perAxisSettings[2]).toMatchObject({ unitsReported: "inches" });
  });
});

test("unplugging the device mid-poll leaves the page and the core answering", async ({ host, rig, page }) => {
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  const device = await host.sim.start({ model: "kestoV4", baud: 9600 });
  await rig.open("rig");
  const [port] = await scanThroughPage(page);
  await connectThroughStore(page, port!);

  // Readings keep the polling task busy with the line when the cable goes.
  await device.reading(0, 12.5);
  await host.waitForEvent((p) => p.message.type === "axisReading");
  await device.reading(1, 3.25);
  await device.unplug();

  // Every poll now fails; the device stays connected until the page lets go of it.
  expect(await page.evaluate(() => window.__rig.commands.getConnectedPort())).toEqual(port);
  expect(await page.evaluate(() => window.__rig.commands.kestoV4SetSerialEcho("enabled"))).toBeNull();
  expect(await scanThroughPage(page)).toEqual([]);
  expect(
    await page.evaluate(() => window.__rig.commands.kestoV4SetUnitsReported(8, "mm").catch((e: unknown) => e)),
  ).toBe("Invalid axis index");

  await page.evaluate(() => window.__rig.store.getState().disconnect());
  expect((await store(page)).connectedDevice).toBeNull();
  expect(await host.invoke("get_connected_port")).toBeNull();
  expect(errors).toEqual([]);
});

test.describe("at the program's own polling pace", () => {
  test.use({ pollPauseMs: undefined });

  test("a change queued just before a disconnect still reaches the device", async ({ host, rig, page }) => {
    const device = await host.sim.start({ model: "kestoV4", baud: 9600 });
    await rig.open("rig");
    const [port] = await scanThroughPage(page);
    await connectThroughStore(page, port!);

    // At 50 ms a pass, the connect's eight reading requests keep the line busy for seconds.
    expect(await page.evaluate(() => window.__rig.commands.kestoV4SetUnitsReported(1, "inches"))).toBeNull();
    expect(await device.receivedLines()).not.toContain("U 2 1");
    await page.evaluate(() => window.__rig.store.getState().disconnect());

    const line = await device.waitForLine("U 2 1", 5_000);
    const lines = await device.received();
    expect(lines.at(-1)).toEqual(line);
    expect((await store(page)).connectedDevice).toBeNull();
    expect(await host.invoke("get_connected_port")).toBeNull();
  });
});
