#!/usr/bin/env python3
"""Finds the fonts of every unencrypted corpus PDF with the library
(kestrel fonts: FindFonts, then each font's name through the exported
functions) and compares them with `pdffonts FILE`: every font pdffonts lists
must be found, as often as pdffonts lists it, under the same name.

The library finds every font dictionary of the file, pdffonts only those
that pages reach through their resources, so the library may find more
(fonts of form fields' default resources, fonts used inside Type 3 glyphs).
pdffonts cuts names at 36 characters; such names are compared by that
beginning. Fonts written as direct objects (object ID "[none]") are not
indirect objects and so not what FindFonts visits. Damaged files are left
out: which of their objects exist is the loader's repair question, not the
font search's.

usage: corpus_fonts.py KESTREL_CLI CORPUS_DIR
"""
import collections
import pathlib
import subprocess
import sys

cli, corpus = sys.argv[1], pathlib.Path(sys.argv[2])
NAME_WIDTH = 36
failures, compared = [], 0

for pdf in sorted(corpus.rglob("*.pdf")):
    if pdf.parent.name in ("encrypted", "damaged"):
        continue
    listed = subprocess.run(["pdffonts", str(pdf)], capture_output=True)
    if listed.returncode != 0:
        continue
    expected = collections.Counter()
    for row in listed.stdout.decode("latin-1").splitlines()[2:]:
        if row.rstrip().endswith("[none]"):
            continue
        name = row[:NAME_WIDTH].rstrip()
        expected["" if name == "[none]" else name] += 1
    found = subprocess.run([cli, "fonts", str(pdf)], capture_output=True)
    if found.returncode != 0:
        failures.append(f"{pdf}: kestrel fonts failed: {found.stderr.decode()}")
        continue
    ours = collections.Counter()
    for row in found.stdout.decode("latin-1").splitlines():
        kind, name = row.split("\t", 1)
        if not 1 <= int(kind) <= 11:
            failures.append(f"{pdf}: font type {kind} for {name!r}")
        ours[name[:NAME_WIDTH] if len(name) > NAME_WIDTH else name] += 1
    missing = expected - ours
    if missing:
        failures.append(f"{pdf}: not found {dict(missing)}")
    compared += 1

print(f"{compared} files compared")
for failure in failures:
    print(failure)
sys.exit(1 if failures or compared == 0 else 0)
