// The setting controls in a real browser on the Kesto V4 panel: the not-reported warning beside a
// disabled select, and one pick on All Axes sending all eight commands before any answer.
import { expect, test } from "./support/rig";
import type { Answer } from "./support/host";

test.beforeEach(async ({ host, rig, page }) => {
  await host.sim.start({ model: "kestoV4", baud: 9600 });
  await rig.open("app");
  await page.getByRole("button", { name: "Connect" }).click();
  await expect(page.getByText(/^Connected to: /)).toBeVisible();
});

test("the warning beside a select held back by reporting shows its tooltip under the pointer", async ({ page }) => {
  const direction = page.getByRole("combobox", { name: "Scale Direction" });
  await expect(direction).toBeDisabled();
  const warning = direction.locator("xpath=..").getByRole("img", { name: "Not reported" });
  await warning.hover();
  await expect(page.getByRole("tooltip")).toHaveText(
    "At least one axis has not reported, this setting cannot be applied.",
  );
});

test("a pick on All Axes sends all eight commands before the first answer", async ({ rig, page }) => {
  const release: Array<() => void> = [];
  rig.intercept(
    "kesto_v4_set_units_reported",
    () => new Promise<Answer>((resolve) => release.push(() => resolve({ ok: true, value: null }))),
  );

  const units = page.getByRole("combobox", { name: "Units" });
  await units.click();
  await page.getByRole("option", { name: "Inches", exact: true }).click();

  await expect.poll(() => release.length).toBe(8);
  expect(rig.callsOf("kesto_v4_set_units_reported").map((call) => call.args)).toEqual(
    [0, 1, 2, 3, 4, 5, 6, 7].map((axis) => ({ axis, units: "inches" })),
  );
  // Pending on all eight axes while the commands travel.
  await expect(units).toBeDisabled();
  for (const answer of release) answer();
});
