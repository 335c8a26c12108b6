// Device selection and the connection header, on the real page against the real core with a
// simulated device: finding it, connecting, disconnecting, and a connection that keeps failing.
import { expect, test } from "./support/rig";

const card = (page: import("@playwright/test").Page) =>
  page.locator("[data-slot=card]").filter({ has: page.getByText("Select Device", { exact: true }) });

test("the card lists a simulated device; Connect shows the header, Disconnect returns to the card", async ({
  host,
  rig,
  page,
}) => {
  const device = await host.sim.start({ model: "kestoV4", baud: 9600, firmware: "2.10" });
  await rig.open("app");

  const item = card(page).locator("[data-slot=item]");
  await expect(item).toHaveCount(1);
  await expect(item.locator("[data-slot=item-title]")).toHaveText("Kesto v4");
  await expect(item.locator("[data-slot=item-content] p")).toHaveText(`@${device.port}:b9600 (fw: 2.10)`);

  await item.getByRole("button", { name: "Connect" }).click();
  await expect(page.getByText("Connected to: ", { exact: false })).toHaveText(
    `Connected to: Kesto v4 @${device.port}:b9600 (fw: 2.10)`,
  );
  await expect(card(page)).toHaveCount(0);
  expect(rig.callsOf("connect_device")).toHaveLength(1);

  await page.getByRole("button", { name: "Disconnect" }).click();
  await expect(card(page)).toBeVisible();
  await expect(page.getByText("Connected to: ", { exact: false })).toHaveCount(0);
  // The poll runs again and finds the device once more; no reconnect follows.
  await expect(card(page).locator("[data-slot=item-title]")).toHaveText("Kesto v4");
  expect(rig.callsOf("disconnect_device")).toHaveLength(1);
  expect(rig.callsOf("connect_device")).toHaveLength(1);
  expect(await host.invoke("get_connected_port")).toBeNull();
});

test("a connection that fails six times shows one Connection Error and the list again", async ({ host, rig, page }) => {
  const device = await host.sim.start({ model: "kestoV4", baud: 9600 });
  // The device is found (it answers the firmware query) but garbles its echo setting, so every
  // connect fails in the core itself while later scans still find it.
  await device.override("e", ["Echo Mode = maybe"]);
  await rig.open("app");
  const item = card(page).locator("[data-slot=item]");
  await expect(item.locator("[data-slot=item-title]")).toHaveText("Kesto v4");

  await item.getByRole("button", { name: "Connect" }).click();
  await expect(item.getByRole("button", { name: "Connecting" })).toBeVisible();

  const toast = page.locator("[data-sonner-toast]").filter({ hasText: "Connection Error" });
  await expect(toast).toHaveCount(1, { timeout: 60_000 });
  await expect(toast).toContainText("Connection failed: ");
  expect(rig.callsOf("connect_device")).toHaveLength(6);
  await expect(card(page).getByRole("button", { name: "Connect" })).toHaveCount(1);
  // The poll is requested again; a scan starts only after the one before it has answered, so two
  // new scans mean that one has answered since, and the device stays listed.
  const scans = rig.callsOf("get_available_ports").length;
  await expect.poll(() => rig.callsOf("get_available_ports").length, { timeout: 90_000 }).toBeGreaterThan(scans + 1);
  await expect(card(page).getByRole("button", { name: "Connect" })).toHaveCount(1);
  expect(rig.callsOf("connect_device")).toHaveLength(6);
});

// Script files the page fetched, by file name, with their start on the page's clock.
async function scriptsFetched(page: import("@playwright/test").Page) {
  return page.evaluate(() =>
    performance
      .getEntriesByType("resource")
      .filter((e) => new URL(e.name).pathname.endsWith(".js"))
      .map((e) => ({ file: new URL(e.name).pathname.split("/").pop()!, start: e.startTime })),
  );
}

test("the card paints before any script is fetched; the panels come after, and a connect shows one at once", async ({
  host,
  rig,
  page,
}) => {
  const device = await host.sim.start({ model: "kestoV4", baud: 9600, firmware: "2.10" });
  await rig.open("app");
  await expect(card(page).locator("[data-slot=item-title]")).toHaveText("Kesto v4");

  const firstPaint = await page.evaluate(
    () => performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? null,
  );
  expect(firstPaint).not.toBeNull();
  // No script before the first paint (the card is in the document); the entry and the panels after it.
  const panels = ["DravikV3Panel", "KestoV3Panel", "KestoV4Panel"];
  const panelChunks = async () =>
    (await scriptsFetched(page)).filter((s) => panels.some((name) => s.file.startsWith(`${name}-`))).length;
  await expect.poll(panelChunks).toBe(panels.length);
  const fetched = await scriptsFetched(page);
  const beforePaint = fetched.filter((s) => s.start < firstPaint!).map((s) => s.file);
  expect(beforePaint).toEqual([]);
  expect(fetched.filter((s) => s.file.startsWith("index-"))).toHaveLength(1);

  const requestedLater: string[] = [];
  page.on("request", (request) => {
    if (request.url().endsWith(".js")) requestedLater.push(request.url());
  });
  await card(page).getByRole("button", { name: "Connect" }).click();
  await expect(page.getByRole("heading", { name: "Presets" })).toBeVisible();
  await expect(page.getByText("Connected to: ", { exact: false })).toHaveText(
    `Connected to: Kesto v4 @${device.port}:b9600 (fw: 2.10)`,
  );
  // The panel came from the prefetched chunks: the connect fetched no script.
  expect(requestedLater).toEqual([]);
});
