// The Kesto V4 panel's "DEFAULT" preset and a setting picked again, on the real page against the
// real core with a simulated device.
import type { Page } from "@playwright/test";
import { expect, test } from "./support/rig";

async function connectFirstDevice(page: Page) {
  await page.getByRole("button", { name: "Connect" }).click();
  await expect(page.getByText(/^Connected to: /)).toBeVisible();
}

test("DEFAULT reaches the device before the port closes, and the page reconnects to read it anew", async ({
  host,
  rig,
  page,
}) => {
  const device = await host.sim.start({ model: "kestoV4", baud: 9600, firmware: "2.10" });
  await rig.open("app");
  await connectFirstDevice(page);

  await page.getByRole("heading", { name: "DEFAULT", exact: true }).click();
  await expect(page.getByText("Select Device", { exact: true })).toBeVisible();
  await expect(page.getByRole("button", { name: "Connecting" })).toBeVisible();
  await expect(page.getByText(/^Connected to: /)).toHaveText(`Connected to: Kesto v4 @${device.port}:b9600 (fw: 2.10)`);

  // The page's side: the reset, 500 ms, the disconnect, 1000 ms, the connect with the old view.
  const [reset] = rig.callsOf("kesto_v4_device_default");
  const [disconnect] = rig.callsOf("disconnect_device");
  const connects = rig.callsOf("connect_device");
  expect(reset).toBeDefined();
  expect(disconnect!.at - reset!.at).toBeGreaterThanOrEqual(500);
  expect(connects).toHaveLength(2);
  expect(connects[1]!.at - disconnect!.at).toBeGreaterThanOrEqual(1000);
  expect(connects[1]!.args).toMatchObject({ port: { type: "kestoV4", comPort: device.port, settings: {} } });

  // The device's side: the factory-default line came in after the first connection's reads and
  // before the firmware query that opens the reconnect.
  const lines = await device.receivedLines();
  const reset_at = lines.findIndex((line) => line.startsWith("DEFAULT "));
  expect(reset_at, lines.join(" | ")).toBeGreaterThan(lines.indexOf("v"));
  expect(lines.indexOf("v", reset_at), lines.join(" | ")).toBeGreaterThan(reset_at);
  expect(lines.filter((line) => line.startsWith("DEFAULT "))).toHaveLength(1);
});

test("picking the shown value again sends it again, each time once the device has confirmed", async ({
  host,
  rig,
  page,
}) => {
  const device = await host.sim.start({ model: "kestoV4", baud: 9600 });
  await rig.open("app");
  await connectFirstDevice(page);

  const echo = page.getByRole("combobox", { name: "Serial Echo" });
  const shown = (await echo.textContent()) ?? "";
  for (let round = 1; round <= 2; round += 1) {
    await expect(echo).toBeEnabled();
    await echo.click();
    await page.getByRole("option", { name: shown, exact: true }).click();
    await expect.poll(() => rig.callsOf("kesto_v4_set_serial_echo").length).toBe(round);
    await expect(echo).toHaveText(shown);
  }
  const sent = rig.callsOf("kesto_v4_set_serial_echo").map((call) => call.args);
  expect(sent[0]).toEqual(sent[1]);
  await expect.poll(async () => (await device.receivedLines()).filter((line) => /^E [01]$/.test(line)).length).toBe(2);
});
