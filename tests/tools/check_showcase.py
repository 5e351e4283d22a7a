#!/usr/bin/env python3
"""Makes the showcase with `kestrel demo` and judges it: pdfcheck on both
files, every page rendered by pdftoppm with ink where the page draws and
none where it does not, the fonts, bookmarks and attachment seen by poppler,
and the encrypted copy opened with the password its cover gives.

Regions are (left, top, right, bottom) in points from the top left corner
of a 612 x 792 page. Runs with the system's Python (PIL).

usage: check_showcase.py KESTREL PDFCHECK WORKDIR
"""
import os
import re
import shutil
import subprocess
import sys

from PIL import Image

KESTREL, PDFCHECK, WORK = sys.argv[1:4]
DPI = 36
failures = []


def expect(name, good, detail=""):
    if not good:
        failures.append(f"{name}: {detail}")


def tool(*args):
    return subprocess.run(list(args), capture_output=True, text=True, errors="replace")


def inked(image, box):
    """Share of pixels in box (points) that are not near white."""
    scale = DPI / 72.0
    crop = image.crop(tuple(int(v * scale) for v in box))
    pixels = list(crop.getdata())
    return sum(1 for p in pixels if min(p) < 225) / max(1, len(pixels))


def mean_colour(image, box):
    scale = DPI / 72.0
    pixels = list(image.crop(tuple(int(v * scale) for v in box)).getdata())
    return tuple(sum(p[i] for p in pixels) / len(pixels) for i in range(3))


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
target = os.path.join(WORK, "showcase.pdf")
locked = os.path.join(WORK, "showcase-encrypted.pdf")
run = tool(KESTREL, "demo", target)
expect("demo runs", run.returncode == 0 and run.stderr == "", run.stderr)
lines = run.stdout.splitlines()
expect("demo prints both full paths", len(lines) == 2 and lines[0] == os.path.realpath(target)
       and lines[1].startswith(os.path.realpath(locked)), run.stdout)
if failures:
    print("\n".join("FAIL " + f for f in failures))
    sys.exit(1)

r = tool(PDFCHECK, target)
expect("pdfcheck", r.returncode == 0, r.stdout + r.stderr)
info = tool("pdfinfo", target).stdout
expect("six pages", re.search(r"^Pages:\s+6$", info, re.M), info)
expect("information", re.search(r"^Title:\s+Kestrel showcase$", info, re.M), info)

# Every page, where it draws and where it must stay blank.
tool("pdftoppm", "-r", str(DPI), "-png", target, os.path.join(WORK, "page"))
BAND = (0, 0, 612, 60)
MARGIN = (0, 72, 28, 760)  # the left margin under the band
margins = {1: (0, 260, 28, 760), 6: (0, 72, 28, 300)}
ink = {
    1: [(0, 0, 612, 250), (48, 315, 400, 420), (48, 660, 560, 696)],
    2: [(50, 110, 90, 150), (240, 110, 280, 150), (50, 230, 90, 270), (240, 230, 280, 270),
        (320, 104, 566, 132), (320, 152, 566, 180), (320, 200, 566, 228), (40, 322, 290, 392),
        (330, 335, 560, 390), (50, 445, 280, 520), (330, 445, 570, 510), (120, 590, 210, 690),
        (340, 600, 560, 720)],
    3: [(48, 110 + 44 * i - 15, 200, 110 + 44 * i + 2) for i in range(14)]
       + [(330, 110 + 44 * i - 12, 420, 110 + 44 * i + 2) for i in range(14)],
    4: [(90, 105, 180, 160), (380, 110, 500, 240), (40, 270, 560, 365), (100, 450, 230, 580),
        (330, 420, 540, 530), (48, 655, 400, 675)],
    5: [(40, 104, 200, 204), (220, 104, 380, 204), (400, 104, 560, 204), (40, 244, 200, 344),
        (220, 244, 380, 344), (40, 412, 570, 470), (40, 572, 570, 722)],
    6: [(40 + 132 * i, 104, 160 + 132 * i, 259) for i in range(4)] + [(40, 330, 190, 560)],
}
for page, boxes in ink.items():
    path = os.path.join(WORK, f"page-{page}.png")
    if not os.path.exists(path):
        failures.append(f"page {page} not rendered")
        continue
    image = Image.open(path).convert("RGB")
    expect(f"page {page} size", image.size == (306, 396), image.size)
    expect(f"page {page} band", inked(image, BAND) > 0.9)
    margin = margins.get(page, MARGIN)
    expect(f"page {page} margin blank", inked(image, margin) < 0.01, inked(image, margin))
    for box in boxes:
        share = inked(image, box)
        expect(f"page {page} ink at {box}", share > 0.05, f"{share:.3f}")
    if page == 2:
        # One square from each corner, all inside the frame: the frame's
        # middle between them stays blank but for its caption.
        expect("page 2 frame middle", inked(image, (100, 168, 230, 185)) < 0.02)
    if page == 5:
        # Sky above, hills below in every picture; no magenta left by the mask.
        for left, top in [(40, 104), (220, 104), (400, 104), (40, 244), (220, 244)]:
            r, g, b = mean_colour(image, (left + 60, top + 22, left + 90, top + 30))
            expect(f"page 5 picture at {left},{top} sky", b > r + 40 and b > 150, (r, g, b))
            r, g, b = mean_colour(image, (left + 20, top + 90, left + 60, top + 98))
            expect(f"page 5 picture at {left},{top} hills", g > r + 20 and g > b, (r, g, b))
        magenta = sum(1 for p in image.getdata() if p[0] > 200 and p[1] < 80 and p[2] > 200)
        expect("page 5 mask leaves no magenta", magenta == 0, magenta)
    if page == 6:
        colours = [mean_colour(image, (45 + 132 * i, 230, 70 + 132 * i, 250)) for i in range(4)]
        expect("page 6 cards in their colours", colours[0][2] > colours[0][0] + 40
               and colours[1][0] > colours[1][2] + 60 and colours[2][1] > colours[2][0] + 40
               and colours[3][2] > colours[3][1] + 40, colours)

# The fourteen standard fonts, the bookmarks and the attachment.
fonts = tool("pdffonts", target).stdout
for name in ["Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
             "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman",
             "Times-Bold", "Times-Italic", "Times-BoldItalic", "Symbol", "ZapfDingbats"]:
    expect(f"font {name}", re.search(rf"^{name}\s", fonts, re.M), fonts)
text = tool("pdftotext", "-f", "3", "-l", "3", target, "-").stdout
expect("font names are text", "Times-BoldItalic" in text and "Courier-Oblique" in text, text)
outline = tool(KESTREL, "outline", target, "--tsv").stdout.splitlines()
expect("a bookmark for every page", outline[1:] == [f"1\t{p}\t{t}" for p, t in enumerate(
    ["Cover", "Graphics", "The standard fonts", "Text", "Images", "Captured pages"], 1)]
       and outline[0] == "0\t0\tKestrel showcase", outline)
saved = os.path.join(WORK, "notes.txt")
tool("pdfdetach", "-savefile", "kestrel-notes.txt", "-o", saved, target)
expect("attachment", os.path.exists(saved) and "Kestrel showcase notes" in open(saved).read())

# The encrypted copy: locked without the password, the same pages with it.
cover = tool("pdftotext", "-f", "1", "-l", "1", target, "-").stdout
m = re.search(r"The password that opens it is:\s+(\S+)", cover)
expect("cover gives the password", m, cover)
password = m.group(1) if m else ""
expect("locked without a password", tool("pdfinfo", locked).returncode != 0)
enc = tool("qpdf", "--show-encryption", f"--password={password}", locked).stdout
expect("AES-128", "AESv2" in enc and "Supplied password is user password" in enc, enc)
opened = os.path.join(WORK, "opened.pdf")
tool("qpdf", "--decrypt", f"--password={password}", locked, opened)
r = tool(PDFCHECK, opened)
expect("encrypted copy pdfcheck", r.returncode == 0, r.stdout + r.stderr)
expect("encrypted copy same text", all(
    tool("pdftotext", "-f", str(p), "-l", str(p), opened, "-").stdout ==
    tool("pdftotext", "-f", str(p), "-l", str(p), target, "-").stdout for p in range(1, 7)))

for f in failures:
    print("FAIL", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
