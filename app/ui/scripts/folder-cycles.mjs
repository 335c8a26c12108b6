// Fails when the page's folders import each other in a ring (a file-level cycle checker would
// let views -> panels -> views pass as long as no single file closes the ring). Each folder under
// src/ is one node; a file directly in src/ is a node of its own, since the entry files and the
// generated bindings sit there side by side without forming a layer.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const src = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../src");
const IMPORT = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+)["']([^"']+)["']/g;

function sources(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return sources(full);
    return /\.(ts|tsx)$/.test(entry.name) ? [full] : [];
  });
}

function nodeOf(file) {
  const relative = path.relative(src, file);
  const dir = path.dirname(relative);
  return dir === "." ? relative : dir.split(path.sep).join("/");
}

function target(file, specifier) {
  if (specifier.startsWith("@/")) return path.join(src, specifier.slice(2));
  if (specifier.startsWith(".")) return path.resolve(path.dirname(file), specifier);
  return null; // a package
}

// Folder -> folder -> one import that makes the edge, for the message.
const edges = new Map();
for (const file of sources(src)) {
  const from = nodeOf(file);
  for (const [, specifier] of readFileSync(file, "utf8").matchAll(IMPORT)) {
    const resolved = target(file, specifier);
    if (!resolved) continue;
    // A specifier names a file without its extension (or a folder's index), so the file's
    // own node is found from its folder and base name alike.
    const to = nodeOf(/\.(ts|tsx)$/.test(resolved) ? resolved : `${resolved}.ts`);
    if (to === from) continue;
    if (!edges.has(from)) edges.set(from, new Map());
    const out = edges.get(from);
    if (!out.has(to)) out.set(to, `${path.relative(src, file)} imports "${specifier}"`);
  }
}

// Strongly connected components (Tarjan): every component of more than one folder is a ring.
let counter = 0;
const index = new Map();
const low = new Map();
const stack = [];
const onStack = new Set();
const rings = [];
function visit(node) {
  index.set(node, counter);
  low.set(node, counter);
  counter += 1;
  stack.push(node);
  onStack.add(node);
  for (const next of edges.get(node)?.keys() ?? []) {
    if (!index.has(next)) {
      visit(next);
      low.set(node, Math.min(low.get(node), low.get(next)));
    } else if (onStack.has(next)) {
      low.set(node, Math.min(low.get(node), index.get(next)));
    }
  }
  if (low.get(node) !== index.get(node)) return;
  const component = [];
  let member;
  do {
    member = stack.pop();
    onStack.delete(member);
    component.push(member);
  } while (member !== node);
  if (component.length > 1) rings.push(component);
}
for (const node of edges.keys()) if (!index.has(node)) visit(node);

// The shortest ring through `start` inside its component (breadth first), as a list of folders.
function ringThrough(start, members) {
  const cameFrom = new Map([[start, null]]);
  const queue = [start];
  while (queue.length > 0) {
    const node = queue.shift();
    for (const next of edges.get(node)?.keys() ?? []) {
      if (!members.has(next)) continue;
      if (next === start) {
        const ring = [node];
        while (cameFrom.get(ring[0]) !== null) ring.unshift(cameFrom.get(ring[0]));
        return ring;
      }
      if (!cameFrom.has(next)) {
        cameFrom.set(next, node);
        queue.push(next);
      }
    }
  }
  return [start];
}

if (rings.length > 0) {
  for (const component of rings) {
    const members = new Set(component);
    const ring = ringThrough(component.sort()[0], members);
    console.error(`Folders that import each other: ${component.join(", ")}; for one:`);
    ring.forEach((from, at) => console.error(`  ${edges.get(from).get(ring[(at + 1) % ring.length])}`));
  }
  process.exit(1);
}
console.log(`No folder imports itself back (${edges.size} folders and files with imports).`);
