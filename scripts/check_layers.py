#!/usr/bin/python3
"""Checks that #include lines point down the layers, never up or sideways.

Every C/C++ source and header of the tree belongs to the layer of the folder it
lies in (the longest folder of LAYERS that holds it). A quoted #include names a
file of some layer; it is allowed when that layer is the file's own or one the
file's layer stands on (MAY_INCLUDE). An #include <...> counts too when it
names a file of the tree. Tests (*_test.cpp) and the fixtures in a
layer's testing/ folder may also use the shared fixtures in testing/.

Usage: check_layers.py [--summary] [ROOT]
Prints each include that breaks the rule ("FILE:LINE: LAYER includes ..."),
and exits 1 if there is one or if a source lies outside every layer; with
--summary it prints how often each layer includes each other layer.
"""

import os
import re
import sys

# Each layer and the layers it may include, besides itself. The order of the
# architecture: common < jet < {writer, driver/core} < driver/sql (its rooms
# functions < dialect < engine; driver/sql/testing sees them all) <
# driver/odbc; common < {dataaccess, components} < program; the shared test
# fixtures, the shipped data, benchmarks and fuzz targets stand on top.
MAY_INCLUDE = {
    "common": set(),
    "jet": {"common"},
    "writer": {"common", "jet"},
    "driver/core": {"common", "jet"},
    "driver/sql/functions": {"common", "jet"},
    "driver/sql/dialect": {"common", "jet", "driver/sql/functions"},
    "driver/sql/engine": {"common", "jet", "driver/core", "driver/sql/functions",
                          "driver/sql/dialect"},
    "driver/sql": {"common", "jet", "driver/core", "driver/sql/functions", "driver/sql/dialect",
                   "driver/sql/engine"},
    "driver/odbc": {"common", "jet", "driver/core", "driver/sql/engine"},
    "dataaccess": {"common"},
    "components": {"common"},
    "program": {"common", "components", "dataaccess"},
    "testing": {"common", "jet", "writer"},
    "data": {"common", "jet", "writer"},
    "bench": {"common", "jet", "writer", "components", "program", "dataaccess",
              "driver/sql/dialect"},
    "fuzz": {"common", "jet", "driver/core", "driver/sql/functions", "driver/sql/dialect",
             "driver/sql/engine"},
}
LAYERS = sorted(MAY_INCLUDE, key=len, reverse=True)
SHARED_FIXTURES = "testing"
SOURCE = re.compile(r".*\.(h|hpp|c|cc|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def layer_of(path):
    for layer in LAYERS:
        if path == layer or path.startswith(layer + "/"):
            return layer
    return None


def is_test(path):
    return path.endswith("_test.cpp") or "/testing/" in path


def sources(root):
    for top in sorted(os.listdir(root)):
        if top.startswith(".") or top.startswith("build") or not os.path.isdir(
                os.path.join(root, top)):
            continue
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if SOURCE.match(name):
                    yield os.path.relpath(os.path.join(folder, name), root)


def check(root):
    """Returns (problems, counts): counts[(from, to)] = number of includes."""
    problems, counts = [], {}
    for path in sources(root):
        layer = layer_of(path)
        if layer is None:
            problems.append(f"{path}: lies outside every layer; add its folder to "
                            "scripts/check_layers.py")
            continue
        allowed = MAY_INCLUDE[layer] | {layer}
        if is_test(path) or layer == SHARED_FIXTURES:
            allowed = allowed | {SHARED_FIXTURES}
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(1) or m.group(2)
                target = layer_of(header)
                if target is None:
                    continue  # a header of the same folder or a generated one
                if m.group(2) and not os.path.isfile(os.path.join(root, header)):
                    continue  # <...> of a header the tree does not hold: the system's
                counts[(layer, target)] = counts.get((layer, target), 0) + 1
                if target not in allowed:
                    problems.append(f"{path}:{number}: {layer} includes {header} "
                                    f"of {target}, which it may not use")
    return problems, counts


def main(argv):
    summary = "--summary" in argv
    args = [a for a in argv if a != "--summary"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems, counts = check(root)
    if summary:
        for (a, b), n in sorted(counts.items()):
            if a != b:
                print(f"{a:12} -> {b:12} {n:4}")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
