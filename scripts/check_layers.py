#!/usr/bin/env python3
"""Fails when a source includes a header of a layer above its own.

Each checked module (MODULES) is a table of layers, lowest first. A source may
include headers of its own layer and of the layers below it, never of one
above, and of the modules its module stands on (USES). A layer of siblings
(SIBLINGS) is one rank whose members never include each other. An apart
layer (APART) includes nothing of the project outside itself. Each layer is
a set of folders; a few files belong to another layer than their folder
says (OWNERS), so that their include paths could stay as they were. Tests,
fuzzers, test programs and benchmarks may include anything.
"""

import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# Per module: its layers, lowest first, each (name, folders). A layer whose
# folders are a dict is a layer of siblings: {sibling: folders}.
MODULES = {
    "foundation": [
        ("base", ["foundation/core", "foundation/text", "foundation/errors"]),
        ("io", ["foundation/io"]),
        ("platform", ["foundation/platform"]),
        ("files", ["foundation/files"]),
        ("prefs", ["foundation/prefs"]),
        ("system", ["foundation/system"]),
        ("startup", ["foundation/startup"]),
    ],
    "network": [
        ("kit", ["network/kit"]),
        ("errors", ["network/errors"]),
        ("binding", ["network/binding"]),
        ("component", ["network/component"]),
        (
            "components",
            {
                name: [f"network/{name}"]
                for name in ("udp", "http", "multipart", "mail", "ldap", "dns", "oauth", "websocket")
            },
        ),
        ("front", ["network/front"]),
    ],
    "protocol": [
        ("testsupport", ["protocol/testsupport"]),
        ("soapenv", ["protocol/soapenv"]),
        ("management", ["protocol/management"]),
    ],
    # A folder that must reach one above it is handed an interface from the
    # tools layer (server/app), which makes and wires every service.
    "server": [
        ("base", {name: [f"server/{name}"] for name in ("protocol", "core", "net", "digest")}),
        ("records", {name: [f"server/{name}"] for name in ("settings", "sync")}),
        ("presets", ["server/presets"]),
        ("clients", ["server/clients"]),
        ("services", {name: [f"server/{name}"] for name in ("watcher", "handlers", "detection")}),
        ("soap", ["server/soap"]),
        ("app", ["server/app"]),
    ],
}

# The modules each module may include besides its own.
USES = {
    "foundation": [],
    "network": ["foundation"],
    "protocol": ["foundation"],
    "server": ["foundation", "network", "protocol"],
}

# Layers that include nothing of the project but themselves: the network kit
# is a library of its own that links no foundation.
APART = {("network", "kit")}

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
PROJECT_TOPS = ("foundation", "network", "protocol", "server", "qtui", "bench", "tools")
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:' + "|".join(PROJECT_TOPS) + r')/[^"]+)"')


class Layer:
    def __init__(self, module, name, sibling, rank, folders):
        self.module = module
        self.name = name
        self.sibling = sibling
        self.rank = rank
        self.folders = folders

    def label(self):
        return f"{self.module} {self.name}" + (f" ({self.sibling})" if self.sibling else "")


def build_layers():
    layers = []
    for module, table in MODULES.items():
        for rank, (name, folders) in enumerate(table):
            if isinstance(folders, dict):
                for sibling, sibling_folders in folders.items():
                    layers.append(Layer(module, name, sibling, rank, sibling_folders))
            else:
                layers.append(Layer(module, name, None, rank, folders))
    return layers


LAYERS = build_layers()


def layer_of(path):
    owner = OWNERS.get(path)
    for layer in LAYERS:
        if owner is not None:
            if path.startswith(layer.module + "/") and layer.name == owner:
                return layer
            continue
        for folder in layer.folders:
            if path.startswith(folder + "/"):
                return layer
    return None


def check_include(own, target):
    """A reason why own may not include target, or None."""
    used = layer_of(target)
    if used is None:
        module = target.split("/", 1)[0]
        if module == own.module or module in MODULES:
            return f"{target} is in no layer"
        return f"{own.label()} includes {target} of {module}, which it does not use"
    if (own.module, own.name) in APART and used is not own:
        return f"{own.label()} stands apart but includes {target} of {used.label()}"
    if used.module != own.module:
        if used.module not in USES[own.module]:
            return f"{own.label()} includes {target} of {used.module}, which it does not use"
        return None
    if used.rank > own.rank:
        return f"{own.label()} includes {target} of {used.label()}, a higher layer"
    if used.rank == own.rank and used.sibling != own.sibling:
        return f"{own.label()} includes {target} of its sibling {used.label()}"
    return None


def main():
    failures = []
    for module in MODULES:
        for top, dirs, files in os.walk(os.path.join(ROOT, module)):
            dirs[:] = sorted(d for d in dirs if d not in SKIP_PARTS)
            for file in sorted(files):
                if not file.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(top, file), ROOT)
                own = layer_of(path)
                if own is None:
                    failures.append(f"{path}: not in any layer")
                    continue
                with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        reason = check_include(own, match.group(1))
                        if reason is not None:
                            failures.append(f"{path}:{number}: {reason}")
    for failure in failures:
        print(failure)
    if failures:
        print(f"check_layers: {len(failures)} include(s) break the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
