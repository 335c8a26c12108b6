// The device store's timers in the real bundle, on the page's clock, against the real core: the
// restore at load, the port poll loop's 1000/3000 ms rhythm with at most one scan outstanding,
// and the reconnect 1000 ms after a disconnect.
import type { Page } from "@playwright/test";
import type { Answer } from "./support/host";
import { expect, holdsWithin, pageNow, pauseClock, test } from "./support/rig";

const store = (page: Page) => page.evaluate(() => window.__rig.store.getState());

test("at load the shipped page asks for the held device in one go and scans nothing unasked", async ({
  host,
  rig,
  page,
}) => {
  const device = await host.sim.start({ model: "kestoV4", baud: 9600 });
  const [port] = await host.invoke<unknown[]>("get_available_ports");
  await host.invoke("connect_device", { port });

  // The first answer waits until the second request has come (or 5 s have passed).
  let bothOutstanding = false;
  rig.intercept("get_connected_port", async () => {
    bothOutstanding = await holdsWithin(() => rig.callsOf("get_current_settings").length === 1, 5_000);
    return undefined;
  });
  // The page's timers stand from its first moment: however slowly the answers come, the port poll
  // loop cannot take its first look (1000 ms after load, while the card still shows) before the
  // held device is shown. The answers themselves need no timer.
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1000);
  await rig.open("app");
  await rig.waitForCalls("get_current_settings", 1);
  await expect.poll(() => bothOutstanding).toBe(true);
  expect(rig.calls.slice(0, 2).map((c) => c.cmd)).toEqual(["get_connected_port", "get_current_settings"]);

  // Nobody asked for the port poll: once the held device is shown, its loop looks every 3 s and
  // calls nothing.
  await expect(page.getByText(/^Connected to: Kesto v4 @/)).toBeVisible();
  await page.clock.runFor(10_000);
  expect(rig.callsOf("get_available_ports")).toEqual([]);
  expect(rig.callsOf("connect_device")).toEqual([]);
  expect(await host.invoke("get_connected_port")).toEqual({
    type: "kestoV4",
    comPort: device.port,
    baudRate: "b9600",
    fwVersion: "4.2",
  });
});

test("the port poll runs within 3 s of a start request, then 1000 ms after each scan ends", async ({
  host,
  rig,
  page,
}) => {
  const device = await host.sim.start({ model: "kestoV4", baud: 9600 });
  let release: () => void = () => {};
  const released = new Promise<void>((resolve) => (release = resolve));
  let held = true;
  rig.intercept("get_available_ports", async (_args, passOn): Promise<Answer> => {
    if (held) await released;
    return passOn();
  });
  await page.clock.install();
  await rig.open("rig");
  await pauseClock(page);

  const requested = await pageNow(page);
  await page.evaluate(() => window.__rig.store.getState().requestPollingStart());
  await page.clock.runFor(3000);
  const [first] = await rig.waitForCalls("get_available_ports", 1);
  expect(first!.at - requested).toBeLessThanOrEqual(3000);

  // While the scan is out, no other starts, however long it takes.
  await page.clock.runFor(5000);
  expect(rig.callsOf("get_available_ports")).toHaveLength(1);
  held = false;
  release();
  await expect.poll(async () => (await store(page)).availablePorts.map((p) => p.comPort)).toEqual([device.port]);

  const answered = await pageNow(page);
  await page.clock.runFor(999);
  expect(rig.callsOf("get_available_ports")).toHaveLength(1);
  await page.clock.runFor(1);
  const calls = await rig.waitForCalls("get_available_ports", 2);
  expect(calls[1]!.at - answered).toBe(1000);

  // A stop request: the scan out still lands, and no other follows.
  await page.evaluate(() => window.__rig.store.getState().requestPollingStop());
  await page.clock.runFor(10_000);
  expect(rig.callsOf("get_available_ports")).toHaveLength(2);
});

test("a disconnect with reconnect connects the previous device again 1000 ms later", async ({ host, rig, page }) => {
  const device = await host.sim.start({ model: "kestoV4", baud: 9600, firmware: "4.2" });
  await page.clock.install();
  await rig.open("rig");
  const [port] = await page.evaluate(() => window.__rig.commands.getAvailablePorts());
  await page.evaluate((p) => window.__rig.store.getState().connect(p), port!);
  const shown = (await store(page)).connectedDevice;
  expect(shown).not.toBeNull();
  await pauseClock(page);

  await page.evaluate(() => window.__rig.store.getState().disconnect(true));
  const disconnected = await pageNow(page);
  const state = await store(page);
  expect(state.connectedDevice).toBeNull();
  expect(state.connectingTo).toEqual(shown);
  expect(await host.invoke("get_connected_port")).toBeNull();

  await page.clock.runFor(999);
  expect(rig.callsOf("connect_device")).toHaveLength(1);
  // The notification area draws on its own timers: shown by now.
  await expect(page.locator("[data-sonner-toast] [data-title]")).toHaveText("Reconnecting...");
  await expect(page.locator("[data-sonner-toast] [data-description]")).toHaveText(
    `Attempting to reconnect to the device Kesto v4 @${device.port}:b9600 (fw: 4.2)...`,
  );
  await page.clock.runFor(1);
  const connects = await rig.waitForCalls("connect_device", 2);
  expect(connects[1]!.at - disconnected).toBe(1000);
  // The whole previous view travels as the port; the core reads only the port's keys.
  expect(connects[1]!.args).toEqual({ port: shown });

  await expect.poll(async () => (await store(page)).connectedDevice?.comPort).toBe(device.port);
  expect(await host.invoke("get_connected_port")).toEqual(port);
});
