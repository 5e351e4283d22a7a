#!/usr/bin/env python3
"""The Windows DLL exports exactly the functions of the export table, each by
its plain name at its fixed ordinal, imports only Windows' own DLLs, and its
import library offers each function under its stdcall name.

    check_dll_exports.py OBJDUMP NM DLL IMPORT_LIBRARY

Ordinals number the whole published list in reverse byte order (ordinal 1 is
the byte-wise last name), so they never change as functions are added."""
import pathlib
import re
import subprocess
import sys

root = pathlib.Path(__file__).resolve().parents[2]
objdump, nm, dll, implib = sys.argv[1:5]
failures = []

# The table: exported name -> bytes of arguments on the stack.
table = {}
for line in (root / "src/frame/ExportTable.txt").read_text().splitlines():
    words = line.split("#", 1)[0].split()
    if words and not words[0].startswith("["):
        kinds = [w.split(":", 1)[0] for w in words[2:] if ":" in w]
        table["Kestrel" + words[0]] = sum(8 if k == "double" else 4 for k in kinds)

published = [l.strip() for l in (root / "src/frame/PublishedNames.txt").read_text().splitlines() if l.strip()]
ordinal = {name: i + 1 for i, name in enumerate(sorted(published, key=str.encode, reverse=True))}
for name, want in [("KestrelUseUnsafeLayers", 1), ("KestrelAddArcToPath", len(published))]:
    if ordinal.get(name) != want:
        failures.append(f"{name} should sort to ordinal {want}, not {ordinal.get(name)}")
if ordinal["KestrelSetXFAFormFieldValue"] != ordinal["KestrelSetupCustomPrinter"] + 1:
    failures.append("KestrelSetXFAFormFieldValue should follow KestrelSetupCustomPrinter by one ordinal")
for name in sorted(set(table) - set(ordinal)):
    failures.append(f"{name} is in the table but not a published name")

dump = subprocess.run([objdump, "-p", dll], capture_output=True, text=True, check=True).stdout

# Export directory: its name, the ordinal base, every ordinal with an
# address, and every name with the ordinal it points at.
m = re.search(r"^Name\s+[0-9a-fA-F]+\s+(\S+)$", dump, re.M)
if not m or m.group(1) != "KestrelDLL0712.dll":
    failures.append(f"export directory names {m.group(1) if m else 'nothing'}, not KestrelDLL0712.dll")
base = int(re.search(r"^Ordinal Base\s+(\d+)", dump, re.M).group(1))
eat = dump.split("Export Address Table -- Ordinal Base", 1)[1].split("\n\n", 1)[0]
addressed = {int(o) for o in re.findall(r"\+base\[\s*(\d+)\]\s+[0-9a-fA-F]+", eat)}
names_part = dump.split("[Ordinal/Name Pointer] Table", 1)[1].split("\n\n", 1)[0]
exported = {}
for index, name in re.findall(r"^\s*\[\s*(\d+)\]\s+(\S+)$", names_part, re.M):
    exported[name] = base + int(index)

for name in sorted(set(exported) - set(table)):
    failures.append(f"{name} is exported but not in the table")
for name in sorted(set(table) - set(exported)):
    failures.append(f"{name} is in the table but not exported")
for name in sorted(set(table) & set(exported)):
    if exported[name] != ordinal[name]:
        failures.append(f"{name} is exported at ordinal {exported[name]}, not {ordinal[name]}")
for o in sorted(addressed - {ordinal[n] for n in table if n in ordinal}):
    failures.append(f"ordinal {o} is exported without belonging to a table function")

# Imports: Windows' own DLLs only; the compiler's runtime and zlib are inside.
system = {"kernel32.dll", "msvcrt.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll",
          "ole32.dll", "oleaut32.dll", "crypt32.dll", "winspool.drv", "comdlg32.dll", "bcrypt.dll",
          "ntdll.dll", "version.dll"}
imported = re.findall(r"^\s*DLL Name: (\S+)$", dump, re.M)
if not imported:
    failures.append("no imports found (is this a PE DLL?)")
for name in imported:
    if name.lower() not in system and not name.lower().startswith("api-ms-win-"):
        failures.append(f"imports {name}, which is not a Windows system DLL")

# Import library: C callers of a __stdcall declaration reference _Name@N.
symbols = subprocess.run([nm, implib], capture_output=True, text=True, check=True).stdout
imp = set(re.findall(r"\s__imp__(\S+)$", symbols, re.M))
for name, stack in sorted(table.items()):
    if f"{name}@{stack}" not in imp:
        failures.append(f"the import library lacks {name}@{stack}")

for f in failures:
    print("FAIL:", f)
print(f"{len(table)} functions in the table, {len(exported)} exported by name, "
      f"imports: {', '.join(imported)}")
sys.exit(1 if failures else 0)
