#!/usr/bin/python3
"""Every image of the shared corpus decoded by the library, against pdfimages.

usage: corpus_decode.py DECODE_PROBE CORPUS OUTDIR

For each PDF file of the corpus:
- decode_probe decodes every image the pages draw (image XObjects inside
  forms too, inline images) into an RGB bitmap and a mask;
- pdfimages -png writes the same images (and soft masks) as it decodes
  them; -list says which is which. Images are matched by object number
  (inline images by their order on the page) and compared pixel for
  pixel: lossless data exactly, JPEG data at a PSNR of 40 dB or better
  (two JPEG decoders may round differently). CMYK images are compared with
  pdfimages -tiff's CMYK samples turned into RGB by the library's
  documented conversion (pdfimages' own PNG conversion is another one).
- CCITT data of every kind tiffcp writes (group 4, group 3 one- and
  two-dimensional, with and without byte-aligned lines) decodes to the
  picture PIL made;
- decode_probe --find runs FindImages: every image XObject pdfimages lists
  is found; each BMP file it keeps reads back with PIL with the pixels the
  decoder made, each TIFF file (CCITT data) reads back with PIL and passes
  through libtiff's tiffcp with the same pixels; the fill colour is the
  centre pixel.

Images pdfimages cannot be held to are counted apart, with the reason:
JBIG2 and JPEG 2000 data (not decoded by the library), and separation and
DeviceN images (their tint transforms are not evaluated).
"""
import json
import math
import os
import subprocess
import sys

from PIL import Image, ImageChops, ImageMath

SKIP_ENCODINGS = {"jbig2": "JBIG2 data is not decoded", "jpx": "JPEG 2000 data is not decoded"}
SKIP_COLORS = {"sep": "tint transforms are not evaluated", "devn": "tint transforms are not evaluated"}
MIN_PSNR = 40.0

# Images pdfimages draws from outside the page's content and forms (see
# tests/content/corpus_content.py): neither drawn nor offered by a page.
EXTRA_DRAWS = {
    "optional-content-layers": {39},  # the soft mask group of ExtGState 43
    "acroform-filled-by-acrobat": {85},  # the appearance of widget annotation 10
}
# Images whose ICC profile pdfimages applies (through Little CMS), where the
# library reads the profile's alternate space: held to a bound instead.
ICC_APPLIED = {("tracemonkey-paper", 798): 16}


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=900, **kw)


def pdfimages_list(path):
    rows = []
    for line in run(["pdfimages", "-list", path]).stdout.splitlines()[2:]:
        f = line.split()
        if len(f) < 12:
            continue
        obj = None if f[10] == "[inline]" else int(f[10])
        rows.append({"page": int(f[0]), "num": int(f[1]), "type": f[2], "width": int(f[3]),
                     "height": int(f[4]), "color": f[5], "bpc": int(f[7]), "enc": f[8],
                     "object": obj})
    return rows


def psnr(a, b):
    diff = ImageChops.difference(a, b)
    hist = diff.histogram()
    n = a.size[0] * a.size[1] * len(a.getbands())
    sse = 0
    for i, count in enumerate(hist):
        sse += count * (i % 256) ** 2
    if sse == 0:
        return math.inf
    return 10 * math.log10(255 * 255 / (sse / n))


def max_diff(a, b):
    return max(hi for _, hi in ImageChops.difference(a, b).getextrema()) if a.getbands() != ("L",) \
        else ImageChops.difference(a, b).getextrema()[1]


def cmyk_to_rgb(im):
    """The library's conversion: each channel 1 - min(1, k + (1 - k) x)."""
    c, m, y, k = [ch.convert("F") for ch in im.split()]
    out = []
    for x in (c, m, y):
        v = ImageMath.eval("255 - min(k + (255 - k) * x / 255, 255) + 0.5", k=k, x=x)
        out.append(v.convert("L"))
    return Image.merge("RGB", out)


def compare(mine_path, theirs, lossy, tolerance=0):
    mine = Image.open(mine_path)
    mine.load()
    if mine.size != theirs.size:
        return "size %s, pdfimages %s" % (mine.size, theirs.size)
    if mine.mode != theirs.mode:
        theirs = theirs.convert(mine.mode)
    if lossy:
        p = psnr(mine, theirs)
        return None if p >= MIN_PSNR else "PSNR %.1f dB" % p
    d = max_diff(mine, theirs)
    return None if d <= tolerance else "pixels differ by up to %d" % d


def same_classes(mine_path, theirs):
    mine = Image.open(mine_path).convert("RGB")
    if mine.size != theirs.size:
        return "size %s, pdfimages %s" % (mine.size, theirs.size)
    colour = {}
    for a, b in zip(theirs.getdata(), mine.getdata()):
        if colour.setdefault(a, b) != b:
            return "index %d shows both %s and %s" % (a, colour[a], b)
    if len(set(colour.values())) != len(colour):
        return "two indexes show one colour"
    return None


def check_file(probe, path, outdir, failures, counts, skipped, blank_inline):
    name = os.path.basename(path)[:-4]
    work = os.path.join(outdir, name)
    os.makedirs(work, exist_ok=True)
    res = run([probe, path, work])
    if res.returncode == 3:
        return
    if res.returncode != 0:
        failures.append("%s: decode_probe failed (%d): %s" % (name, res.returncode, res.stderr[-300:]))
        return
    decoded = [json.loads(l) for l in res.stdout.splitlines() if l.startswith("{")]
    by_object = {d["object"]: d for d in decoded if d["inline"] < 0}
    by_inline = {(d["page"], d["inline"]): d for d in decoded if d["inline"] >= 0}

    rows = pdfimages_list(path)
    if not rows:
        return
    root = os.path.join(work, "pi")
    run(["pdfimages", "-png", path, root])
    tiff_root = None
    inline_seen = {}
    done = set()
    parent = None
    for row in rows:
        if row["type"] in ("image", "stencil"):
            if row["object"] is None:
                k = inline_seen.get(row["page"], 0)
                inline_seen[row["page"]] = k + 1
                key = ("inline", row["page"], k)
                mine = by_inline.get((row["page"], k))
            else:
                key = ("obj", row["object"])
                mine = by_object.get(row["object"])
            parent = (key, mine)
            kind = "image"
        elif row["type"] in ("smask", "mask"):
            if parent is None:
                continue
            key = ("mask",) + parent[0]
            mine = parent[1]
            kind = "mask"
        else:
            continue
        if key in done:
            continue
        done.add(key)
        label = "%s %s (pdfimages %d)" % (name, "/".join(str(k) for k in key), row["num"])
        reason = SKIP_ENCODINGS.get(row["enc"]) or SKIP_COLORS.get(row["color"])
        if reason:
            skipped.append("%s: %s" % (label, reason))
            if mine and mine["ok"] and row["enc"] in SKIP_ENCODINGS:
                failures.append("%s: reported as decoded" % label)
            continue
        if mine is None and row["object"] in EXTRA_DRAWS.get(name, ()):
            skipped.append("%s: drawn from outside the page's content" % label)
            continue
        if mine is None:
            failures.append("%s: not among the images the library found drawn" % label)
            continue
        if not mine["ok"]:
            failures.append("%s: the decoder reported failure" % label)
            continue
        theirs_path = "%s-%03d.png" % (root, row["num"])
        if not os.path.exists(theirs_path):
            skipped.append("%s: pdfimages wrote no file" % label)
            continue
        theirs = Image.open(theirs_path)
        theirs.load()
        tolerance = ICC_APPLIED.get((name, row["object"]), 0)
        if kind == "image" and row["color"] == "cmyk":
            if tiff_root is None:
                tiff_root = os.path.join(work, "pt")
                run(["pdfimages", "-tiff", path, tiff_root])
            theirs = Image.open("%s-%03d.tif" % (tiff_root, row["num"]))
            theirs = cmyk_to_rgb(theirs)
            tolerance = 1  # float rounding of the reference conversion
        if row["bpc"] == 16 and row["color"] in ("rgb", "gray") and kind == "image":
            # pdfimages writes 16-bit samples of 65535 as 0: the samples
            # qpdf decodes are the reference, their high bytes.
            data = subprocess.run(["qpdf", "--show-object=%d" % row["object"],
                                   "--filtered-stream-data", path], capture_output=True).stdout
            mode = "RGB" if row["color"] == "rgb" else "L"
            theirs = Image.frombytes(mode, theirs.size, data[::2])
        if theirs.mode == "1" and row["color"] == "index":
            # pdfimages writes the index bits of two-colour palettes, not
            # their colours: each index must show one colour throughout.
            counts[("bits", kind)] = counts.get(("bits", kind), 0) + 1
            problem = same_classes(mine["ppm"], theirs)
            if problem:
                failures.append("%s: %s" % (label, problem))
            continue
        if row["object"] is None and theirs.convert("L").getextrema() == (255, 255):
            # pdfimages writes most inline images with a predictor blank
            # (their decoding, checked with zlib by hand, shows ink).
            blank_inline.append(label)
            continue
        if theirs.mode in ("1", "P", "LA", "RGBA", "I;16", "I"):
            theirs = theirs.convert("L" if theirs.mode in ("1", "LA", "I;16", "I") else "RGB")
        mine_path = mine["ppm"] if kind == "image" else mine["pgm"]
        if not mine_path:
            failures.append("%s: the decoder made no %s" % (label, kind))
            continue
        lossy = row["enc"] == "jpeg" and (kind == "image" or row["enc"] == "jpeg")
        if kind == "image" and mine["space"] == "DeviceGray" and theirs.mode == "L":
            theirs = theirs.convert("RGB")
        problem = compare(mine_path, theirs, lossy, tolerance)
        counts[("lossy" if lossy else "exact", kind)] = counts.get(("lossy" if lossy else "exact", kind), 0) + 1
        if problem:
            failures.append("%s: %s" % (label, problem))

    check_found(probe, path, work, name, rows, by_object, failures, counts)


def check_found(probe, path, work, name, rows, by_object, failures, counts):
    res = run([probe, path, work, "--find"])
    if res.returncode != 0:
        failures.append("%s: decode_probe --find failed: %s" % (name, res.stderr[-300:]))
        return
    lines = [json.loads(l) for l in res.stdout.splitlines() if l.startswith("{")]
    found = {l["object"]: l for l in lines if "object" in l}
    for row in rows:
        if row["type"] in ("image", "stencil") and row["object"] is not None \
                and row["object"] not in found and row["object"] not in EXTRA_DRAWS.get(name, ()):
            failures.append("%s: FindImages missed image object %d" % (name, row["object"]))
    for obj, f in found.items():
        label = "%s FindImages object %d" % (name, obj)
        mine = by_object.get(obj)
        if not mine or not mine["ppm"] or not mine["ok"]:
            continue  # not drawn, or not decodable: nothing to hold the file to
        try:
            im = Image.open(f["file"])
            im.load()
        except Exception as e:  # noqa: BLE001 - any reading failure is the finding
            failures.append("%s: %s does not read back: %s" % (label, f["file"], e))
            continue
        ref = Image.open(mine["ppm"])
        expected_format = "TIFF" if f["kind"] == 3 else "BMP"
        if im.format != expected_format:
            failures.append("%s: a %s file, not %s" % (label, im.format, expected_format))
            continue
        if f["kind"] == 3:
            copy = f["file"] + ".tiffcp.tif"
            cp = run(["tiffcp", "-c", "none", f["file"], copy])
            if cp.returncode != 0:
                failures.append("%s: tiffcp refuses the TIFF file: %s" % (label, cp.stderr[-200:]))
                continue
            again = Image.open(copy)
            again.load()
            if max_diff(again.convert("L"), im.convert("L")) != 0:
                failures.append("%s: tiffcp's copy shows other pixels" % label)
            im = im.convert("RGB")
        if im.size != ref.size or max_diff(im.convert("RGB"), ref.convert("RGB")) != 0:
            failures.append("%s: the file's pixels are not the decoded ones" % label)
        cx, cy = ref.size[0] // 2, ref.size[1] // 2
        r, g, b = ref.convert("RGB").getpixel((cx, cy))
        if f["fill"] != r | g << 8 | b << 16 or f["width"] != ref.size[0]:
            failures.append("%s: fill colour %06x or width %d is not the centre pixel's" %
                            (label, f["fill"], f["width"]))
        counts[("found", expected_format)] = counts.get(("found", expected_format), 0) + 1


def fax_variants(probe, outdir, failures, counts):
    """CCITT data of every kind libtiff's tiffcp writes, from a picture made
    with PIL: the strip of each TIFF file becomes the data of a PDF image
    with the matching parameters, and must decode to the picture."""
    from PIL import ImageDraw
    work = os.path.join(outdir, "fax")
    os.makedirs(work, exist_ok=True)
    w, h = 301, 64
    picture = Image.new("1", (w, h), 1)
    draw = ImageDraw.Draw(picture)
    for i in range(0, w, 7):
        draw.line((i, 0, (i * 3) % w, h - 1), fill=0, width=1 + i % 3)
    draw.rectangle((40, 10, 260, 30), fill=0)
    draw.ellipse((100, 5, 200, 60), fill=1, outline=0)
    source = os.path.join(work, "picture.tif")
    picture.save(source)
    variants = [  # tiffcp compression, K, EncodedByteAlign
        ("g4", -1, False), ("g3:1d", 0, False), ("g3:2d", 1, False),
        ("g3:1d:fill", 0, True), ("g3:2d:fill", 1, True)]
    for compression, k, aligned in variants:
        name = compression.replace(":", "-")
        tif = os.path.join(work, name + ".tif")
        if run(["tiffcp", "-c", compression, "-r", str(h), source, tif]).returncode != 0:
            failures.append("fax %s: tiffcp failed" % name)
            continue
        im = Image.open(tif)
        offsets, counts_ = im.tag_v2[273], im.tag_v2[279]
        with open(tif, "rb") as f:
            raw = f.read()
        strip = raw[offsets[0]:offsets[0] + counts_[0]]
        black_is_1 = im.tag_v2.get(262, 0) == 1
        parms = "<< /K %d /Columns %d /Rows %d%s%s >>" % (
            k, w, h, " /EncodedByteAlign true" if aligned else "",
            " /BlackIs1 true" if black_is_1 else "")
        pdf = os.path.join(work, name + ".pdf")
        write_pdf(pdf, "/Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 1 "
                  "/Filter /CCITTFaxDecode /DecodeParms %s" % (w, h, parms), strip)
        out = os.path.join(work, name)
        os.makedirs(out, exist_ok=True)
        res = run([probe, pdf, out])
        lines = [json.loads(l) for l in res.stdout.splitlines() if l.startswith("{")]
        if res.returncode != 0 or not lines or not lines[0]["ok"]:
            failures.append("fax %s: not decoded (%s)" % (name, res.stderr[-200:]))
            continue
        mine = Image.open(lines[0]["ppm"]).convert("L")
        if max_diff(mine, picture.convert("L")) != 0:
            failures.append("fax %s: pixels differ from the picture" % name)
        counts[("fax", name)] = 1
        # FindImages keeps the data as a TIFF file that PIL and tiffcp read.
        check_found(probe, pdf, out, "fax " + name, [], {5: lines[0]}, failures, counts)


def write_pdf(path, image_entries, data):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 300 ] /Contents 4 0 R "
               b"/Resources << /XObject << /Im 5 0 R >> >> >>"]
    content = b"q 300 0 0 64 0 0 cm /Im Do Q"
    streams = [(b"", content), (b"/Type /XObject /Subtype /Image " + image_entries.encode(), data)]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for body in objects:
        offsets.append(len(out))
        out += b"%d 0 obj\n" % len(offsets) + body + b"\nendobj\n"
    for entries, payload in streams:
        offsets.append(len(out))
        out += (b"%d 0 obj\n<< /Length %d " % (len(offsets), len(payload)) + entries +
                b" >>\nstream\n" + payload + b"\nendstream\nendobj\n")
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(offsets) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(offsets) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def main():
    probe, corpus, outdir = sys.argv[1:4]
    os.makedirs(outdir, exist_ok=True)
    failures, skipped, counts, blank_inline = [], [], {}, []
    fax_variants(probe, outdir, failures, counts)
    for dirpath, _, files in sorted(os.walk(corpus)):
        for f in sorted(files):
            if f.endswith(".pdf"):
                check_file(probe, os.path.join(dirpath, f), outdir, failures, counts, skipped,
                           blank_inline)
    for k in sorted(counts):
        print("%s %s: %d" % (k[0], k[1], counts[k]))
    for s in skipped:
        print("skipped: " + s)
    print("inline images pdfimages wrote blank: %d" % len(blank_inline))
    for f in failures:
        print("FAIL: " + f)
    compared = sum(v for k, v in counts.items() if k[0] != "found")
    if compared < 100:
        print("FAIL: only %d images compared" % compared)
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
