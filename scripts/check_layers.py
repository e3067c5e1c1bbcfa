#!/usr/bin/env python3
"""Fails when a module includes a header of a module above it.

The foundation's modules form layers, lowest first (see LAYERS). A source may
include headers of its own module and of the modules below it, never of one
above. Each module is a folder; a few files belong to another layer than their
folder says (OWNERS), so that their include paths could stay as they were.
Tests, fuzzers, test programs and benchmarks may include anything.
"""

import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# Lowest first; a module may use the ones before it.
LAYERS = [
    ("base", ["foundation/core", "foundation/text", "foundation/errors"]),
    ("io", ["foundation/io"]),
    ("platform", ["foundation/platform"]),
    ("files", ["foundation/files"]),
    ("prefs", ["foundation/prefs"]),
    ("system", ["foundation/system"]),
    ("startup", ["foundation/startup"]),
]

# Files whose layer is not their folder's.
OWNERS = {
    # A path is part of every message and exception, so the path name and
    # its Linux syntax live in the lowest layer.
    "foundation/files/GPathName.h": "base",
    "foundation/files/GPathName.cpp": "base",
    "foundation/files/GPathNameCommonInterface.h": "base",
    "foundation/platform/linux/PLinuxPathNameImp.h": "base",
    "foundation/platform/linux/PLinuxPathNameImp.cpp": "base",
    "foundation/platform/linux/PLinuxPathNameImpBase.h": "base",
    "foundation/platform/linux/PLinuxPathNameImpBase.cpp": "base",
    # Kept at its old path for the programs that start the foundation.
    "foundation/core/GBasicFramework.h": "startup",
}

SKIP_PARTS = {"tests", "generated"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(foundation/[^"]+)"')


def module_of(path):
    if path in OWNERS:
        return OWNERS[path]
    for name, folders in LAYERS:
        for folder in folders:
            if path.startswith(folder + "/"):
                return name
    return None


def main():
    rank = {name: i for i, (name, _) in enumerate(LAYERS)}
    failures = []
    for top, dirs, files in os.walk(os.path.join(ROOT, "foundation")):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_PARTS)
        for file in sorted(files):
            if not file.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(top, file), ROOT)
            own = module_of(path)
            if own is None:
                failures.append(f"{path}: not in any module")
                continue
            with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    used = module_of(target)
                    if used is None:
                        failures.append(f"{path}:{number}: {target} is in no module")
                    elif rank[used] > rank[own]:
                        failures.append(f"{path}:{number}: {own} includes {target} of {used}, a higher module")
    for failure in failures:
        print(failure)
    if failures:
        print(f"check_layers: {len(failures)} include(s) break the module layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
