#!/usr/bin/env python3
"""The layers of src/ run one way: every #include "folder/..." of a source
file must be an edge of the table below, and only src/platform may include
the operating system's headers. Prints each violation as file:line and
exits 1 when there is one.

Usage: check_layers.py [SRC_DIR]   (default: the src folder beside tests/)
"""
import os
import re
import sys

SUBSYSTEMS = ("annotations", "forms", "render", "barcodes", "direct")
BELOW_SUBSYSTEMS = ("pages", "fonts", "images", "content", "document", "objects", "platform")

# Folder -> folders its files may include (besides itself and the headers at
# the top of src/). "*" means anything.
ALLOWED = {
    "frame": {"*"},
    "pages": {"content", "document", "objects", "platform"},
    "fonts": {"content", "document", "objects", "platform"},
    "images": {"content", "document", "objects", "platform"},
    "content": {"document", "objects", "platform"},
    "document": {"objects", "platform"},
    "objects": {"platform"},
    "platform": set(),
}
for _name in SUBSYSTEMS:
    ALLOWED[_name] = set(BELOW_SUBSYSTEMS)
# Annotations are the ground forms stand on; no other subsystem reaches them.
ALLOWED["forms"].add("annotations")

# Headers at the top of src/ that every folder may include.
SHARED_HEADERS = {"Limits.h", "Utf8.h"}

# Operating system headers: only src/platform includes them.
SYSTEM_HEADER = re.compile(
    r"^(windows\.h|winbase\.h|winnt\.h|wincrypt\.h|bcrypt\.h|io\.h|direct\.h|shlobj\.h|"
    r"unistd\.h|fcntl\.h|dlfcn\.h|dirent\.h|pthread\.h|pwd\.h|libgen\.h|strings\.h|"
    r"sys/.*|arpa/.*|netinet/.*)$", re.IGNORECASE)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def violations(src):
    found = []
    for root, _dirs, files in os.walk(src):
        rel_root = os.path.relpath(root, src)
        folder = None if rel_root == "." else rel_root.split(os.sep)[0]
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".inc", ".c")):
                continue
            path = os.path.join(root, name)
            shown = os.path.relpath(path, os.path.dirname(src))
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    if kind == "<":
                        if folder != "platform" and SYSTEM_HEADER.match(target):
                            found.append(f"{shown}:{number}: <{target}> outside src/platform")
                        continue
                    if "/" not in target:
                        if target in SHARED_HEADERS or folder is None:
                            continue
                        # A header beside the file itself.
                        if os.path.exists(os.path.join(root, target)):
                            continue
                        found.append(f"{shown}:{number}: \"{target}\" is not a shared header")
                        continue
                    to = target.split("/")[0]
                    allowed = ALLOWED.get(folder or "", set())
                    if to == folder or "*" in allowed or to in allowed:
                        continue
                    if not os.path.isdir(os.path.join(src, to)):
                        continue  # not one of ours (the public header, generated files)
                    found.append(f"{shown}:{number}: {folder} -> {to} (\"{target}\")")
    return found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "src")
    src = os.path.normpath(src)
    unknown = sorted(d for d in os.listdir(src)
                     if os.path.isdir(os.path.join(src, d)) and d not in ALLOWED)
    found = violations(src)
    for d in unknown:
        found.append(f"src/{d}: folder has no row in the layer table")
    for v in found:
        print(v)
    if found:
        print(f"{len(found)} include(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
