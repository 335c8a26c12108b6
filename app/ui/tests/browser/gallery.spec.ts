// The component gallery: each basic component's structure and looks, the bridge seam of
// src/lib/ipc.ts against a stand-in bridge, the font subsets and the notification area.
import path from "node:path";
import type { Page } from "@playwright/test";
import {
  check,
  checkColours,
  checkEqual,
  installPageHelpers,
  installStandInBridge,
  near,
  resolveColor,
  styleOf,
  styleOrNull,
  watchPage,
} from "./support/frame";
import { PAGES_ORIGIN, pauseClock, test } from "./support/rig";

const BUTTON_VARIANTS: [string, Record<string, string>][] = [
  [
    "default",
    { "background-color": "var(--primary)", color: "var(--primary-foreground)", "border-top-color": "transparent" },
  ],
  ["outline", { "background-color": "var(--background)", "border-top-color": "var(--border)" }],
  ["secondary", { "background-color": "var(--secondary)", color: "var(--secondary-foreground)" }],
  ["ghost", { "background-color": "transparent", "border-top-color": "transparent" }],
  [
    "destructive",
    { "background-color": "color-mix(in oklab, var(--destructive) 10%, transparent)", color: "var(--destructive)" },
  ],
  ["link", { "background-color": "transparent", color: "var(--primary)" }],
];

// id suffix, height, square, corner radius, font size
const BUTTON_SIZES: [string, number, boolean, string, string][] = [
  ["default", 32, false, "10px", "14px"],
  ["xs", 24, false, "8px", "12px"],
  ["sm", 28, false, "8px", "12.8px"],
  ["lg", 36, false, "10px", "14px"],
  ["icon", 32, true, "10px", "14px"],
  ["icon-xs", 24, true, "8px", "14px"],
  ["icon-sm", 28, true, "8px", "14px"],
  ["icon-lg", 36, true, "10px", "14px"],
];

const STATIC_SLOTS = [
  "button",
  "card",
  "card-header",
  "card-title",
  "item",
  "item-content",
  "item-title",
  "item-actions",
  "label",
  "input",
  "select-trigger",
  "select-value",
  "tooltip-trigger",
];

async function checkButtons(page: Page) {
  for (const [variant, colours] of BUTTON_VARIANTS) {
    await checkColours(page, `button ${variant}`, `#btn-${variant}`, colours);
    const s = await styleOf(page, `#btn-${variant}`, [
      "border-top-width",
      "font-size",
      "font-weight",
      "white-space",
      "user-select",
      "border-top-left-radius",
    ]);
    checkEqual(
      `button ${variant}: common look`,
      [
        s["border-top-width"],
        s["font-size"],
        s["font-weight"],
        s["white-space"],
        s["user-select"],
        s["border-top-left-radius"],
      ],
      ["1px", "14px", "500", "nowrap", "none", "10px"],
    );
  }
  for (const [size, height, square, radius, fontSize] of BUTTON_SIZES) {
    const s = await styleOf(page, `#btn-size-${size}`, ["border-top-left-radius", "font-size"]);
    check(`button size ${size}: height`, near(s.height, height), `${s.height}`);
    if (square) check(`button size ${size}: square`, near(s.width, height), `${s.width}`);
    checkEqual(
      `button size ${size}: corners and text`,
      [s["border-top-left-radius"], s["font-size"]],
      [radius, fontSize],
    );
  }

  await page.hover("#btn-outline");
  await checkColours(page, "outline button on hover", "#btn-outline", {
    "background-color": "var(--muted)",
    color: "var(--foreground)",
  });
  await page.hover("#btn-default");
  await checkColours(page, "default button on hover: unchanged", "#btn-default", {
    "background-color": "var(--primary)",
  });
  await page.mouse.move(1, 1);

  const disabled = await styleOf(page, "#btn-disabled", ["opacity", "pointer-events"]);
  checkEqual("disabled button", [disabled.opacity, disabled["pointer-events"]], ["0.5", "none"]);
  const override = await styleOf(page, "#btn-override", ["padding-left"]);
  check("caller's height wins over the size's", near(override.height, 48), `${override.height}`);
  checkEqual("caller's padding wins over the size's", override["padding-left"], "24px");
}

async function checkCards(page: Page) {
  const props = ["padding-top", "padding-left", "row-gap", "border-top-left-radius", "overflow", "box-shadow"] as const;
  const card = await styleOf(page, "#card-default", props);
  checkEqual(
    "card: padding, gap, corners, clipping",
    [card["padding-top"], card["padding-left"], card["row-gap"], card["border-top-left-radius"], card.overflow],
    ["16px", "0px", "16px", "14px", "hidden"],
  );
  check("card: hairline ring instead of a border", card["box-shadow"].includes("0px 0px 0px 1px"), card["box-shadow"]);
  await checkColours(page, "card", "#card-default", {
    "background-color": "var(--card)",
    color: "var(--card-foreground)",
  });
  const header = await styleOf(page, "#card-default-header", ["padding-left", "display", "row-gap"]);
  checkEqual("card header", [header["padding-left"], header.display, header["row-gap"]], ["16px", "grid", "4px"]);
  const title = await styleOf(page, "#card-default-title", ["font-size", "line-height", "font-weight"]);
  checkEqual("card title", [title["font-size"], title["line-height"], title["font-weight"]], ["16px", "22px", "500"]);

  const small = await styleOf(page, "#card-sm", props);
  checkEqual("small card: padding and gap", [small["padding-top"], small["row-gap"]], ["12px", "12px"]);
  const smallHeader = await styleOf(page, "#card-sm-header", ["padding-left"]);
  checkEqual("small card header", smallHeader["padding-left"], "12px");
  const smallTitle = await styleOf(page, "#card-sm-title", ["font-size"]);
  checkEqual("small card title", smallTitle["font-size"], "14px");

  const padded = await styleOf(page, "#card-override", props);
  checkEqual(
    "card with caller's 1rem padding on every side",
    [padded["padding-top"], padded["padding-left"]],
    ["16px", "16px"],
  );
}

async function checkItemsAndFields(page: Page) {
  const item = await styleOf(page, "#item-outline", [
    "column-gap",
    "padding-top",
    "padding-left",
    "border-top-left-radius",
    "flex-wrap",
    "align-items",
  ]);
  checkEqual(
    "item: look",
    [
      item["column-gap"],
      item["padding-top"],
      item["padding-left"],
      item["border-top-left-radius"],
      item["flex-wrap"],
      item["align-items"],
    ],
    ["10px", "10px", "12px", "10px", "wrap", "center"],
  );
  await checkColours(page, "outline item", "#item-outline", { "border-top-color": "var(--border)" });
  const contents = await page.evaluate(() =>
    ["#item-content", "#item-content-second", "#item-xs-content"].map((s) => {
      const style = getComputedStyle(document.querySelector(s)!);
      return [style.flexGrow, style.flexDirection, style.rowGap];
    }),
  );
  checkEqual("item contents: first takes the free width, second keeps its own, xs has no gap", contents, [
    ["1", "column", "4px"],
    ["0", "column", "4px"],
    ["1", "column", "0px"],
  ]);
  const title = await styleOf(page, "#item-title", ["white-space", "overflow", "font-weight", "font-size"]);
  checkEqual(
    "item title: one line, cut off",
    [title["white-space"], title.overflow, title["font-weight"], title["font-size"]],
    ["nowrap", "hidden", "500", "14px"],
  );
  const actions = await styleOf(page, "#item-actions", ["column-gap", "display"]);
  checkEqual("item actions", [actions.display, actions["column-gap"]], ["flex", "8px"]);
  const muted = await styleOf(page, "#item-muted", ["padding-top", "padding-left", "column-gap"]);
  checkEqual("xs item", [muted["padding-top"], muted["padding-left"], muted["column-gap"]], ["8px", "10px", "8px"]);
  await checkColours(page, "muted item", "#item-muted", {
    "background-color": "color-mix(in oklab, var(--muted) 50%, transparent)",
    "border-top-color": "transparent",
  });

  const label = await styleOf(page, "#label", ["font-size", "line-height", "font-weight", "user-select"]);
  checkEqual(
    "label",
    [label["font-size"], label["line-height"], label["font-weight"], label["user-select"]],
    ["14px", "14px", "500", "none"],
  );

  const input = await styleOf(page, "#input", ["font-size", "border-top-left-radius", "padding-left"]);
  check("input: height", near(input.height, 32), `${input.height}`);
  checkEqual(
    "input: small text above the breakpoint, corners, padding",
    [input["font-size"], input["border-top-left-radius"], input["padding-left"]],
    ["14px", "10px", "10px"],
  );
  await checkColours(page, "input", "#input", {
    "border-top-color": "var(--input)",
    "background-color": "transparent",
  });
  const off = await styleOf(page, "#input-disabled", ["opacity", "cursor"]);
  checkEqual("disabled input", [off.opacity, off.cursor], ["0.5", "not-allowed"]);
  await checkColours(page, "disabled input", "#input-disabled", {
    "background-color": "color-mix(in oklab, var(--input) 50%, transparent)",
  });
  await checkColours(page, "invalid input", "#input-invalid", { "border-top-color": "var(--destructive)" });
  await page.focus("#input");
  await checkColours(page, "focused input", "#input", { "border-top-color": "var(--ring)" });
  const focused = await styleOf(page, "#input", ["box-shadow"]);
  check("focused input: 3 px ring", focused["box-shadow"].includes("0px 0px 0px 3px"), focused["box-shadow"]);
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());

  await page.setViewportSize({ width: 700, height: 600 });
  checkEqual(
    "input: base text below the breakpoint",
    (await styleOf(page, "#input", ["font-size"]))["font-size"],
    "16px",
  );
  await page.setViewportSize({ width: 800, height: 600 });
}

async function checkSelects(page: Page, outDir: string) {
  const trigger = await styleOf(page, "#select-short", [
    "border-top-left-radius",
    "white-space",
    "padding-left",
    "padding-right",
  ]);
  check("select trigger: height", near(trigger.height, 32), `${trigger.height}`);
  check("select trigger: as wide as its content", trigger.width < 160, `${trigger.width}`);
  checkEqual(
    "select trigger: look",
    [trigger["border-top-left-radius"], trigger["white-space"], trigger["padding-left"], trigger["padding-right"]],
    ["10px", "nowrap", "10px", "8px"],
  );
  await checkColours(page, "select trigger", "#select-short", { "border-top-color": "var(--input)" });
  checkEqual("select trigger: shows the chosen label", (await page.textContent("#select-short"))?.trim(), "Bravo");
  const chevron = await styleOrNull(page, "#select-short svg", []);
  check("select trigger: 16 px chevron", chevron !== null && near(chevron.width, 16));
  await checkColours(page, "select chevron", "#select-short svg", { color: "var(--muted-foreground)" });

  await page.click("#select-short");
  await page.waitForSelector('[data-slot="select-content"]', { state: "visible" });
  const content = await page.evaluate(() => {
    const el = document.querySelector('[data-slot="select-content"]')!;
    const style = getComputedStyle(el);
    return {
      role: el.querySelector('[role="listbox"]') ? "listbox" : el.getAttribute("role"),
      items: [...el.querySelectorAll('[data-slot="select-item"]')].map((i) => [
        i.textContent,
        i.querySelector("svg") !== null,
      ]),
      side: el.getAttribute("data-side"),
      animations: el.getAnimations().length,
      zIndex: style.zIndex,
      minWidth: el.getBoundingClientRect().width,
      background: style.backgroundColor,
    };
  });
  checkEqual("open select: listbox", content.role, "listbox");
  checkEqual("open select: items in order, check mark on the chosen one", content.items, [
    ["Alpha", false],
    ["Bravo", true],
    ["Charlie", false],
  ]);
  checkEqual("open select over the trigger: no motion", [content.side, content.animations], [null, 0]);
  checkEqual("open select: above the page", content.zIndex, "50");
  check("open select: at least 9rem wide", content.minWidth >= 144, `${content.minWidth}`);
  checkEqual("open select: popover background", content.background, await resolveColor(page, "var(--popover)"));
  await page.hover('[data-slot="select-item"]:has-text("Charlie")');
  await page.waitForSelector('[data-slot="select-item"][data-highlighted]:has-text("Charlie")');
  await checkColours(
    page,
    "highlighted select item is the primary blue",
    '[data-slot="select-item"][data-highlighted]',
    {
      "background-color": "var(--accent)",
      color: "var(--accent-foreground)",
    },
  );
  await page.screenshot({ path: path.join(outDir, "gallery-select.png") });
  await page.click('[data-slot="select-item"]:has-text("Charlie")');
  await page.waitForSelector('[data-slot="select-content"]', { state: "detached" });
  checkEqual("select: the picked value is shown", (await page.textContent("#select-short"))?.trim(), "Charlie");

  checkEqual(
    "select without a value: placeholder",
    (await page.textContent("#select-placeholder"))?.trim(),
    "Pick one",
  );
  await checkColours(page, "select placeholder", "#select-placeholder", { color: "var(--muted-foreground)" });
  const smallTrigger = await styleOf(page, "#select-placeholder", ["border-top-left-radius"]);
  check("small select trigger: height", near(smallTrigger.height, 28), `${smallTrigger.height}`);
  checkEqual("small select trigger: corners", smallTrigger["border-top-left-radius"], "8px");
  await page.click("#select-placeholder");
  await page.waitForSelector('[data-slot="select-content"]', { state: "visible" });
  const popper = await page.evaluate(async () => {
    const el = document.querySelector('[data-slot="select-content"]')!;
    const animation = el.getAnimations().map((a) => (a as CSSAnimation).animationName);
    await window.__settled('[data-slot="select-content"]');
    const trigger = document.getElementById("select-placeholder")!.getBoundingClientRect();
    const box = el.getBoundingClientRect();
    return {
      side: el.getAttribute("data-side"),
      animation,
      gap: box.top - trigger.bottom,
      wideEnough: box.width >= Math.max(trigger.width, 144) - 0.5,
    };
  });
  checkEqual(
    "popper select: opens below with the pop-up motion",
    [popper.side, popper.animation],
    ["bottom", ["popup-enter"]],
  );
  check("popper select: 4 px below the trigger", near(popper.gap, 4), `${popper.gap}`);
  check("popper select: as wide as the trigger and at least 9rem", popper.wideEnough);
  await page.keyboard.press("Escape");
  await page.waitForSelector('[data-slot="select-content"]', { state: "detached" });

  await page.click("#select-long");
  await page.waitForSelector('[data-slot="select-content"]', { state: "visible" });
  await page.waitForSelector('[data-slot="select-scroll-down-button"]', { state: "visible" });
  await checkColours(page, "select scroll button", '[data-slot="select-scroll-down-button"]', {
    "background-color": "var(--popover)",
  });
  await page.keyboard.press("Escape");
  await page.waitForSelector('[data-slot="select-content"]', { state: "detached" });
}

async function checkTooltip(page: Page, outDir: string) {
  // With the clock stopped, a tooltip that waits any delay beyond 1 ms can never open.
  await pauseClock(page);
  const box = (await page.locator("#tooltip-trigger").boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 2 });
  await page.clock.runFor(1);
  const appeared = await page
    .waitForSelector('[data-slot="tooltip-content"]', { state: "visible", timeout: 30_000 })
    .then(
      () => true,
      () => false,
    );
  await page.clock.resume();
  check("tooltip opens at once on hover", appeared);
  if (!appeared) return;
  const tip = await page.evaluate(async () => {
    const el = (await window.__settled('[data-slot="tooltip-content"]'))!;
    const trigger = document.getElementById("tooltip-trigger")!.getBoundingClientRect();
    const box = el.getBoundingClientRect();
    const style = getComputedStyle(el);
    // The arrow's box sits below the bubble; the offset is measured from it, as the popper places it.
    const arrow = el.querySelector("svg")?.parentElement?.getBoundingClientRect();
    return {
      text: el.firstChild?.textContent,
      side: el.getAttribute("data-side"),
      gap: trigger.top - (arrow?.bottom ?? box.bottom),
      centred: Math.abs((box.left + box.right) / 2 - (trigger.left + trigger.right) / 2),
      fontSize: style.fontSize,
      arrow: el.querySelector("svg") !== null,
    };
  });
  checkEqual(
    "tooltip: text, side, text size, arrow",
    [tip.text, tip.side, tip.fontSize, tip.arrow],
    ["Tooltip text", "top", "12px", true],
  );
  check("tooltip: 4 px above the trigger", near(tip.gap, 4), `${tip.gap}`);
  check("tooltip: centred on the trigger", tip.centred <= 1, `${tip.centred}`);
  await checkColours(page, "tooltip: inverted colours", '[data-slot="tooltip-content"]', {
    "background-color": "var(--foreground)",
    color: "var(--background)",
  });
  await page.screenshot({ path: path.join(outDir, "gallery-tooltip.png") });
  await page.mouse.move(1, 1, { steps: 5 });
  await page.waitForSelector('[data-slot="tooltip-content"]', { state: "detached" });
}

async function checkSlotsAndSelection(page: Page) {
  const missing = await page.evaluate(
    (slots) => slots.filter((s) => !document.querySelector(`[data-slot="${s}"]`)),
    STATIC_SLOTS,
  );
  checkEqual("every component marks its root with data-slot", missing, []);

  const box = (await page.locator("#card-default-title").boundingBox())!;
  await page.mouse.move(box.x - 20, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width + 20, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  checkEqual(
    "dragging across the page selects no text",
    await page.evaluate(() => window.getSelection()?.toString()),
    "",
  );
  await page.mouse.move(1, 1);
}

async function checkIpc(page: Page) {
  await page.click("#ipc-ok");
  await page.waitForFunction(() => document.getElementById("ipc-result")?.textContent !== "");
  checkEqual("bridge: result passes through", await page.textContent("#ipc-result"), "ok:null");
  await page.click("#ipc-fail");
  await page.waitForFunction(() => document.getElementById("ipc-result")?.textContent?.startsWith("error"));
  checkEqual(
    "bridge: the error text itself reaches the caller",
    await page.textContent("#ipc-result"),
    "error:string:Invalid axis index",
  );
  checkEqual("bridge: commands and argument objects", await page.evaluate(() => window.__qorvIpcCalls), [
    { cmd: "get_connected_port", args: {} },
    { cmd: "kesto_v4_set_units_reported", args: { axis: 8, units: "mm" } },
  ]);
  const payload = { message: { deviceType: "kestoV4", type: "axisReading", axis: 0 } };
  await page.evaluate((p) => window.__qorvEmit("device-message-received", p), payload);
  checkEqual(
    "bridge: event payload reaches the listener",
    await page.textContent("#ipc-event"),
    JSON.stringify(payload),
  );
}

async function toastState(page: Page) {
  return page.evaluate(() => {
    const list = document.querySelector("[data-sonner-toaster]");
    const toasts = [...document.querySelectorAll("[data-sonner-toast]")];
    return {
      theme: list?.getAttribute("data-sonner-theme"),
      x: list?.getAttribute("data-x-position"),
      y: list?.getAttribute("data-y-position"),
      count: toasts.length,
      visible: toasts.filter((t) => t.getAttribute("data-visible") === "true").length,
      front: document.querySelector('[data-sonner-toast][data-front="true"] [data-title]')?.textContent,
    };
  });
}

async function checkToasts(page: Page, outDir: string) {
  // The lifetime is checked on a stopped clock, advanced by hand.
  await pauseClock(page);
  await page.click("#toast-burst");
  await page.clock.runFor(1);
  await page.waitForFunction(() => document.querySelectorAll("[data-sonner-toast]").length === 4);
  await page.waitForFunction(
    () => document.querySelector('[data-sonner-toast][data-front="true"]')?.getAttribute("data-mounted") === "true",
  );
  const state = await toastState(page);
  checkEqual(
    "four notifications: three visible, newest in front, bottom right",
    [state.count, state.visible, state.front, state.x, state.y],
    [4, 3, "Title 4", "right", "bottom"],
  );

  const front = '[data-sonner-toast][data-front="true"]';
  const look = await page.evaluate(async (selector) => {
    const el = (await window.__settled(selector))!;
    const box = el.getBoundingClientRect();
    return {
      right: innerWidth - box.right,
      bottom: innerHeight - box.bottom,
      width: box.width,
      className: el.className,
      icon: el.querySelector("[data-icon]") !== null,
      title: el.querySelector("[data-title]")?.textContent,
      description: el.querySelector("[data-description]")?.textContent,
      descriptionColour: window.__pixel(getComputedStyle(el.querySelector("[data-description]")!).color),
      radius: getComputedStyle(el).borderTopLeftRadius,
    };
  }, front);
  check(
    "notification: 24 px from the right and bottom edges",
    near(look.right, 24) && near(look.bottom, 24),
    `${look.right}, ${look.bottom}`,
  );
  check("notification: 356 px wide", near(look.width, 356), `${look.width}`);
  check("notification: carries the class cn-toast", look.className.split(/\s+/).includes("cn-toast"), look.className);
  checkEqual(
    "default notification: title and description, no icon",
    [look.title, look.description, look.icon, look.radius],
    ["Title 4", "Description 4", false, "10px"],
  );
  await checkColours(page, "notification colours", front, {
    "background-color": "var(--popover)",
    color: "var(--popover-foreground)",
    "border-top-color": "var(--border)",
  });
  await page.screenshot({ path: path.join(outDir, "gallery.png") });

  // Lifetime: all four still open just before 4 s, all closing at 4 s and gone once their exit ends.
  await page.clock.runFor(3990);
  checkEqual("notifications still open before 4 s", (await toastState(page)).count, 4);
  await page.clock.runFor(20);
  const closing = await page
    .waitForFunction(() => document.querySelectorAll('[data-sonner-toast][data-removed="true"]').length === 4, null, {
      timeout: 30_000,
    })
    .then(
      () => true,
      () => false,
    );
  check("every notification closes by itself at 4 s", closing);
  await page.clock.runFor(500);
  const closed = await page
    .waitForFunction(() => document.querySelectorAll("[data-sonner-toast]").length === 0, null, { timeout: 30_000 })
    .then(
      () => true,
      () => false,
    );
  check("closed notifications leave the area", closed);
  await page.clock.resume();

  await page.emulateMedia({ colorScheme: "dark" });
  await page.click("#toast-error");
  await page.waitForSelector("[data-sonner-toast][data-type='error'][data-mounted='true']");
  const dark = await toastState(page);
  checkEqual("dark system setting: notifications take the dark theme", dark.theme, "dark");
  checkEqual(
    "error notification: error icon",
    await page.evaluate(() => document.querySelector("[data-sonner-toast] [data-icon] svg") !== null),
    true,
  );
  await checkColours(page, "dark notification keeps the page's colours", "[data-sonner-toast]", {
    "background-color": "var(--popover)",
    "border-top-color": "var(--border)",
  });
  const darkDescription = await page.evaluate(() =>
    window.__pixel(getComputedStyle(document.querySelector("[data-sonner-toast] [data-description]")!).color),
  );
  checkEqual(
    "dark notification: description stays readable on the light background",
    darkDescription,
    look.descriptionColour,
  );
  check(
    "light notification: description is dark text",
    look.descriptionColour.slice(0, 3).every((c) => c < 128),
    `${look.descriptionColour}`,
  );
  checkEqual(
    "dark system setting: page stays light",
    await page.evaluate(() => window.__pixel(getComputedStyle(document.body).backgroundColor)),
    [255, 255, 255, 255],
  );
  await page.keyboard.press("Alt+KeyT");
  checkEqual(
    "Alt+T moves the focus into the notification area",
    await page.evaluate(() => document.activeElement?.closest("[data-sonner-toaster]") !== null),
    true,
  );
  await page.screenshot({ path: path.join(outDir, "gallery-dark-toast.png") });
  await page.keyboard.press("Escape");
  await page.emulateMedia({ colorScheme: "light" });
}

async function checkFonts(page: Page, state: { requests: string[] }) {
  const fonts = () =>
    state.requests.filter((u) => u.endsWith(".woff2")).map((u) => path.basename(u).replace(/-wght-normal-.*$/, ""));
  await page.evaluate(() => document.fonts.ready);
  check("Latin text fetches the latin subset", fonts().includes("inter-latin"), fonts().join(", "));
  check("no Cyrillic shown: that subset is not fetched", !fonts().includes("inter-cyrillic"), fonts().join(", "));
  const loaded = await page.evaluate(() =>
    [...document.fonts].some((f) => f.family.replace(/"/g, "") === "Inter Variable" && f.status === "loaded"),
  );
  check("the page's font is loaded", loaded);
  const cyrillic = page.waitForRequest(/inter-cyrillic-wght-normal-.*\.woff2$/, { timeout: 30_000 }).then(
    () => true,
    () => false,
  );
  await page.click("#show-cyrillic");
  check("showing Cyrillic text fetches the cyrillic subset", await cyrillic);
  check(
    "no Greek shown: that subset is not fetched",
    !fonts().some((f) => f.startsWith("inter-greek")),
    fonts().join(", "),
  );
}

test.describe("the component gallery", () => {
  const state = { requests: [] as string[] };

  test.beforeEach(async ({ page }) => {
    state.requests = [];
    await page.clock.install();
    await page.addInitScript(installStandInBridge);
    watchPage(page, "gallery", state);
    await page.goto(`${PAGES_ORIGIN}/gallery/index.html`, { waitUntil: "load" });
    await page.waitForSelector("#toast-burst");
    await installPageHelpers(page);
  });

  test("slots and text selection", async ({ page }) => checkSlotsAndSelection(page));
  test("buttons", async ({ page }) => checkButtons(page));
  test("cards", async ({ page }) => checkCards(page));
  test("items, labels and inputs", async ({ page }) => checkItemsAndFields(page));
  test("selects", async ({ page }, testInfo) => checkSelects(page, testInfo.outputPath()));
  test("tooltip", async ({ page }, testInfo) => checkTooltip(page, testInfo.outputPath()));
  test("the bridge seam", async ({ page }) => checkIpc(page));
  test("fonts", async ({ page }) => checkFonts(page, state));
  test("notifications", async ({ page }, testInfo) => checkToasts(page, testInfo.outputPath()));
});
