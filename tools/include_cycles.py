#!/usr/bin/env python3
"""Lists the folder-level include cycles of a source tree.

Every `#include "..."` of a source file is resolved as the compiler would for a quoted include:
next to the including file first, then under the given source root (and under each --include
root). An include that resolves under the source root makes an edge from the including file's
folder to the included file's folder. Folders that reach each other through such edges form a
cycle; for each cycle the script prints its folders and one include for each edge inside it.

Exit status: 0 when there is no cycle, 1 when there is one, 2 on a usage error.

    tools/include_cycles.py hardware/src
    tools/include_cycles.py app/src -I hardware/src
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".ipp", ".inl", ".in")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in ("node_modules", ".git") and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def resolve(include, including_file, roots):
    """The file a quoted include names, or None when it is not in any of the roots."""
    for base in [os.path.dirname(including_file), *roots]:
        candidate = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(candidate):
            return candidate
        # A header configured at build time from `<name>.in` stands where its template is.
        if os.path.isfile(candidate + ".in"):
            return candidate + ".in"
    return None


def folder_graph(root, extra_roots):
    """Edges between folders (relative to root), each with one include that makes it."""
    edges = {}
    for path in source_files(root):
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        here = os.path.relpath(os.path.dirname(path), root)
        for include in INCLUDE.findall(text):
            target = resolve(include, path, [root, *extra_roots])
            if target is None or os.path.relpath(target, root).startswith(".."):
                continue
            there = os.path.relpath(os.path.dirname(target), root)
            if there != here:
                edges.setdefault(here, {}).setdefault(there, f"{os.path.relpath(path, root)} includes \"{include}\"")
    return edges


def strongly_connected(edges):
    """Tarjan's components of more than one folder, each sorted, in sorted order."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    components = []
    counter = [0]
    nodes = sorted(set(edges) | {t for targets in edges.values() for t in targets})

    def visit(node):
        # Iterative, so a deep tree cannot reach Python's recursion limit.
        work = [(node, iter(sorted(edges.get(node, {}))))]
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        while work:
            current, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = counter[0]
                    counter[0] += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(edges.get(successor, {})))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[current] = min(low[current], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[current])
            if low[current] == index[current]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == current:
                        break
                if len(component) > 1:
                    components.append(sorted(component))

    for node in nodes:
        if node not in index:
            visit(node)
    return sorted(components)


def main(argv):
    parser = argparse.ArgumentParser(description="List folder-level include cycles of a source tree.")
    parser.add_argument("root", help="source root; includes are resolved against it")
    parser.add_argument("-I", "--include", dest="includes", action="append", default=[],
                        help="a further include root (its files are not part of the graph)")
    args = parser.parse_args(argv)
    if not os.path.isdir(args.root):
        parser.error(f"not a folder: {args.root}")

    root = os.path.normpath(args.root)
    edges = folder_graph(root, [os.path.normpath(extra) for extra in args.includes])
    cycles = strongly_connected(edges)

    def label(folder):
        return root if folder == "." else os.path.join(root, folder)

    for members in cycles:
        print(f"cycle: {' <-> '.join(label(member) for member in members)}")
        inside = set(members)
        for source in members:
            for target, example in sorted(edges.get(source, {}).items()):
                if target in inside:
                    print(f"  {label(source)} -> {label(target)}: {example}")
    if not cycles:
        print(f"no folder-level include cycle under {root}")
    return 1 if cycles else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
