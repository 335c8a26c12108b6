import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";
import { bundleReport } from "./scripts/bundle-report.ts";
import { paintFirst } from "./scripts/prerender.ts";

export default defineConfig({
  // Absolute asset paths: the shell serves every file under its "/..." key from its own origin.
  base: "/",
  plugins: [react(), tailwindcss(), paintFirst(), ...(process.env.QORV_BUNDLE_REPORT ? [bundleReport()] : [])],
  resolve: {
    alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) },
  },
  build: {
    // Fonts and icons stay separate files so each font subset is fetched only when needed.
    assetsInlineLimit: 0,
    sourcemap: false,
    // No <link rel="modulepreload"> for a chunk's imports: the web view fails such links over the
    // program's asset scheme (a plain import of the same file loads), so each chunk loads its
    // imports itself when the panels are prefetched.
    modulePreload: false,
  },
  test: {
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "node",
    setupFiles: ["src/test/dom-setup.ts"],
    // DOM tests that open selects take seconds on a loaded machine; a slow run is not a failure.
    // The time-outs are ceilings for a two-core machine under load, not checks of speed.
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
