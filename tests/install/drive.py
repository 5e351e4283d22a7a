#!/usr/bin/env python3
"""Drives the installed Python module as a user would: a document made,
titled and saved, loaded again and read back; text with zero bytes both
ways."""
import os
import subprocess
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
    font = pdf.AddStandardFont(9)
    expect("font added and selected", font != 0 and pdf.SelectedFont() == font, True)
    expect("text size", pdf.SetTextSize(24), 1)
    expect("select page 2", pdf.SelectPage(2), 1)
    expect("draw text", pdf.DrawText(72, 700, "Hello from Python"), 1)
    expect("text width", round(pdf.GetTextWidth("Hello"), 3), 54.672)
    expect("save", pdf.SaveToFile(out), 1)
    saved = pdf.SaveToString()
    expect("saved text starts as a PDF", saved[:5], b"%PDF-")
    # UTF-16 in and a result holding zero bytes out.
    expect("UTF-16 round trip", pdf.ToPDFUnicode("Añ"), b"\xfe\xff\x00A\x00\xf1")

with kestrel.Library() as pdf:
    expect("load file", pdf.LoadFromFile(out), 1)
    expect("title", pdf.GetInformation(2), "Grüße".encode("cp1252"))
    expect("page count", pdf.PageCount(), 3)
    text = subprocess.run(["pdftotext", "-f", "2", "-l", "2", out, "-"], capture_output=True,
                          text=True).stdout
    expect("text drawn on page 2", text.strip(), "Hello from Python")
    # A PDF passed as text travels whole, through a buffer when it holds
    # zero bytes.
    expect("load string", pdf.LoadFromString(saved), 1)
    expect("documents", pdf.DocumentCount(), 3)
    expect("pages of the string copy", pdf.PageCount(), 3)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
