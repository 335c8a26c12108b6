// Builds what the browser tests load: the page itself (unless QORV_UI_DIST names a build, as
// the CTest run does with the build that is embedded into the program) and the test pages (the
// component gallery, and the rig page: the page's own sources with handles for tests).
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");

export default async function globalSetup() {
  const outDir = path.resolve(uiDir, process.env.QORV_BROWSER_OUT ?? "node_modules/.cache/browser-test");
  const configFile = path.join(uiDir, "vite.config.ts");
  if (!process.env.QORV_UI_DIST) {
    const dist = path.join(outDir, "dist");
    await build({ configFile, root: uiDir, logLevel: "warn", build: { outDir: dist, emptyOutDir: true } });
    process.env.QORV_UI_DIST = dist;
  }
  process.env.QORV_UI_DIST = path.resolve(process.env.QORV_UI_DIST);

  const pagesRoot = path.join(uiDir, "tests", "browser");
  const pages = path.join(outDir, "pages");
  await build({
    configFile,
    root: pagesRoot,
    publicDir: false,
    logLevel: "warn",
    build: {
      outDir: pages,
      emptyOutDir: true,
      rollupOptions: {
        input: {
          gallery: path.join(pagesRoot, "gallery", "index.html"),
          rig: path.join(pagesRoot, "rig", "index.html"),
        },
      },
    },
  });
  process.env.QORV_UI_TEST_PAGES = pages;
}
