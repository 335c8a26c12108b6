// A build report of the page's scripts: for each chunk, its raw and gzip size, whether the page
// loads it before its first paint (the entry and what index.html preloads), and how much of it
// each npm package (or the page's own code) makes up, in bytes of module code before the chunk is
// minified (the bundler gives no per-module figure after). Printed when QORV_BUNDLE_REPORT is set:
//
//     QORV_BUNDLE_REPORT=1 npx vite build --outDir /tmp/page-report
import { gzipSync } from "node:zlib";
import type { Plugin } from "vite";

// "node_modules/@radix-ui/react-select/dist/index.mjs" -> "@radix-ui/react-select"; the page's
// own files -> "(page)".
function owner(id: string): string {
  const at = id.lastIndexOf("node_modules/");
  if (at < 0) return id.includes("\0") ? "(bundler)" : "(page)";
  const [scope = "", name = ""] = id.slice(at + "node_modules/".length).split("/");
  return scope.startsWith("@") ? `${scope}/${name}` : scope;
}

const kb = (bytes: number) => `${(bytes / 1024).toFixed(1)} KB`;

export function bundleReport(): Plugin {
  return {
    name: "qorv-bundle-report",
    apply: "build",
    generateBundle(_options, bundle) {
      const rows: string[] = [];
      const total = new Map<string, number>();
      const chunks = Object.values(bundle).flatMap((c) => (c.type === "chunk" ? [c] : []));
      // Before the first paint: the entry and what it imports statically (index.html preloads those).
      const initial = new Set<string>();
      const visit = (fileName: string) => {
        if (initial.has(fileName)) return;
        initial.add(fileName);
        for (const next of chunks.find((c) => c.fileName === fileName)?.imports ?? []) visit(next);
      };
      for (const chunk of chunks) if (chunk.isEntry) visit(chunk.fileName);
      for (const chunk of chunks) {
        const shares = new Map<string, number>();
        for (const [id, module] of Object.entries(chunk.modules)) {
          const name = owner(id);
          shares.set(name, (shares.get(name) ?? 0) + module.renderedLength);
          total.set(name, (total.get(name) ?? 0) + module.renderedLength);
        }
        const code = Buffer.from(chunk.code);
        rows.push(
          `${chunk.fileName} (${initial.has(chunk.fileName) ? "before the first paint" : "after it"}): ` +
            `${kb(code.length)} raw, ${kb(gzipSync(code, { level: 9 }).length)} gzip`,
        );
        for (const [name, bytes] of [...shares].sort((a, b) => b[1] - a[1])) {
          rows.push(`    ${name.padEnd(36)} ${kb(bytes).padStart(10)}`);
        }
      }
      rows.push("all chunks, by package:");
      for (const [name, bytes] of [...total].sort((a, b) => b[1] - a[1])) {
        rows.push(`    ${name.padEnd(36)} ${kb(bytes).padStart(10)}`);
      }
      this.info(`\n${rows.join("\n")}`);
    },
  };
}
