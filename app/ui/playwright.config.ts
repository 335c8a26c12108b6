// The Chromium tier: Debian's chromium, never a downloaded browser. The pages are built (or
// found) by the global set-up; see tests/browser/support/rig.ts for the fixtures.
import { availableParallelism } from "node:os";
import { defineConfig } from "@playwright/test";

const outDir = process.env.QORV_BROWSER_OUT ?? "node_modules/.cache/browser-test";

export default defineConfig({
  testDir: "tests/browser",
  testMatch: "**/*.spec.ts",
  outputDir: `${outDir}/results`,
  globalSetup: "./tests/browser/support/global-setup.ts",
  // Ceilings for a two-core machine under load (and for the rig's delayed-answer mode), not
  // checks of speed: a flow that is merely slow still passes.
  timeout: 180_000,
  expect: { timeout: 30_000 },
  // Each worker runs a browser, a test host and its simulated devices; on a two-core machine a
  // second worker starves the simulators past the protocol's reply budgets.
  workers: Number(process.env.QORV_BROWSER_WORKERS ?? (availableParallelism() > 2 ? 2 : 1)),
  forbidOnly: true,
  retries: 0,
  reporter: [["list"]],
  use: {
    browserName: "chromium",
    headless: true,
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
      ],
    },
    viewport: { width: 800, height: 600 },
    colorScheme: "light",
    screenshot: "only-on-failure",
    trace: "off",
  },
});
