#!/usr/bin/env python3
"""Walks the outline of every corpus PDF that has one with the library
(kestrel outline, which walks item by item through the exported
functions) and compares it with `mutool show FILE outline`: the same items in
the same order and nesting, the same titles (mutool's Unicode title as the
library's host text, Windows-1252 with "?" for what it cannot hold) and the
same target pages.

Where mutool finds no page for a destination ("(null)" or no "#page="), the
library must report 0. Where a destination names no page object at all
(a null in its place), mutool warns "invalid page object" and falls back to
the first page; the library reports 0 there, so each such warning lets one
item differ in exactly that way.

usage: corpus_outlines.py KESTREL_CLI CORPUS_DIR
"""
import pathlib
import re
import subprocess
import sys

cli, corpus = sys.argv[1], pathlib.Path(sys.argv[2])

ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "b": "\b", "f": "\f", '"': '"', "\\": "\\"}


def unquote(text):
    """mutool's quoted title: backslash escapes and \\uXXXX / \\xXX."""
    assert text.startswith('"') and text.endswith('"'), text
    body, out, i = text[1:-1], [], 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = body[i + 1]
        if e in ESCAPES:
            out.append(ESCAPES[e])
            i += 2
        elif e == "u":
            out.append(chr(int(body[i + 2:i + 6], 16)))
            i += 6
        elif e == "x":
            out.append(chr(int(body[i + 2:i + 4], 16)))
            i += 4
        else:
            out.append(e)
            i += 2
    return "".join(out)


def host_text(title):
    """A Unicode title as the library's host text."""
    out = bytearray()
    for ch in title:
        try:
            out += ch.encode("cp1252")
        except UnicodeEncodeError:
            # The five code points Windows-1252 leaves undefined map to
            # themselves; everything else it lacks becomes "?".
            out += bytes([ord(ch)]) if ord(ch) in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else b"?"
    return bytes(out)


def mutool_items(path):
    run = subprocess.run(["mutool", "show", str(path), "outline"], capture_output=True, timeout=600)
    items = []
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        m = re.match(r'^[+|-](\t+)(".*")\t(.*)$', line)
        if not m:
            raise AssertionError(f"unexpected mutool line: {line!r}")
        page = re.match(r"#page=(\d+)", m.group(3))
        items.append((len(m.group(1)) - 1, int(page.group(1)) if page else 0,
                      host_text(unquote(m.group(2)))))
    warnings = run.stderr.decode("utf-8", "replace").count("invalid page object")
    return items, warnings


def kestrel_items(path):
    run = subprocess.run([cli, "outline", str(path)], capture_output=True, timeout=600)
    if run.returncode != 0:
        return None
    items = []
    # Titles may hold line feeds themselves: a line that does not start
    # with the depth and page continues the title before it.
    lines = []
    for line in run.stdout.split(b"\n")[:-1]:
        if re.match(rb"^\d+\t-?\d+\t", line) or not lines:
            lines.append(line)
        else:
            lines[-1] += b"\n" + line
    for line in lines:
        depth, page, title = line.split(b"\t", 2)
        items.append((int(depth), int(page), title))
    return items


failures, compared = [], 0
for path in sorted(corpus.rglob("*.pdf")):
    if subprocess.run(["qpdf", "--is-encrypted", str(path)], capture_output=True).returncode == 0:
        continue  # the library does not decrypt yet
    expected, invalid_pages = mutool_items(path)
    if not expected:
        continue
    got = kestrel_items(path)
    name = str(path.relative_to(corpus))
    if got is None:
        failures.append(f"{name}: the library could not load it")
        continue
    compared += 1
    if len(got) != len(expected):
        failures.append(f"{name}: {len(got)} items, mutool lists {len(expected)}")
        continue
    no_page = 0
    for index, (k, m) in enumerate(zip(got, expected)):
        if k == m:
            continue
        if k[0] == m[0] and k[2] == m[2] and k[1] == 0 and m[1] == 1 and no_page < invalid_pages:
            no_page += 1
            continue
        failures.append(f"{name}: item {index + 1}: library {k!r}, mutool {m!r}")
        break
    else:
        note = f" ({no_page} without a page object, page 1 by mutool)" if no_page else ""
        print(f"{name}: {len(got)} items agree{note}")

if compared == 0:
    failures.append("no corpus file with an outline was found")
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
