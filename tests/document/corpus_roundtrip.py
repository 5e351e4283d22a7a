#!/usr/bin/env python3
"""Loads every unencrypted PDF of the shared corpus with the library, selects
every page and saves it again (kestrel copy), then checks the copy:

  * a file that `qpdf --check` accepts must load, report the page count that
    pdfinfo reports, and save to a file that pdfcheck passes, with every
    object of the original still there with the same value (compared on
    qpdf's JSON view of both files, numbers compared as numbers; a selected
    page's "Contents" may have become an array with one new layer at its
    end);
  * any other file must load or fail cleanly (exit status 0 or 1).

usage: corpus_roundtrip.py KESTREL_CLI CORPUS_DIR PDFCHECK WORK_DIR
"""
import base64
import concurrent.futures
import json
import os
import pathlib
import subprocess
import sys

cli, corpus, pdfcheck, work = sys.argv[1:5]
corpus = pathlib.Path(corpus)
work = pathlib.Path(work)
work.mkdir(parents=True, exist_ok=True)


def run(args, timeout=600):
    return subprocess.run(args, capture_output=True, timeout=timeout)


def qpdf_objects(path):
    out = run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
               "--decode-level=none", str(path)])
    if out.returncode not in (0, 3):
        return None
    return json.loads(out.stdout)["qpdf"][1]


def same(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= 1e-9 * max(1.0, abs(a))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def without_length(value):
    """A stream's "Length" may move from an indirect object into the
    dictionary when the stream is written again; the data itself must not
    change."""
    if isinstance(value, dict) and "stream" in value:
        stream = dict(value["stream"])
        stream["dict"] = {k: v for k, v in stream["dict"].items() if k != "/Length"}
        return {"stream": stream}
    return value


def page_layers_kept(before, after, objects):
    """Selecting a page makes its "Contents" an array of its own and may
    append one new, empty layer: the page's content streams stay in front,
    in their order."""
    old = before
    if isinstance(before, str) and before.endswith(" R"):
        target = objects.get("obj:" + before, {}).get("value")
        old = target if isinstance(target, list) else [before]
    elif before is None:
        old = []
    if not isinstance(old, list) or not isinstance(after, list):
        return False
    return after[:len(old)] == old and len(after) - len(old) <= 1


def same_page(before, after, objects):
    """Page dictionaries compare like any object except for "Contents"."""
    if not (isinstance(before, dict) and isinstance(after, dict) and before.get("/Type") == "/Page"):
        return None
    rest_before = {k: v for k, v in before.items() if k != "/Contents"}
    rest_after = {k: v for k, v in after.items() if k != "/Contents"}
    return same(rest_before, rest_after) and (
        before.get("/Contents") == after.get("/Contents") or
        page_layers_kept(before.get("/Contents"), after.get("/Contents"), objects))


def dropped_by_design(value):
    """Objects a saved copy leaves out or changes on purpose: object and
    cross-reference streams (their objects are written one by one), the
    linearization parameters and the information dictionary's ModDate."""
    if "stream" in value:
        kind = value["stream"]["dict"].get("/Type")
        return kind in ("/ObjStm", "/XRef")
    body = value.get("value")
    return isinstance(body, dict) and "/Linearized" in body


def failing_readers(output):
    failing = {}
    for line in output.decode(errors="replace").splitlines():
        words = line.split()
        if len(words) >= 2 and words[0] == "FAIL":
            failing[words[1]] = line
    return failing


def newest_generations(objects):
    """Key "obj:N G R" -> True when G is the highest generation listed for N
    (an object number used again after deletion keeps only its newest
    generation in a saved copy)."""
    highest = {}
    for key in objects:
        if key.startswith("obj:"):
            number, generation = key[4:].split()[:2]
            highest[number] = max(highest.get(number, 0), int(generation))
    return {k: int(k[4:].split()[1]) == highest[k[4:].split()[0]] for k in objects if k.startswith("obj:")}


def check(entry):
    rel, kind = entry
    source = corpus / rel
    target = work / (rel.replace("/", "__"))
    problems = []
    accepted = run(["qpdf", "--check", str(source)]).returncode == 0
    copied = run([cli, "copy", str(source), str(target)])
    if copied.returncode not in (0, 1):
        return rel, [f"kestrel crashed or misbehaved (status {copied.returncode}): "
                     f"{copied.stderr.decode(errors='replace')[-300:]}"]
    if not accepted:
        return rel, []
    if copied.returncode != 0:
        return rel, ["did not load or save: " + copied.stderr.decode(errors="replace").strip()]
    info = run(["pdfinfo", str(source)]).stdout.decode(errors="replace")
    pages = next((int(l.split()[1]) for l in info.splitlines() if l.startswith("Pages:")), None)
    ours = int(copied.stdout.decode().strip() or -1)
    if pages is not None and ours != pages:
        problems.append(f"page count {ours}, pdfinfo says {pages}")
    judged = run([pdfcheck, str(target)])
    if judged.returncode != 0:
        # A reader that already stumbles over the original (a form without
        # "Fields", an annotation without "Subtype") is not held against
        # the copy; every other reader must accept it.
        original = failing_readers(run([pdfcheck, str(source)]).stdout)
        for tool, line in failing_readers(judged.stdout).items():
            if tool not in original:
                problems.append("pdfcheck: " + line)
    before, after = qpdf_objects(source), qpdf_objects(target)
    if before is None or after is None:
        problems.append("qpdf could not dump the objects")
    else:
        info_ref = before.get("trailer", {}).get("value", {}).get("/Info")
        newest = newest_generations(before)
        for key, value in before.items():
            if not key.startswith("obj:") or not newest[key] or dropped_by_design(value):
                continue
            if value.get("value", 0) is None:
                continue
            copy = after.get(key)
            if copy is None:
                problems.append(f"{key} is missing from the copy")
                continue
            if info_ref and key == f"obj:{info_ref}":
                value = {"value": {k: v for k, v in value["value"].items() if k != "/ModDate"}}
                copy = {"value": {k: v for k, v in copy.get("value", {}).items() if k != "/ModDate"}}
            page = same_page(value.get("value"), copy.get("value"), before)
            if page is False or (page is None and
                                 not same(without_length(value), without_length(copy))):
                problems.append(f"{key} changed")
        if len(problems) > 12:
            problems = problems[:12] + ["..."]
    return rel, problems


entries = []
for line in (corpus / "MANIFEST.tsv").read_text().splitlines()[1:]:
    cols = line.split("\t")
    path = cols[0]
    if not path.endswith(".pdf") or path.startswith("encrypted/"):
        continue
    if b"/Encrypt" in (corpus / path).read_bytes()[-4096:]:
        continue
    entries.append((path, cols[4] if len(cols) > 4 else ""))

failed = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
    for rel, problems in pool.map(check, entries):
        if problems:
            failed += 1
            print(f"FAIL {rel}")
            for p in problems:
                print(f"     {p}")
        else:
            print(f"ok   {rel}")
print(f"{len(entries) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
