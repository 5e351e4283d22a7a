#!/usr/bin/python3
"""Prints the interactive form of a PDF as pikepdf reads it: one line per
dictionary of the field tree, depth first ("Fields", then each "Kids" in
order), with its full title and its own entries, each as KEY=VALUE joined by
tabs. Strings are shown as text (UTF-16 decoded; in hexadecimal within
angle brackets when they hold control characters), names with "/", arrays in
brackets. Loops in "Kids" are cut at their first repeat.

usage: judge_form.py FILE
"""
import sys

import pikepdf

KEYS = ("FT", "Ff", "V", "DV", "DA", "Opt", "I", "MaxLen", "Q", "AS", "F", "Rect", "TU", "MK",
        "BS", "H")


def show(value):
    if isinstance(value, pikepdf.Stream):
        return show(value.stream_dict) + " stream"
    if isinstance(value, pikepdf.Array):
        return "[" + " ".join(show(v) for v in value) + "]"
    if isinstance(value, pikepdf.Dictionary):
        return "<<" + " ".join(k + " " + show(value[k]) for k in sorted(value.keys())) + ">>"
    if isinstance(value, pikepdf.Name):
        return str(value)
    if isinstance(value, pikepdf.String):
        text = str(value)
        if any(ord(c) < 32 for c in text):
            return "<" + bytes(value).hex() + ">"
        return text
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)) or type(value).__name__ == "Decimal":
        number = float(value)
        return str(int(number)) if number == int(number) else repr(round(number, 4))
    return str(value)


def main():
    sys.stdout.reconfigure(encoding="utf-8")
    pdf = pikepdf.open(sys.argv[1])
    form = pdf.Root.get("/AcroForm")
    if form is None:
        return
    print("NeedAppearances=" + show(form.get("/NeedAppearances", "none")))
    seen = set()

    def walk(node, prefix):
        key = node.objgen
        if key != (0, 0):
            if key in seen:
                return
            seen.add(key)
        title = str(node.get("/T", ""))
        full = title if prefix is None else prefix + "." + title
        parts = [full]
        for k in KEYS:
            if "/" + k in node:
                parts.append(k + "=" + show(node["/" + k]))
        parts.append("AP=" + ("yes" if "/AP" in node else "no"))
        print("\t".join(parts))
        for kid in node.get("/Kids", []):
            if isinstance(kid, pikepdf.Dictionary):
                walk(kid, full)

    for field in form.get("/Fields", []):
        if isinstance(field, pikepdf.Dictionary):
            walk(field, None)


main()
