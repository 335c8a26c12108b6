// The built page: its files, its document, its theme and its notification area.
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { check, checkEqual, installPageHelpers, installStandInBridge, resolveColor, watchPage } from "./support/frame";
import { APP_ORIGIN, builtDirs, test } from "./support/rig";

const FONT_SUBSETS = ["latin", "latin-ext", "cyrillic", "cyrillic-ext", "greek", "greek-ext", "vietnamese"];

const TOKENS = {
  "--background": "oklch(100% 0 0)",
  "--foreground": "oklch(14.5% 0 0)",
  "--card": "oklch(100% 0 0)",
  "--card-foreground": "oklch(14.5% 0 0)",
  "--popover": "oklch(100% 0 0)",
  "--popover-foreground": "oklch(14.5% 0 0)",
  "--primary": "oklch(48.8% .243 264.376)",
  "--primary-foreground": "oklch(97% .014 254.604)",
  "--secondary": "oklch(96.7% .001 286.375)",
  "--secondary-foreground": "oklch(21% .006 285.885)",
  "--muted": "oklch(97% 0 0)",
  "--muted-foreground": "oklch(55.6% 0 0)",
  "--accent": "oklch(48.8% .243 264.376)",
  "--accent-foreground": "oklch(97% .014 254.604)",
  "--destructive": "oklch(58% .22 27)",
  "--border": "oklch(92.2% 0 0)",
  "--input": "oklch(92.2% 0 0)",
  "--ring": "oklch(70.8% 0 0)",
};

async function builtFiles(distDir: string) {
  const top = (await readdir(distDir)).sort();
  const assets = (await readdir(path.join(distDir, "assets"))).sort();
  const only = (end: string) => assets.filter((f) => f.endsWith(end));
  const scripts = only(".js");
  return {
    top,
    assets,
    scripts,
    entries: scripts.filter((f) => f.startsWith("index-")),
    sheets: only(".css"),
    fonts: only(".woff2"),
  };
}

test("the built page holds its entry, its panel chunks, one stylesheet and the fonts", async () => {
  const distDir = builtDirs().app;
  const { top, assets, scripts, entries, sheets, fonts } = await builtFiles(distDir);
  checkEqual("built page: top-level entries", top, ["assets", "favicon.svg", "index.html"]);
  check("built page: one entry script", entries.length === 1, scripts.join(", "));
  for (const panel of ["DravikV3Panel", "KestoV3Panel", "KestoV4Panel"]) {
    check(
      `built page: a chunk of its own for ${panel}`,
      scripts.filter((f) => f.startsWith(`${panel}-`)).length === 1,
      scripts.join(", "),
    );
  }
  check("built page: one stylesheet", sheets.length === 1, sheets.join(", "));
  checkEqual(
    "built page: nothing but scripts, the stylesheet and fonts",
    assets.length,
    scripts.length + sheets.length + fonts.length,
  );
  for (const subset of FONT_SUBSETS) {
    check(
      `built page: font file for subset ${subset}`,
      fonts.some((f) => f.startsWith(`inter-${subset}-wght-normal-`)),
    );
  }
  check("built page: seven font files", fonts.length === 7, fonts.join(", "));

  const css = await readFile(path.join(distDir, "assets", sheets[0] ?? "missing.css"), "utf8").catch(() => "");
  const urls = [...css.matchAll(/url\(([^)]+)\)/g)].map((m) => m[1]!.replace(/["']/g, ""));
  for (const url of urls) {
    check(
      `stylesheet url ${url} is an absolute path of a built file`,
      url.startsWith("/assets/") && assets.includes(url.slice(8)),
    );
  }
  checkEqual(
    "stylesheet names every font file",
    urls
      .filter((u) => u.endsWith(".woff2"))
      .map((u) => u.slice(8))
      .sort(),
    fonts,
  );
  check("stylesheet has no dark variant", !/prefers-color-scheme:\s*dark|\.dark\b/.test(css));
});

test("the document, its theme and its notification area", async ({ page }, testInfo) => {
  const origin = APP_ORIGIN;
  const built = await builtFiles(builtDirs().app);
  const state = { requests: [] as string[] };
  await page.addInitScript(installStandInBridge);
  watchPage(page, "page", state);
  const response = (await page.goto(`${origin}/index.html`, { waitUntil: "load" }))!;
  await page.waitForSelector('section[aria-label^="Notifications"]', { state: "attached" });
  await installPageHelpers(page);
  const source = await response.text();

  const doc = await page.evaluate((text) => {
    const parsed = new DOMParser().parseFromString(text, "text/html");
    const head = [...parsed.head.children].map((e) => ({
      tag: e.tagName.toLowerCase(),
      rel: e.getAttribute("rel"),
      type: e.getAttribute("type"),
      src: e.getAttribute("src") ?? e.getAttribute("href"),
      crossorigin: e.hasAttribute("crossorigin"),
    }));
    return {
      lang: parsed.documentElement.lang,
      charset: parsed.querySelector("meta[charset]")?.getAttribute("charset"),
      viewport: parsed.querySelector('meta[name="viewport"]')?.getAttribute("content"),
      title: parsed.title,
      head,
      body: [...parsed.body.children].map((e) => `${e.tagName.toLowerCase()}#${e.id}:${e.childElementCount}`),
      card: parsed.getElementById("root")?.querySelector("[data-slot=card]")?.textContent ?? null,
      starter: parsed.body.querySelector("script")?.textContent ?? "",
    };
  }, source);

  checkEqual("document: language", doc.lang, "en");
  checkEqual("document: character set", doc.charset?.toUpperCase(), "UTF-8");
  checkEqual("document: viewport", doc.viewport, "width=device-width, initial-scale=1.0");
  check("document: has a placeholder title", doc.title.length > 0);
  // The root holds the selection card as drawn before the script runs; a module after it starts
  // the entry script once the page has painted.
  checkEqual("document: body holds the root and the script's starter", doc.body, ["div#root:1", "script#:0"]);
  checkEqual(
    "document: the root holds the empty selection card",
    doc.card,
    "Select DeviceAvailable devices are refreshed automatically.",
  );
  check(
    "document: the starter imports the entry after the first paint",
    doc.starter.includes(`import("/assets/${built.entries[0]}")`) && doc.starter.includes('type: "paint"'),
    doc.starter,
  );
  const icon = doc.head.find((e) => e.rel === "icon");
  checkEqual("document: SVG favicon", [icon?.type, icon?.src], ["image/svg+xml", "/favicon.svg"]);
  const sheet = doc.head.find((e) => e.rel === "stylesheet");
  checkEqual("document: stylesheet", [sheet?.src, sheet?.crossorigin], [`/assets/${built.sheets[0]}`, true]);
  checkEqual(
    "document: no script in the head and one stylesheet",
    doc.head.filter((e) => e.tag === "script" || e.rel === "stylesheet").length,
    1,
  );

  const favicon = await page.evaluate(async () => {
    const r = await fetch("/favicon.svg");
    return [r.status, r.headers.get("content-type")];
  });
  checkEqual("favicon served", favicon, [200, "image/svg+xml"]);

  for (const [token, value] of Object.entries(TOKENS)) {
    checkEqual(`theme token ${token}`, await resolveColor(page, `var(${token})`), await resolveColor(page, value));
  }
  const live = await page.evaluate(() => {
    const probe = document.createElement("div");
    probe.style.width = "var(--radius)";
    document.body.appendChild(probe);
    const radius = getComputedStyle(probe).width;
    probe.remove();
    const body = getComputedStyle(document.body);
    return {
      radius,
      rootUserSelect: getComputedStyle(document.getElementById("root")!).userSelect,
      htmlFont: getComputedStyle(document.documentElement).fontFamily,
      bodyFont: body.fontFamily,
      bodyLineHeight: body.lineHeight,
      bodyBackground: body.backgroundColor,
      bodyColor: body.color,
      borderColour: getComputedStyle(document.getElementById("root")!).borderTopColor,
      toaster: document.querySelector("section[aria-label]")?.getAttribute("aria-label"),
    };
  });
  checkEqual("theme: radius", live.radius, "10px");
  checkEqual("root: text selection off", live.rootUserSelect, "none");
  checkEqual("document font", live.htmlFont, '"Inter Variable", sans-serif');
  checkEqual("body font", live.bodyFont, '"Inter Variable", sans-serif');
  checkEqual("body line height 1.5", live.bodyLineHeight, "24px");
  checkEqual("body background", live.bodyBackground, await resolveColor(page, "var(--background)"));
  checkEqual(
    "body background is white",
    await page.evaluate((c) => window.__pixel(c), live.bodyBackground),
    [255, 255, 255, 255],
  );
  checkEqual("body text", live.bodyColor, await resolveColor(page, "var(--foreground)"));
  checkEqual("every element's border colour", live.borderColour, await resolveColor(page, "var(--border)"));
  checkEqual("notification area label", live.toaster, "Notifications alt+T");

  await page.emulateMedia({ colorScheme: "dark" });
  checkEqual(
    "dark system setting: page stays light",
    await page.evaluate(() => window.__pixel(getComputedStyle(document.body).backgroundColor)),
    [255, 255, 255, 255],
  );
  await page.emulateMedia({ colorScheme: "light" });

  const strangers = state.requests.filter((url) => !url.startsWith(`${origin}/`));
  checkEqual("page: requests only its own origin", strangers, []);
  await page.screenshot({ path: testInfo.outputPath("page.png") });
});
