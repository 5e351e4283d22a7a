#!/usr/bin/env python3
"""The shared library exports exactly the functions of the export table, the
generated header and wrappers are up to date, and every name in the table is
one of the published names."""
import pathlib
import subprocess
import sys

root = pathlib.Path(__file__).resolve().parents[2]
library = sys.argv[1]
failures = []

check = subprocess.run([sys.executable, str(root / "tools/gen_exports.py"), "--check"],
                       capture_output=True, text=True)
if check.returncode != 0:
    failures.append("generator: " + (check.stdout + check.stderr).strip())

table = set()
for line in (root / "src/frame/ExportTable.txt").read_text().splitlines():
    words = line.split("#", 1)[0].split()
    if words and not words[0].startswith("["):
        table.add("Kestrel" + words[0])
published = {l.strip() for l in (root / "src/frame/PublishedNames.txt").read_text().splitlines() if l.strip()}
if len(published) != 492:
    failures.append(f"the published list holds {len(published)} names, not 492")
for name in sorted(table - published):
    failures.append(f"{name} is in the table but not a published name")

nm = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True, check=True)
exported = set()
for line in nm.stdout.splitlines():
    parts = line.split()
    if len(parts) == 3 and parts[1] in "TtWwDdBbRrVviu":
        exported.add(parts[2].split("@")[0])
for name in sorted(exported - table):
    failures.append(f"{name} is exported but not in the table")
for name in sorted(table - exported):
    failures.append(f"{name} is in the table but not exported")

for f in failures:
    print("FAIL:", f)
print(f"{len(table)} functions in the table, {len(exported)} exported")
sys.exit(1 if failures else 0)
