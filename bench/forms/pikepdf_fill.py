#!/usr/bin/python3
"""The peer of `form_driver fill` in bench/forms.sh: pikepdf loads IN, fills
in every field the same way (text: "Filled N", check boxes and radio
groups: their last state, choices: their first option, in the same
depth-first order), asks the viewer to draw appearances, saves OUT and
prints the fields filled and the seconds from opening to saved (Python's
start and the import of pikepdf not counted).

usage: pikepdf_fill.py IN OUT
"""
import sys
import time

import pikepdf


def inherited(node, key):
    seen = set()
    while isinstance(node, pikepdf.Dictionary) and node.objgen not in seen:
        seen.add(node.objgen)
        if key in node:
            return node[key]
        node = node.get("/Parent")
    return None


def states(widget):
    names = []
    ap = widget.get("/AP")
    if isinstance(ap, pikepdf.Dictionary):
        for kind in ("/N", "/R", "/D"):
            d = ap.get(kind)
            if isinstance(d, pikepdf.Dictionary):
                names += [k for k in d.keys() if k not in names]
    return [n for n in names if n != "/Off"]


def main():
    start = time.perf_counter()
    pdf = pikepdf.open(sys.argv[1])
    form = pdf.Root.AcroForm
    form.NeedAppearances = True
    order, seen = [], set()

    def walk(node):
        if node.objgen in seen:
            return
        seen.add(node.objgen)
        order.append(node)
        kids = node.get("/Kids")
        ft, flags = inherited(node, "/FT"), int(inherited(node, "/Ff") or 0)
        if kids is not None and not (ft == "/Btn" and not flags & 65536):
            for kid in kids:
                walk(kid)

    for field in form.Fields:
        walk(field)
    filled = 0
    for i, node in enumerate(order, 1):
        ft, flags = inherited(node, "/FT"), int(inherited(node, "/Ff") or 0)
        if ft == "/Tx":
            node.V = pikepdf.String(f"Filled {i}")
            if "/AP" in node:
                del node["/AP"]
            filled += 1
        elif ft == "/Btn" and not flags & 65536:
            widgets = list(node.Kids) if "/Kids" in node else [node]
            last = [s for w in widgets for s in states(w)]
            if last:
                node.V = pikepdf.Name(last[-1])
                for w in widgets:
                    w.AS = pikepdf.Name(last[-1] if last[-1] in states(w) else "/Off")
                filled += 1
        elif ft == "/Ch":
            opt = inherited(node, "/Opt")
            if opt is not None and len(opt) > 0:
                first = opt[0][0] if isinstance(opt[0], pikepdf.Array) else opt[0]
                node.V = first
                node.I = pikepdf.Array([0])
                filled += 1
    pdf.save(sys.argv[2])
    print(filled, f"{time.perf_counter() - start:.6f}")


main()
