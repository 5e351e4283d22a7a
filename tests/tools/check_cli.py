#!/usr/bin/env python3
"""Runs the kestrel tool as a user would and judges what it writes with
outside tools (qpdf, poppler, pdfcheck).

usage: check_cli.py KESTREL CORPUS PDFCHECK WORKDIR
"""
import os
import re
import shutil
import subprocess
import sys

KESTREL, CORPUS, PDFCHECK, WORK = sys.argv[1:5]
OUTLINED = os.path.join(CORPUS, "structure/page-labels-and-outlines.pdf")  # 30 pages
LOCKED = os.path.join(CORPUS, "encrypted/rc4-128-r3.pdf")  # user view, owner master
failures = []


def run(*args):
    p = subprocess.run([KESTREL, *args], capture_output=True, text=True, errors="replace")
    return p.returncode, p.stdout, p.stderr


def expect(name, good, detail=""):
    if not good:
        failures.append(f"{name}: {detail}")


def tool(*args):
    return subprocess.run(list(args), capture_output=True, text=True, errors="replace")


def pages_of(path, password=None):
    args = ["pdfinfo"] + (["-upw", password] if password else []) + [path]
    m = re.search(r"^Pages:\s+(\d+)", tool(*args).stdout, re.M)
    return int(m.group(1)) if m else -1


def rotations(path):
    out = tool("pdfinfo", "-f", "1", "-l", "999", path).stdout
    return [int(r) for r in re.findall(r"^Page\s+\d+ rot:\s+(-?\d+)", out, re.M)]


def page_text(path, page):
    return tool("pdftotext", "-f", str(page), "-l", str(page), path, "-").stdout


def judged(name, path):
    r = tool(PDFCHECK, path)
    expect(name + " pdfcheck", r.returncode == 0, r.stdout + r.stderr)


def out(name):
    return os.path.join(WORK, name)


def leftovers():
    return [f for f in os.listdir(WORK) if ".kestrel-" in f]


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)

# --- help, version and command-line mistakes -------------------------------
rc, so, se = run("--version")
expect("--version", rc == 0 and re.fullmatch(r"kestrel \d+\.\d+\n", so), repr(so))
rc, so, se = run("--help")
commands = ["info", "merge", "pages", "rotate", "compress", "encrypt", "decrypt", "attach",
            "outline", "text", "demo"]
expect("--help", rc == 0 and all(re.search(rf"^  {c} ", so, re.M) for c in commands), so)
for c in commands:
    rc, so, se = run(c, "--help")
    expect(f"{c} --help", rc == 0 and so.startswith(f"usage: kestrel {c}"), so + se)
# (arguments, exit status, what stderr must say)
usage_cases = [
    (["frobnicate"], 2, "unknown command frobnicate"),
    (["info"], 2, "too few arguments"),
    (["merge", "a.pdf"], 2, "too few arguments"),
    (["rotate", "a.pdf", "b.pdf", "45"], 2, "multiple of 90"),
    (["info", OUTLINED, "--colour"], 2, "unknown option --colour"),
    (["text", OUTLINED, "--form", "9"], 2, "--form takes 0 to 4"),
    (["info", OUTLINED, "--password"], 2, "value is missing"),
    (["encrypt", OUTLINED, out("x.pdf")], 2, "--owner"),
    (["encrypt", OUTLINED, out("x.pdf"), "--owner", "o", "--strength", "des"], 2, "unknown strength"),
    (["encrypt", OUTLINED, out("x.pdf"), "--owner", "o", "--deny", "print,fly"], 2,
     "unknown permission fly"),
]
for args, status, message in usage_cases:
    rc, so, se = run(*args)
    expect(f"usage {args}", rc == status and message in se and se.startswith("kestrel: "),
           f"rc={rc} stderr={se!r}")

# --- failures name the file and the cause and leave nothing behind ----------
not_pdf = out("notes.txt")
with open(not_pdf, "w") as f:
    f.write("just some text\n")
existing = out("existing.pdf")
shutil.copy(OUTLINED, existing)
before = open(existing, "rb").read()
failure_cases = [
    (["info", out("missing.pdf")], "missing.pdf: no such file"),
    (["info", not_pdf], "notes.txt: not a PDF file"),
    (["info", WORK], "is a folder"),
    (["copy", LOCKED, out("x.pdf")], "needs a password"),
    (["info", LOCKED, "--password", "wrong"], "rc4-128-r3.pdf: wrong password"),
    (["decrypt", LOCKED, out("x.pdf"), "--password", "wrong"], "wrong password"),
    (["copy", OUTLINED, out("no/such/folder/x.pdf")], "x.pdf: cannot be written"),
    (["merge", existing, OUTLINED, out("missing.pdf")], "missing.pdf: no such file"),
    (["attach", OUTLINED, existing, out("missing.txt")], "missing.txt: cannot be read: No such file"),
    (["pages", OUTLINED, existing, "40-50"], "names no page"),
    (["encrypt", LOCKED, existing, "--owner", "o"], "needs a password"),
    (["decrypt", OUTLINED, existing], "is not encrypted"),
]
for args, message in failure_cases:
    rc, so, se = run(*args)
    expect(f"failure {args}", rc == 1 and message in se and se.count("\n") == 1,
           f"rc={rc} stderr={se!r}")
expect("failed commands leave the output as it was", open(existing, "rb").read() == before)
expect("failed commands leave no temporary files", not leftovers(), leftovers())
expect("no output made by failed commands", not os.path.exists(out("x.pdf")))

# --- info ---------------------------------------------------------------------
rc, so, se = run("info", OUTLINED)
expect("info", rc == 0 and re.search(r"^Pages:\s+30$", so, re.M)
       and re.search(r"^Page size:\s+pages 1-30: 612 x 792 pt \(Letter\)$", so, re.M)
       and re.search(r"^Encryption:\s+none$", so, re.M)
       and re.search(r"^Linearized:\s+no$", so, re.M)
       and re.search(r"^Outlines:\s+\d+$", so, re.M), so + se)
rc, so, se = run("info", LOCKED, "--password", "view")
expect("info encrypted", rc == 0 and re.search(r"^Encryption:\s+RC4, 128-bit key$", so, re.M)
       and re.search(r"^User password:\s+needed to open$", so, re.M)
       and re.search(r"^Permissions:\s+print ", so, re.M), so + se)
rc, so, se = run("info", LOCKED)
expect("info encrypted without password", rc == 0 and "give the password" in so, so + se)
expect("info of a sound file has no warnings", re.search(r"^Warnings:\s+none$", so, re.M), so)


def pdf_with_trailer(trailer):
    """A one-page file whose offsets are right, with the trailer given."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"]
    data, offsets = b"%PDF-1.4\n", []
    for n, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 4\n0000000000 65535 f \n"
    data += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    return data + b"trailer\n" + trailer + b"\nstartxref\n%d\n%%%%EOF\n" % xref


# A value that does not read is skipped, the rest of the dictionary kept, and
# info says what was tolerated; without a catalog the load fails with why.
tolerated, rootless = out("tolerated.pdf"), out("rootless.pdf")
with open(tolerated, "wb") as f:
    f.write(pdf_with_trailer(b"<< /Info 9 -1 R /Size 4 /Root 1 0 R >>"))
with open(rootless, "wb") as f:
    f.write(pdf_with_trailer(b"<< /Size 4 >>"))
rc, so, se = run("info", tolerated)
expect("info lists the warnings of loading", rc == 0 and re.search(r"^Pages:\s+1$", so, re.M)
       and re.search(r"^Warnings:\s+1$", so, re.M)
       and re.search(r"^  damaged file: .*Info", so, re.M), so + se)
rc, so, se = run("info", rootless)
expect("info says why a file does not load", rc == 1 and "rootless.pdf: damaged file: " in se
       and "Root" in se, se)

# --- pages, merge, rotate, compress, copy ------------------------------------
rc, so, se = run("pages", OUTLINED, out("picked.pdf"), "3,1,28-30")
expect("pages", rc == 0 and pages_of(out("picked.pdf")) == 5, so + se)
judged("pages", out("picked.pdf"))
expect("pages keep their order",
       page_text(out("picked.pdf"), 1) == page_text(OUTLINED, 3)
       and page_text(out("picked.pdf"), 2) == page_text(OUTLINED, 1))

rc, so, se = run("merge", out("merged.pdf"), out("picked.pdf"), OUTLINED, out("picked.pdf"))
expect("merge", rc == 0 and pages_of(out("merged.pdf")) == 40, so + se)
judged("merge", out("merged.pdf"))
expect("merged pages in order", page_text(out("merged.pdf"), 6) == page_text(OUTLINED, 1)
       and page_text(out("merged.pdf"), 36) == page_text(OUTLINED, 3))

rc, so, se = run("rotate", out("picked.pdf"), out("turned.pdf"), "90", "2-3")
expect("rotate some", rc == 0 and rotations(out("turned.pdf")) == [0, 90, 90, 0, 0],
       str(rotations(out("turned.pdf"))) + se)
rc, so, se = run("rotate", out("turned.pdf"), out("turned.pdf"), "-90")
expect("rotate in place adds to each page's turn",
       rc == 0 and rotations(out("turned.pdf")) == [270, 0, 0, 270, 270],
       str(rotations(out("turned.pdf"))) + se)
judged("rotate", out("turned.pdf"))

rc, so, se = run("copy", OUTLINED, out("copy.pdf"))
expect("copy", rc == 0 and so.strip() == "30", so + se)
rc, so, se = run("compress", out("copy.pdf"), out("compressed.pdf"))
expect("compress", rc == 0 and pages_of(out("compressed.pdf")) == 30, se)
judged("compress", out("compressed.pdf"))
expect("compressed text unchanged", page_text(out("compressed.pdf"), 7) == page_text(OUTLINED, 7))

# --- encrypt and decrypt ----------------------------------------------------------
rc, so, se = run("encrypt", out("picked.pdf"), out("locked.pdf"), "--owner", "boss", "--user", "u1",
                 "--strength", "rc4-128", "--deny", "print,copy")
enc = tool("qpdf", "--show-encryption", "--password=u1", out("locked.pdf")).stdout
expect("encrypt", rc == 0 and "R = 3" in enc
       and "print high resolution: not allowed" in enc
       and "extract for any purpose: not allowed" in enc
       and "modify annotations: allowed" in enc, se + enc)
expect("encrypted needs its password", pages_of(out("locked.pdf")) == -1
       and pages_of(out("locked.pdf"), "u1") == 5)
rc, so, se = run("info", out("locked.pdf"), "--password", "u1")
expect("info reads what encrypt wrote", "RC4, 128-bit key" in so
       and re.search(r"print denied, modify allowed, copy denied", so), so + se)
rc, so, se = run("encrypt", out("picked.pdf"), out("aes.pdf"), "--owner", "boss")
enc = tool("qpdf", "--show-encryption", out("aes.pdf")).stdout
expect("encrypt defaults: AES-128, no user password", rc == 0 and "AESv2" in enc
       and pages_of(out("aes.pdf")) == 5, se + enc)
rc, so, se = run("decrypt", out("locked.pdf"), out("open.pdf"), "--password", "boss")
expect("decrypt", rc == 0 and "File is not encrypted" in
       tool("qpdf", "--show-encryption", out("open.pdf")).stdout, se)
judged("decrypt", out("open.pdf"))
expect("decrypted text", page_text(out("open.pdf"), 1) == page_text(OUTLINED, 3))

# --- attach and outline -----------------------------------------------------------
data = out("data.csv")
with open(data, "w") as f:
    f.write("a,b\n1,2\n")
rc, so, se = run("attach", out("picked.pdf"), out("attached.pdf"), data, not_pdf)
listing = tool("pdfdetach", "-list", out("attached.pdf")).stdout
expect("attach", rc == 0 and "data.csv" in listing and "notes.txt" in listing, se + listing)
judged("attach", out("attached.pdf"))
saved = out("saved-data.csv")
tool("pdfdetach", "-savefile", "data.csv", "-o", saved, out("attached.pdf"))
expect("attached bytes", os.path.exists(saved) and open(saved).read() == "a,b\n1,2\n")
rc, so, se = run("attach", out("attached.pdf"), out("twice.pdf"), data)
expect("attach the same name twice", rc == 1 and "attached already" in se, se)

rc, so, se = run("outline", OUTLINED)
mutool = tool("mutool", "show", OUTLINED, "outline").stdout
lines = so.splitlines()
expect("outline", rc == 0 and len(lines) > 0 and len(lines) == len(mutool.splitlines()),
       so + mutool)
expect("outline indents children", any(l.startswith("  ") for l in lines)
       and all(re.search(r"\(page \d+\)$", l) for l in lines), so)
rc, so, se = run("outline", OUTLINED, "--tsv")
expect("outline --tsv", rc == 0 and all(re.fullmatch(r"\d+\t\d+\t.*", l) for l in so.splitlines()))

expect("no temporary files left", not leftovers(), leftovers())
for f in failures:
    print("FAIL", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
