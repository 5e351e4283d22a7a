#!/usr/bin/env python3
"""Prints the annotations of a PDF file as pikepdf reads them, one JSON
object a line: "page" (1-based) and every entry of the annotation
dictionary. Names and strings become text, numbers are rounded to three
decimals (whole numbers print without a point), pages become "page N",
other annotations "annot SUBTYPE", streams "stream" (with their /Subtype
when they have one), and an embedded file specification gives its file
name and data size.

Usage: annots_dump.py FILE
"""
import json
import sys

import pikepdf


def convert(value, pages, depth=0):
    if isinstance(value, pikepdf.Dictionary) or isinstance(value, pikepdf.Stream):
        if value.is_indirect and value.objgen in pages:
            return "page %d" % pages[value.objgen]
        if isinstance(value, pikepdf.Stream):
            if value.get("/Type") == "/EmbeddedFile":
                return "file %d bytes %s" % (len(value.read_bytes()), value.get("/Subtype"))
            return "stream %s" % value.get("/Subtype", "")
        if depth > 0 and value.get("/Type") == "/Annot":
            return "annot %s" % str(value.get("/Subtype"))[1:]
        if depth > 4:
            return "..."
        return {str(k)[1:]: convert(v, pages, depth + 1) for k, v in value.items()}
    if isinstance(value, pikepdf.Array):
        return [convert(v, pages, depth + 1) for v in value]
    if isinstance(value, pikepdf.Name):
        return str(value)[1:]
    if isinstance(value, pikepdf.String):
        return str(value)
    if isinstance(value, bool):
        return value
    if isinstance(value, (int, float)) or hasattr(value, "as_integer_ratio"):
        number = round(float(value), 3)
        return int(number) if number == int(number) else number
    return repr(value)


def main():
    pdf = pikepdf.open(sys.argv[1])
    pages = {page.obj.objgen: i + 1 for i, page in enumerate(pdf.pages)}
    for number, page in enumerate(pdf.pages, 1):
        for annot in page.obj.get("/Annots", []):
            if not isinstance(annot, pikepdf.Dictionary):
                continue
            record = {"page": number}
            record.update(convert(annot, pages))
            print(json.dumps(record, sort_keys=True))


if __name__ == "__main__":
    main()
