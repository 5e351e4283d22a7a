#!/usr/bin/python3
"""Reads the form of every corpus PDF that has one with the library
(form_probe list) and with pikepdf, and compares them: the same fields in
the same depth-first order (each field of "Fields", then its "Kids", but
not the kids of check boxes and radio groups, which are their states), the
same full titles, types and values (as host text: Windows-1252, "?" for
what it cannot hold; signature values, which are dictionaries, aside).
Then fills in every field (form_probe fill), has qpdf --check judge the
file it saved, reads that form again the same two ways, and checks that
each text field holds what was written.

usage: corpus_forms.py FORM_PROBE CORPUS_DIR OUT_DIR
"""
import os
import pathlib
import subprocess
import sys

import pikepdf

probe, corpus, out_dir = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
MAX_DEPTH = 256


def host(text):
    return text.encode("cp1252", errors="replace")


def inherited(node, key):
    seen = set()
    for _ in range(MAX_DEPTH + 1):
        if not isinstance(node, pikepdf.Dictionary) or node.objgen in seen and node.objgen != (0, 0):
            return None
        seen.add(node.objgen)
        if key in node:
            return node[key]
        node = node.get("/Parent")
    return None


def field_type(node, has_kids):
    ft = inherited(node, "/FT")
    flags = inherited(node, "/Ff")
    flags = int(flags) if isinstance(flags, (int, float)) or type(flags).__name__ == "Decimal" else 0
    flags &= 0xFFFFFFFF
    if ft == "/Tx":
        return 1
    if ft == "/Ch":
        return 5
    if ft == "/Sig":
        return 6
    if ft != "/Btn":
        return 0
    if flags & 65536:
        return 2
    if flags & 32768:
        return 4
    return 4 if has_kids else 3


def value_of(node, ftype):
    value = inherited(node, "/V")
    if ftype == 6 and isinstance(value, pikepdf.Dictionary):
        return None

    def one(v):
        if isinstance(v, pikepdf.String):
            return host(str(v)) if ftype in (1, 5) else bytes(v)
        if isinstance(v, bool):
            return b"true" if v else b"false"
        if isinstance(v, pikepdf.Name):
            return str(v)[1:].encode("utf-8")
        return b""

    if value is None:
        return b""
    if isinstance(value, pikepdf.Array):
        return b"".join(one(v) + b"\r\n" for v in value)
    return one(value)


def pikepdf_fields(path):
    pdf = pikepdf.open(path)
    form = pdf.Root.get("/AcroForm")
    out, seen = [], set()
    if not isinstance(form, pikepdf.Dictionary) or not isinstance(form.get("/Fields"), pikepdf.Array):
        return out

    def add(node, parent, depth):
        if depth > MAX_DEPTH or not node.is_indirect or node.objgen in seen:
            return
        if not isinstance(node, pikepdf.Dictionary):
            return
        seen.add(node.objgen)
        title = host(str(node["/T"])) if isinstance(node.get("/T"), pikepdf.String) else b""
        full = title if parent is None else parent + b"." + title
        kids = node.get("/Kids")
        kids = kids if isinstance(kids, pikepdf.Array) else None
        ftype = field_type(node, bool(kids) and len(kids) > 0)
        out.append((full, ftype, value_of(node, ftype)))
        if kids is not None and ftype not in (3, 4):
            for kid in kids:
                add(kid, full, depth + 1)

    for field in form.Fields:
        add(field, None, 0)
    return out


def library_fields(path):
    run = subprocess.run([probe, "list", str(path)], capture_output=True, timeout=600)
    if run.returncode != 0:
        raise RuntimeError(f"form_probe list failed ({run.returncode}): {run.stderr.decode()[-500:]}")
    out = []
    for line in run.stdout.decode().splitlines():
        _, title, ftype, value, _, _ = line.split("\t")
        unhex = lambda h: b"" if h == "-" else bytes.fromhex(h)
        out.append((unhex(title), int(ftype), unhex(value)))
    return out


def compare(path, failures):
    theirs, ours = pikepdf_fields(path), library_fields(path)
    if len(theirs) != len(ours):
        failures.append(f"{path}: {len(ours)} fields, pikepdf {len(theirs)}")
    for i, (t, o) in enumerate(zip(theirs, ours), 1):
        if t[0] != o[0] or t[1] != o[1] or (t[2] is not None and t[2] != o[2]):
            failures.append(f"{path}: field {i}: library {o!r}, pikepdf {t!r}")
    return ours


def main():
    out_dir.mkdir(parents=True, exist_ok=True)
    failures, checked, total = [], 0, 0
    for path in sorted(corpus.rglob("*.pdf")):
        try:
            with pikepdf.open(path) as pdf:
                if "/AcroForm" not in pdf.Root or pdf.is_encrypted:
                    continue
        except (pikepdf.PdfError, pikepdf.PasswordError):
            continue
        checked += 1
        fields = compare(path, failures)
        total += len(fields)
        out = out_dir / (path.stem + "-filled.pdf")
        run = subprocess.run([probe, "fill", str(path), str(out)], capture_output=True, timeout=600)
        if run.returncode != 0:
            failures.append(f"{path}: form_probe fill failed ({run.returncode})")
            continue
        check = subprocess.run(["qpdf", "--check", str(out)], capture_output=True)
        if check.returncode != 0:
            failures.append(f"{out}: qpdf --check: {check.stdout.decode()[-400:]}")
        refilled = compare(out, failures)
        for i, (title, ftype, value) in enumerate(pikepdf_fields(out), 1):
            if ftype == 1 and value != f"Filled {i}".encode():
                failures.append(f"{out}: text field {i} {title!r} holds {value!r}")
        print(f"{path.relative_to(corpus)}: {len(fields)} fields, {len(refilled)} after filling in")
    for failure in failures:
        print("FAIL", failure)
    print(f"{checked} forms, {total} fields")
    sys.exit(1 if failures or checked == 0 else 0)


main()
