// One round trip per model on the full-stack rig: the shipped page against the real core and a
// simulated device. The page connects from its selection card; a device-wide and a per-axis (per-
// transmitter) change travel from their controls to the device as its exact lines, the device's
// confirmations update the controls, a reading opens the controls that wait for one, and the
// "Tarvexon Software" preset arrives as its exact sequence of lines.
import type { Page } from "@playwright/test";
import type { SimDevice } from "./support/host";
import { expect, test } from "./support/rig";

// A quick polling task, so that queued lines reach the device within a test's patience.
test.use({ pollPauseMs: 5 });

async function connect(page: Page, model: string) {
  await expect(page.getByText(model, { exact: true })).toBeVisible({ timeout: 90_000 });
  await page.getByRole("button", { name: "Connect" }).click();
  await expect(page.getByText("Connected to:")).toBeVisible({ timeout: 90_000 });
}

async function choose(page: Page, label: string, option: string) {
  await page.getByRole("combobox", { name: label }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
}

// The control shows the confirmed value and takes changes again.
async function expectConfirmed(page: Page, label: string, shown: string) {
  const control = page.getByRole("combobox", { name: label });
  await expect(control).toHaveText(shown);
  await expect(control).toBeEnabled();
}

// What the device received, one entry per line: the Kesto V3's simulator ends a line at a carriage
// return, so line feeds of the requests it is sent stay inside an entry.
async function received(device: SimDevice): Promise<string[]> {
  return (await device.receivedLines()).flatMap((entry) => entry.split("\n"));
}

// The setting lines (upper-case command words; queries and reading requests are lower case) that
// the device received from `from` on, once `count` of them have arrived.
async function settingLines(device: SimDevice, from: number, count: number): Promise<string[]> {
  let lines: string[] = [];
  await expect
    .poll(
      async () => {
        lines = (await received(device)).slice(from).filter((line) => /^[A-Z]/.test(line));
        return lines.length;
      },
      { timeout: 90_000 },
    )
    .toBeGreaterThanOrEqual(count);
  return lines;
}

async function lineCount(device: SimDevice): Promise<number> {
  return (await received(device)).length;
}

async function applySoftwarePreset(page: Page) {
  await page.getByRole("heading", { name: "Tarvexon Software" }).click();
}

const SERIAL_PRESET = ["E 1", "O 3", "D 0", "M 0", "T 0"];

test("Kesto V4: connect, change, confirm, open the gated controls, preset", async ({ host, rig, page }) => {
  const device = await host.sim.start({ model: "kestoV4", baud: 9600 });
  await rig.open("app");
  await connect(page, "Kesto v4");

  let from = await lineCount(device);
  await choose(page, "Serial Echo", "Disabled");
  expect(await settingLines(device, from, 1)).toEqual(["E 0"]);
  await expectConfirmed(page, "Serial Echo", "Disabled");

  from = await lineCount(device);
  await choose(page, "Units", "Inches");
  const units = await settingLines(device, from, 8);
  expect([...units].sort()).toEqual(["U 1 1", "U 2 1", "U 3 1", "U 4 1", "U 5 1", "U 6 1", "U 7 1", "U 8 1"]);
  await expectConfirmed(page, "Units", "Inches");

  await page.getByRole("tab", { name: /^Axis 2/ }).click();
  await expect(page.getByRole("combobox", { name: "Scale Direction" })).toBeDisabled();
  await device.reading(1, 12.5);
  await expect(page.getByRole("combobox", { name: "Scale Direction" })).toBeEnabled({ timeout: 90_000 });
  from = await lineCount(device);
  await choose(page, "Scale Direction", "Reversed");
  expect(await settingLines(device, from, 1)).toEqual(["S 2 1"]);
  await expectConfirmed(page, "Scale Direction", "Reversed");

  from = await lineCount(device);
  await applySoftwarePreset(page);
  const perAxis = (n: number) => [`U ${n} 0`, `S ${n} 0`, `G ${n} 0`, `OP ${n} 0`, `LM ${n} 1.00000`, `DR ${n} 3`];
  expect(await settingLines(device, from, 23)).toEqual([...SERIAL_PRESET, ...perAxis(1), ...perAxis(2), ...perAxis(3)]);
  await expectConfirmed(page, "Serial Echo", "Enabled");
});

test("Dravik V3: connect, change, confirm, open the gated controls, preset", async ({ host, rig, page }) => {
  const device = await host.sim.start({ model: "dravikV3", baud: 9600 });
  await rig.open("app");
  await connect(page, "Dravik v3");

  // A terminator with a line end: a reading ended by ";" alone is one line with whatever the
  // device sends next before a quiet pass (its status reply, say), so the single reading below
  // could be lost however right the program is.
  let from = await lineCount(device);
  await choose(page, "Terminator", "CR");
  expect(await settingLines(device, from, 1)).toEqual(["T 1"]);
  await expectConfirmed(page, "Terminator", "CR");

  from = await lineCount(device);
  await choose(page, "Encoder Sensitivity", "Sensitivity 3");
  const sensitivity = await settingLines(device, from, 3);
  expect([...sensitivity].sort()).toEqual(["ES 1 3", "ES 2 3", "ES 3 3"]);
  await expectConfirmed(page, "Encoder Sensitivity", "Sensitivity 3");

  await page.getByRole("tab", { name: /^Axis 3/ }).click();
  await expect(page.getByLabel("Linear Multiplier")).toBeDisabled();
  await device.reading(2, -4.25);
  await expect(page.getByLabel("Linear Multiplier")).toBeEnabled({ timeout: 90_000 });
  from = await lineCount(device);
  await page.getByLabel("Linear Multiplier").fill("1.5");
  await page.getByLabel("Linear Multiplier").press("Enter");
  expect(await settingLines(device, from, 1)).toEqual(["LM 3 1.50000"]);
  await expect(page.getByLabel("Linear Multiplier")).toHaveValue("1.50000");

  from = await lineCount(device);
  await applySoftwarePreset(page);
  const perAxis = (n: number) => [`U ${n} 0`, `S ${n} 0`, `G ${n} 0`, `LM ${n} 1.00000`, `DR ${n} 3`, `ES ${n} 0`];
  expect(await settingLines(device, from, 23)).toEqual([...SERIAL_PRESET, ...perAxis(1), ...perAxis(2), ...perAxis(3)]);
});

test("Kesto V3: connect, change, confirm, number field, preset", async ({ host, rig, page }) => {
  const device = await host.sim.start({
    model: "kestoV3",
    baud: 9600,
    transmitters: [
      { slot: 0, kind: "encoder" },
      { slot: 1, kind: "spc" },
      { slot: 2, kind: "encoder" },
    ],
  });
  await rig.open("app");
  await connect(page, "Kesto v3");
  await expect(page.getByRole("tab", { name: "Tx 4 (Not Connected)" })).toBeDisabled();

  let from = await lineCount(device);
  await choose(page, "Output Mode", "Position + Units + Tx + Signal");
  expect(await settingLines(device, from, 1)).toEqual(["O 4"]);
  await expectConfirmed(page, "Output Mode", "Position + Units + Tx + Signal");

  from = await lineCount(device);
  await choose(page, "Units", "DRO Defined");
  const units = await settingLines(device, from, 3);
  expect([...units].sort()).toEqual(["U 1 2", "U 2 2", "U 3 2"]);
  await expectConfirmed(page, "Units", "DRO Defined");

  from = await lineCount(device);
  const channel = page.getByLabel("RF Channel");
  await channel.fill("12");
  await channel.press("Enter");
  expect(await settingLines(device, from, 1)).toEqual(["F 12"]);
  await expect(channel).toHaveValue("12");

  from = await lineCount(device);
  await applySoftwarePreset(page);
  const perTransmitter = (n: number) => [`U ${n} 0`, `S ${n} 0`, `G ${n} 0`];
  expect(await settingLines(device, from, 14)).toEqual([
    "E 1",
    "O 3",
    "D \t",
    "M 0",
    "T 0",
    ...perTransmitter(1),
    ...perTransmitter(2),
    ...perTransmitter(3),
  ]);
});

// A confirmation that holds the delimiter in force splits like a reading; it still reaches the page.
test("Kesto V3: a new delimiter is confirmed in the field", async ({ host, rig, page }) => {
  const device = await host.sim.start({ model: "kestoV3", baud: 9600, transmitters: [{ slot: 0, kind: "encoder" }] });
  await rig.open("app");
  await connect(page, "Kesto v3");

  const field = page.getByLabel("Delimiter (ASCII Code)");
  await expect(field).toHaveValue("44");
  const from = await lineCount(device);
  await field.fill("59");
  await field.press("Enter");
  expect(await settingLines(device, from, 1)).toEqual(["D ;"]);
  await expect(field).toHaveValue("59", { timeout: 30_000 });
});

test("Dravik V3: re-picking the comma in force is confirmed", async ({ host, rig, page }) => {
  const device = await host.sim.start({ model: "dravikV3", baud: 9600 });
  await rig.open("app");
  await connect(page, "Dravik v3");
  await expect(page.getByRole("combobox", { name: "Delimiter" })).toHaveText("Comma");

  const from = await lineCount(device);
  await choose(page, "Delimiter", "Comma");
  expect(await settingLines(device, from, 1)).toEqual(["D 2"]);
  await expectConfirmed(page, "Delimiter", "Comma");
});
