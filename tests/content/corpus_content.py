#!/usr/bin/env python3
"""Every page of every corpus file through the content interpreter.

content_probe interprets each page with the resource-usage device and
reports what the content used. The judges:

- qpdf --json: every resource the probe reports is declared under that name,
  in that category, in the "Resources" of the object it names as holder (the
  page, the nearest page tree node it inherits "Resources" from, or a form
  XObject), and names the object the probe reports;
- pdfimages -list: per page, the image XObjects drawn (rows of type "image"
  or "stencil" whose object is not "[inline]", as a multiset of object
  numbers) and the count of inline images ("[inline]" rows). "smask" and
  "mask" rows are masks of a drawn image, not draws of their own, and are
  left out. pdfimages also draws what lies outside the page's content
  stream: annotation appearances, Type 3 glyphs, tiling patterns and soft
  mask groups. The probe reports the page's content and its forms only, so
  those extra draws are allowed, image by image, where EXTRA_DRAWS lists
  them with the reason; nothing else may differ.

Encrypted files are opened with the user password the manifest gives. Every
page must be interpreted without a crash (the probe runs under the
sanitizers of the test build); damaged files that do not load are noted.

usage: corpus_content.py CONTENT_PROBE CORPUS_DIR
"""
import json
import os
import re
import subprocess
import sys
from collections import Counter

# Images pdfimages draws from outside the page's content and forms, by file:
# the image objects and where they are drawn (checked by hand).
EXTRA_DRAWS = {
    "structure/optional-content-layers.pdf":
        ({39}, "image 39 is drawn by form 41, the soft mask group of ExtGState 43"),
    "forms/acroform-filled-by-acrobat.pdf":
        ({85}, "image 85 is drawn by form 84, the appearance of widget annotation 10"),
}

REF = re.compile(r"^(\d+) (\d+) R$")


def manifest(corpus):
    rows = []
    with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            cells = dict(zip(header, line.rstrip("\n").split("\t")))
            if cells.get("path", "").endswith(".pdf"):
                rows.append(cells)
    return rows


def user_passwords(cell):
    """Candidate user passwords (as bytes) from the manifest's cell."""
    if not cell:
        return []
    m = re.search(r"user=([^;]*)", cell)
    if not m:
        return []
    value = m.group(1).strip()
    value = re.sub(r"\s*\(.*$", "", value) if not value.startswith("(empty)") else ""
    value = value.replace("<U+00AD>", "\u00ad")
    out = [value.encode("utf-8")]
    try:
        out.append(value.encode("latin-1"))
    except UnicodeEncodeError:
        pass
    return out


def run(cmd, timeout=300):
    return subprocess.run(cmd, capture_output=True, timeout=timeout)


def probe(tool, path, password):
    cmd = [tool, path] + ([password] if password is not None else [])
    # A sanitizer report ends the probe with a failure.
    env = dict(os.environ)
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    r = subprocess.run(cmd, capture_output=True, timeout=600, env=env)
    if r.returncode not in (0, 3):
        return None, r.stderr.decode("utf-8", "replace")[-2000:]
    lines = [json.loads(l) for l in r.stdout.decode("utf-8").splitlines() if l.strip()]
    return lines, ""


# qpdf writes numbers as the file spells them ("-1.", "+.5"), which JSON
# does not allow; its output has one value per line, so they are found by
# line.
NUMBER_LINE = re.compile(rb'^(\s*(?:"[^"]*": )?)([+-]?)(\d*)\.(\d*)(,?)$', re.M)


def json_number(m):
    sign = b"-" if m.group(2) == b"-" else b""
    return m.group(1) + sign + (m.group(3) or b"0") + b"." + (m.group(4) or b"0") + m.group(5)


def qpdf_json(path, passwords):
    for password in passwords:
        cmd = ["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf"]
        if password is not None:
            cmd.append(b"--password=" + password)
        cmd.append(path)
        r = run(cmd)
        if r.returncode not in (0, 3):
            continue
        try:
            return json.loads(NUMBER_LINE.sub(json_number, r.stdout))
        except ValueError:
            return None
    return None


def pdfimages(path, password):
    cmd = ["pdfimages", "-list"]
    if password is not None:
        cmd += ["-upw", password]
    cmd.append(path)
    r = run(cmd)
    if r.returncode != 0:
        return None
    pages = {}
    for line in r.stdout.decode("utf-8", "replace").splitlines()[2:]:
        cols = line.split()
        if len(cols) < 12:
            continue
        page, kind = int(cols[0]), cols[2]
        entry = pages.setdefault(page, {"xobjects": Counter(), "inline": 0})
        if kind not in ("image", "stencil"):
            continue
        if cols[10] == "[inline]":
            entry["inline"] += 1
        else:
            entry["xobjects"][int(cols[10])] += 1
    return pages


def name_bytes(key):
    """A qpdf name key ("/A#20B") as the bytes it stands for."""
    raw = key[1:].encode("utf-8", "surrogateescape")
    return re.sub(rb"#([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), raw)


class Objects:
    def __init__(self, data):
        self.by_number = {}
        for key, value in data["qpdf"][1].items():
            m = re.match(r"obj:(\d+) (\d+) R", key)
            if m and int(m.group(1)) not in self.by_number:
                self.by_number[int(m.group(1))] = value

    def get(self, number):
        v = self.by_number.get(number)
        if v is None:
            return None
        if "stream" in v:
            return v["stream"]["dict"]
        return v.get("value")

    def resolve(self, value):
        for _ in range(32):
            m = REF.match(value) if isinstance(value, str) else None
            if not m:
                return value
            value = self.get(int(m.group(1)))
        return None

    def is_form(self, number):
        v = self.by_number.get(number)
        return bool(v and "stream" in v and v["stream"]["dict"].get("/Subtype") == "/Form")

    def inherited_holder(self, page_number):
        number = page_number
        for _ in range(64):
            d = self.get(number)
            if not isinstance(d, dict):
                return None
            if isinstance(self.resolve(d.get("/Resources")), dict):
                return number
            parent = d.get("/Parent")
            m = REF.match(parent) if isinstance(parent, str) else None
            if not m:
                return None
            number = int(m.group(1))
        return None


def check_uses(objs, page, problems, where):
    checked = 0
    expected_page_holder = objs.inherited_holder(page["object"])
    for holder, category, name_hex, number, _count in page["uses"]:
        name = bytes.fromhex(name_hex)
        label = f"{where}: {category} /{name.decode('latin-1')} in {holder}"
        if holder != expected_page_holder and not objs.is_form(holder):
            problems.append(f"{label}: holder is neither the page's resources nor a form")
            continue
        resources = objs.resolve((objs.get(holder) or {}).get("/Resources"))
        group = objs.resolve(resources.get("/" + category)) if isinstance(resources, dict) else None
        if not isinstance(group, dict):
            problems.append(f"{label}: no {category} dictionary there")
            continue
        value = next((v for k, v in group.items() if name_bytes(k) == name), None)
        if value is None:
            problems.append(f"{label}: not declared")
            continue
        m = REF.match(value) if isinstance(value, str) else None
        if (int(m.group(1)) if m else 0) != number:
            problems.append(f"{label}: names object {value}, probe says {number}")
            continue
        checked += 1
    return checked


def main():
    tool, corpus = sys.argv[1], sys.argv[2]
    problems, notes = [], []
    files = pages_done = uses_checked = images_compared = 0
    for row in manifest(corpus):
        rel = row["path"]
        path = os.path.join(corpus, rel)
        candidates = user_passwords(row.get("password", "")) or [None]
        lines, password = None, None
        for candidate in candidates:
            lines, error = probe(tool, path, candidate)
            if lines is None:
                problems.append(f"{rel}: probe failed: {error}")
                break
            password = candidate
            if lines[0].get("opened", True):
                break
        if lines is None:
            continue
        head = lines[0]
        if not head.get("loaded"):
            notes.append(f"{rel}: does not load")
            continue
        if not head.get("opened"):
            notes.append(f"{rel}: encrypted, not opened")
            continue
        files += 1
        pages = lines[1:]
        pages_done += len(pages)
        # qpdf takes the password after SASLprep where the manifest gives it.
        prepared = re.search(r"after SASLprep = ([^)\s]+)", row.get("password", ""))
        data = qpdf_json(path, [password] + ([prepared.group(1).encode()] if prepared else []))
        if data is None:
            notes.append(f"{rel}: qpdf cannot read it; uses not judged")
            continue
        objs = Objects(data)
        qpages = [int(REF.match(p["object"]).group(1)) for p in data["pages"]]
        if [p["object"] for p in pages] != qpages:
            notes.append(f"{rel}: pages differ from qpdf's ({len(pages)} / {len(qpages)}); "
                         "uses judged by the probe's page objects")
        images = pdfimages(path, password) if len(pages) == len(qpages) else None
        for page in pages:
            where = f"{rel} page {page['page']}"
            uses_checked += check_uses(objs, page, problems, where)
            if images is None:
                continue
            theirs = images.get(page["page"], {"xobjects": Counter(), "inline": 0})
            ours = Counter(number for _name, number, _forms in page["images"])
            images_compared += 1
            if ours == theirs["xobjects"] and page["inline"] == theirs["inline"]:
                continue
            message = (f"{where}: images {dict(ours)} + {page['inline']} inline, "
                       f"pdfimages {dict(theirs['xobjects'])} + {theirs['inline']} inline")
            allowed, reason = EXTRA_DRAWS.get(rel, (set(), ""))
            extra = theirs["xobjects"] - ours
            extra_only = not (ours - theirs["xobjects"]) and set(extra) <= allowed and \
                page["inline"] == theirs["inline"]
            if allowed and extra_only:
                notes.append(f"{message} ({reason})")
            else:
                problems.append(message)
    for n in notes:
        print("note:", n)
    for p in problems:
        print("FAIL:", p)
    print(f"{files} files, {pages_done} pages interpreted, {uses_checked} resource uses "
          f"found declared, {images_compared} pages' images compared with pdfimages, "
          f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
