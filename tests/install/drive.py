#!/usr/bin/env python3
"""Drives the installed Python module as a user would: a document made,
titled and saved, loaded again and read back; text with zero bytes both
ways."""
import os
import sys

import kestrel

out = sys.argv[1]
failures = []


def expect(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


with kestrel.Library() as pdf:
    expect("set title", pdf.SetInformation(2, "Grüße"), 1)
    expect("new pages", pdf.NewPages(2), 3)
    expect("save", pdf.SaveToFile(out), 1)
    saved = pdf.SaveToString()
    expect("saved text starts as a PDF", saved[:5], b"%PDF-")
    # UTF-16 in and a result holding zero bytes out.
    expect("UTF-16 round trip", pdf.ToPDFUnicode("Añ"), b"\xfe\xff\x00A\x00\xf1")

with kestrel.Library() as pdf:
    expect("load file", pdf.LoadFromFile(out), 1)
    expect("title", pdf.GetInformation(2), "Grüße".encode("cp1252"))
    expect("page count", pdf.PageCount(), 3)
    # A PDF passed as text travels whole, through a buffer when it holds
    # zero bytes.
    expect("load string", pdf.LoadFromString(saved), 1)
    expect("documents", pdf.DocumentCount(), 3)
    expect("pages of the string copy", pdf.PageCount(), 3)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
