// The window's first paint waits neither for the page's script nor for its evaluation:
// - the selection card goes into the page's root as static markup, rendered at build time from the
//   page's own components in their start-up state (src/prerender.tsx), so the window draws the card
//   as soon as the document and its stylesheet are in; the script's first render replaces it with
//   the same markup;
// - the entry script is started by a one-line module in the body once the page has painted (its
//   first paint entries), since WebKit draws nothing while a module script is pending or running.
//   A page clock that tests stop does not hold it back; without paint entries it starts at once.
import { fileURLToPath } from "node:url";
import { createServer, type Plugin } from "vite";

const ROOT = '<div id="root" class="select-none"></div>';
const ENTRY = /\n?\s*<script type="module" crossorigin src="(\/assets\/[^"]+\.js)"><\/script>/;

async function startScreen(): Promise<string> {
  const server = await createServer({
    configFile: fileURLToPath(new URL("../vite.config.ts", import.meta.url)),
    server: { middlewareMode: true, hmr: false, ws: false },
    appType: "custom",
    logLevel: "error",
  });
  try {
    const module = (await server.ssrLoadModule("/src/prerender.tsx")) as { renderStartScreen: () => string };
    return module.renderStartScreen();
  } finally {
    await server.close();
  }
}

export function paintFirst(): Plugin {
  return {
    name: "qorv-paint-first",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      async handler(html, context) {
        // The page itself only, not the test pages built with the same configuration.
        if (context.path !== "/index.html") return html;
        const entry = ENTRY.exec(html);
        if (!html.includes(ROOT) || !entry) throw new Error("index.html lacks its empty root or its entry script");
        const starter =
          `<script type="module">const start = () => import(${JSON.stringify(entry[1])}); ` +
          `if (PerformanceObserver.supportedEntryTypes?.includes("paint")) ` +
          `new PerformanceObserver((_, seen) => { seen.disconnect(); start(); }).observe({ type: "paint", buffered: true }); ` +
          `else start();</script>`;
        return html
          .replace(entry[0], "")
          .replace(ROOT, ROOT.replace("></div>", `>${await startScreen()}</div>`))
          .replace("</body>", `  ${starter}\n  </body>`);
      },
    },
  };
}
