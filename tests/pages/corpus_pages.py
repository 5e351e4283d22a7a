#!/usr/bin/env python3
"""Merges and page extraction on real files of the shared corpus, judged by
outside readers (kestrel merge / kestrel extract):

  * every unencrypted corpus file the library loads with its pages, merged
    with a partner, gives the sum of the page counts and a file qpdf checks
    without complaint;
  * for a set of pairs of different kinds, the merged file passes pdfcheck,
    its text (pdftotext) is the two sources' texts in order, and the first
    and last page of each part render (pdftoppm) like the source pages;
  * page ranges extracted from the largest file give exactly the pages the
    list names, in order (compared by their text), keep no object that the
    kept pages do not reference, and come out no larger, in objects or
    bytes, than what qpdf writes for the same pages.

usage: corpus_pages.py KESTREL_CLI CORPUS_DIR PDFCHECK WORK_DIR
"""
import json
import pathlib
import subprocess
import sys

cli, corpus, pdfcheck, work = sys.argv[1:5]
corpus = pathlib.Path(corpus)
work = pathlib.Path(work)
work.mkdir(parents=True, exist_ok=True)
failures = []


def run(args, timeout=900):
    return subprocess.run([str(a) for a in args], capture_output=True, timeout=timeout)


def fail(message):
    failures.append(message)
    print("FAIL", message, flush=True)


def failing_readers(path):
    """The readers of pdfcheck that complain about a file, with what they say."""
    out = run([pdfcheck, path]).stdout.decode(errors="replace")
    return {line.split()[1]: line for line in out.splitlines()
            if line.startswith("FAIL") and len(line.split()) >= 2}


def check_against(path, peers, what):
    """pdfcheck on `path`; a reader that also complains about one of the
    peers (the sources, or the peer tool's output) is not held against it."""
    excused = set()
    for peer in peers:
        excused |= failing_readers(peer).keys()
    for tool, line in failing_readers(path).items():
        if tool not in excused:
            fail(f"{what}: {line}")


def page_count(path):
    out = run(["qpdf", "--show-npages", path])
    return int(out.stdout) if out.returncode in (0, 3) and out.stdout.strip() else None


def text(path, first=None, last=None):
    args = ["pdftotext", "-q"]
    if first:
        args += ["-f", first, "-l", last or first]
    return run(args + [path, "-"]).stdout


def gray_pixels(path, page):
    """Page `page` rendered at 24 dpi in gray: (width, height, bytes)."""
    prefix = work / "render"
    run(["pdftoppm", "-q", "-r", "24", "-gray", "-f", page, "-l", page, "-singlefile", path, prefix])
    data = (work / "render.pgm").read_bytes()
    # P5 header: magic, width, height, maximum, each followed by white space.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    return int(fields[1]), int(fields[2]), data[at + 1:]


def renders_alike(a, page_a, b, page_b):
    wa, ha, pa = gray_pixels(a, page_a)
    wb, hb, pb = gray_pixels(b, page_b)
    if (wa, ha) != (wb, hb):
        return False
    differing = sum(1 for x, y in zip(pa, pb) if abs(x - y) > 16)
    return differing <= len(pa) // 200


def objects(path):
    out = run(["qpdf", "--json=2", "--json-key=qpdf", "--decode-level=none", path])
    return json.loads(out.stdout)["qpdf"][1]


def unreferenced(path):
    """Objects that nothing reachable from the trailer refers to."""
    objs = objects(path)
    seen, todo = set(), [objs["trailer"]["value"]]
    while todo:
        value = todo.pop()
        if isinstance(value, dict):
            todo.extend(value.values())
        elif isinstance(value, list):
            todo.extend(value)
        elif isinstance(value, str) and value.endswith(" R") and value.count(" ") == 2:
            key = "obj:" + value
            if key in objs and key not in seen:
                seen.add(key)
                body = objs[key]
                todo.append(body["stream"]["dict"] if "stream" in body else body.get("value"))
    return [k for k in objs if k.startswith("obj:") and k not in seen]


def range_pages(text_, count):
    """The pages a range list names, by the library's rule."""
    pages, last, dash, number = [], 0, False, None
    kept = [c for c in text_ if c in "0123456789,-"] + [","]
    for c in kept:
        if c.isdigit():
            number = (number or 0) * 10 + int(c)
            continue
        if number is not None:
            if dash:
                pages += range(last + 1, number + 1)
                last = max(last, number)
            elif number > 0:
                pages.append(number)
                last = number
            dash, number = False, None
        if c == "-":
            dash = True
        elif c == ",":
            dash = False
    return pages


# 1. Every file the library loads with its pages merges with a partner.
partner = corpus / "text/tracemonkey-paper.pdf"
partner_pages = page_count(partner)
for source in sorted(corpus.rglob("*.pdf")):
    if "encrypted" in source.parts or page_count(source) is None:
        continue
    copy = run([cli, "copy", source, work / "probe.pdf"])
    if copy.returncode != 0 or int(copy.stdout or 0) == 0:
        continue  # a file the loader cannot read pages from has nothing to merge
    merged = work / "merged.pdf"
    out = run([cli, "merge", merged, source, partner])
    expected = int(copy.stdout) + partner_pages
    if out.returncode != 0:
        if b"Encrypt" not in source.read_bytes()[-4096:] and b"/Encrypt" not in source.read_bytes():
            fail(f"merge {source.name}: {out.stderr.decode(errors='replace').strip()}")
        continue
    if page_count(merged) != expected:
        fail(f"merge {source.name}: {page_count(merged)} pages, expected {expected}")
    check = run(["qpdf", "--check", merged])
    if check.returncode != 0 and run(["qpdf", "--check", source]).returncode == 0:
        fail(f"merge {source.name}: qpdf --check: {check.stdout.decode(errors='replace')[-300:]}")

# 2. Pairs of different kinds, judged page by page.
pairs = [
    ("text/tracemonkey-paper.pdf", "structure/page-labels-and-outlines.pdf"),
    ("forms/acroform-field-types.pdf", "forms/acroform-libreoffice.pdf"),
    ("images/dct-rgb.pdf", "fonts/type3-simple.pdf"),
    ("structure/annotations-link-text-popup.pdf", "text/us-constitution-19pages.pdf"),
    ("structure/linearized-objstm-206pages.pdf", "text/japanese-vertical.pdf"),
    ("structure/hybrid-xref.pdf", "structure/optional-content-layers.pdf"),
]
for first, second in pairs:
    a, b = corpus / first, corpus / second
    merged = work / f"{a.stem}+{b.stem}.pdf"
    out = run([cli, "merge", merged, a, b])
    if out.returncode != 0:
        fail(f"merge {first} {second}: {out.stderr.decode(errors='replace').strip()}")
        continue
    check_against(merged, [a, b], merged.name)
    na, nb = page_count(a), page_count(b)
    if page_count(merged) != na + nb:
        fail(f"{merged.name}: {page_count(merged)} pages, expected {na + nb}")
        continue
    if text(merged) != text(a) + text(b):
        fail(f"{merged.name}: text differs from the sources' texts in order")
    for source, page, at in ((a, 1, 1), (a, na, na), (b, 1, na + 1), (b, nb, na + nb)):
        if not renders_alike(source, page, merged, at):
            fail(f"{merged.name}: page {at} does not render like page {page} of {source.name}")
    print("ok", merged.name, flush=True)

# 3. Page ranges out of the largest file.
large = max((p for p in corpus.rglob("*.pdf") if "encrypted" not in p.parts),
            key=lambda p: page_count(p) or 0)
total = page_count(large)
for ranges in ["1,3-5", "-3", "5-3", "2,2,7,1", f"{total - 1}-{total},x,1"]:
    pages = range_pages(ranges, total)
    ours, theirs = work / "extract-ours.pdf", work / "extract-qpdf.pdf"
    out = run([cli, "extract", large, ranges, ours])
    if out.returncode != 0:
        fail(f"extract {ranges}: {out.stderr.decode(errors='replace').strip()}")
        continue
    if page_count(ours) != len(pages):
        fail(f"extract {ranges}: {page_count(ours)} pages, expected {len(pages)}")
        continue
    for at, page in enumerate(pages, 1):
        if text(ours, at) != text(large, page):
            fail(f"extract {ranges}: page {at} is not page {page}")
    run(["qpdf", large, "--pages", large, ",".join(map(str, pages)), "--", theirs])
    check_against(ours, [theirs], f"extract {ranges}")
    loose = unreferenced(ours)
    if loose:
        fail(f"extract {ranges}: {len(loose)} objects nothing refers to, e.g. {loose[:5]}")
    ours_objects, their_objects = len(objects(ours)) - 1, len(objects(theirs)) - 1
    ours_size, their_size = ours.stat().st_size, theirs.stat().st_size
    print(f"extract {ranges}: {ours_objects} objects {ours_size} bytes; "
          f"qpdf {their_objects} objects {their_size} bytes", flush=True)
    if ours_objects > their_objects or ours_size > their_size:
        fail(f"extract {ranges}: larger than qpdf's extraction")

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
