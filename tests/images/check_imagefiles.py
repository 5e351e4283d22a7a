#!/usr/bin/env python3
"""Checks the library's image file readers against PIL and the outside PDF
readers.

Inputs: every image file of the shared corpus (imagefiles/ in MANIFEST.tsv),
and variants made here at test time: PNG files of every colour type and bit
depth, plain and interlaced, written by a small encoder below with every row
filter; TIFF files that PIL writes and libtiff's tiffcp turns into every
compression, predictor, strip, tile, plane, byte order and bit order layout;
GIF files PIL writes, still and animated with local colour tables; BMP files
of the header and depth variants PIL reads.

For each file image_probe reports what the readers made, and adds the file
through the image functions of the API, draws it and saves the page. Then:
  * the image functions report the size, kind and resolution the reader
    found, and the page count the reader counts;
  * a file the readers accept decodes to exactly the pixels PIL gives
    (alpha aside; 16-bit samples where PIL keeps only 8 bits are compared
    on their high byte), with the same width, height and colour;
  * the saved PDF passes pdfcheck, `pdfimages -list`
    reports the same width, height, colour space and bits per component, and
    the pixels `pdfimages` extracts match PIL's too; a JPEG's stream is the
    file's bytes;
  * a file the readers refuse is one they are meant to refuse (metafiles,
    which another part of the library reads) and is refused cleanly (exit
    status 3, no crash).
GIF frames are composed the library's way (each frame over the last, no
transparency, the frame first filled with the background colour), each
frame decoded by PIL from a one-frame GIF cut out of the file.

usage: check_imagefiles.py IMAGE_PROBE CORPUS_DIR PDFCHECK WORK_DIR
"""
import collections
import io
import json
import pathlib
import random
import shutil
import struct
import subprocess
import sys
import warnings
import zlib

from PIL import Image

# Palette files with transparency are read for their colours only.
warnings.filterwarnings("ignore", category=UserWarning)

probe, corpus, pdfcheck, work = sys.argv[1:5]
corpus = pathlib.Path(corpus)
work = pathlib.Path(work)
shutil.rmtree(work, ignore_errors=True)
work.mkdir(parents=True)
generated = work / "generated"
generated.mkdir()

failures = []


def fail(name, message):
    failures.append(f"{name}: {message}")
    print(f"FAIL {name}: {message}", flush=True)


# ------------------------------------------------------------ pixel forms
# A picture is compared as (space, depth, width, height, pixels): space
# "gray", "rgb" or "cmyk", depth the bits of each value, pixels a list of
# tuples.


def unpack(data, width, height, comps, bits):
    row_bytes = (width * comps * bits + 7) // 8
    values = []
    for y in range(height):
        row = data[y * row_bytes:(y + 1) * row_bytes]
        if bits == 8:
            vals = list(row)
        elif bits == 16:
            vals = [row[2 * i] << 8 | row[2 * i + 1] for i in range(width * comps)]
        else:
            vals = []
            for i in range(width * comps):
                bit = i * bits
                vals.append((row[bit // 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1))
        values.extend(tuple(vals[i * comps:(i + 1) * comps]) for i in range(width))
    return values


def ours(info, samples):
    w, h, bits = info["width"], info["height"], info["bpc"]
    space = info["colorspace"]
    comps = {"gray": 1, "rgb": 3, "cmyk": 4, "indexed": 1}[space]
    pixels = unpack(samples, w, h, comps, bits)
    decode = info["decode"]
    top = (1 << bits) - 1
    if decode:
        def apply(p):
            return tuple(round(decode[2 * i] * top + v * (decode[2 * i + 1] - decode[2 * i]))
                         for i, v in enumerate(p))
        pixels = [apply(p) for p in pixels]
    if space == "indexed":
        pal = bytes.fromhex(info["palette"])
        n = len(pal) // 3
        pixels = [tuple(pal[3 * min(p[0], n - 1):3 * min(p[0], n - 1) + 3]) for p in pixels]
        return ("rgb", 8, w, h, pixels)
    return (space, bits, w, h, pixels)


def from_pil(im):
    """PIL's picture in the form above; alpha is dropped."""
    if im.mode == "P" or im.mode == "PA":
        im = im.convert("RGB")
    if im.mode == "RGBA":
        im = im.convert("RGB")
    if im.mode == "LA":
        im = im.convert("L")
    w, h = im.size
    data = list(im.getdata())
    if im.mode == "1":
        return ("gray", 1, w, h, [(1 if v else 0,) for v in data])
    if im.mode == "L":
        return ("gray", 8, w, h, [(v,) for v in data])
    if im.mode in ("I;16", "I;16B", "I;16L", "I"):
        return ("gray", 16, w, h, [(v,) for v in data])
    if im.mode == "RGB":
        return ("rgb", 8, w, h, data)
    if im.mode == "CMYK":
        return ("cmyk", 8, w, h, data)
    raise ValueError(f"PIL mode {im.mode} not compared")


def scale(value, bits, to_bits):
    if bits == to_bits:
        return value
    if bits > to_bits:
        return value >> (bits - to_bits)
    return value * ((1 << to_bits) - 1) // ((1 << bits) - 1)


def same_picture(a, b):
    """None when equal, else a description of the first difference."""
    sa, da, wa, ha, pa = a
    sb, db, wb, hb, pb = b
    if (wa, ha) != (wb, hb):
        return f"size {wa}x{ha} against {wb}x{hb}"
    if {sa, sb} == {"gray", "rgb"}:
        if sa == "gray":
            pa = [p * 3 for p in pa]
        else:
            pb = [p * 3 for p in pb]
    elif sa != sb:
        return f"colour {sa} against {sb}"
    depth = min(da, db)
    for i, (p, q) in enumerate(zip(pa, pb)):
        p2 = tuple(scale(v, da, depth) for v in p)
        q2 = tuple(scale(v, db, depth) for v in q)
        if p2 != q2:
            return f"pixel ({i % wa}, {i // wa}): {p2} against {q2} at {depth} bits"
    return None


# ------------------------------------------------------------ references


def bitfields_bmp(path):
    """BMP files whose channel masks PIL does not know, decoded from their
    masks (PIL's own scaling of a channel: value * 255 // largest)."""
    d = path.read_bytes()
    offset, header = struct.unpack_from("<I", d, 10)[0], struct.unpack_from("<I", d, 14)[0]
    w, h, _, bits, comp = struct.unpack_from("<iiHHI", d, 18)
    if comp not in (3, 6) or bits not in (16, 32):
        raise ValueError("not a bit-field BMP")
    masks = struct.unpack_from("<III", d, 54 if header >= 52 else 14 + header)
    stride = (w * bits + 31) // 32 * 4
    pixels = []
    for r in range(abs(h)):
        row = abs(h) - 1 - r if h > 0 else r
        base = offset + row * stride
        for x in range(w):
            v = int.from_bytes(d[base + x * bits // 8:base + (x + 1) * bits // 8], "little")
            out = []
            for m in masks:
                shift = (m & -m).bit_length() - 1
                top = m >> shift
                out.append(((v & m) >> shift) * 255 // top if top else 0)
            pixels.append(tuple(out))
    return ("rgb", 8, w, abs(h), pixels)


def gif_frames(d):
    """(screen width, height, background colour, frames) of a GIF, each
    frame (left, top, one-frame GIF bytes)."""
    w, h, flags, bg = struct.unpack_from("<HHBB", d, 6)
    p = 13
    gtable = b""
    if flags & 0x80:
        gtable = d[p:p + 3 * (2 << (flags & 7))]
        p += len(gtable)
    background = tuple(gtable[3 * bg:3 * bg + 3]) if 3 * bg + 3 <= len(gtable) else (0, 0, 0)
    frames = []
    while p < len(d):
        b = d[p]
        p += 1
        if b == 0x3B:
            break
        if b == 0x21:
            p += 1
            while d[p]:
                p += d[p] + 1
            p += 1
            continue
        left, top, fw, fh, fl = struct.unpack_from("<HHHHB", d, p)
        p += 9
        table, tflags = gtable, flags
        if fl & 0x80:
            table = d[p:p + 3 * (2 << (fl & 7))]
            p += len(table)
            tflags = 0x80 | (fl & 7)
        start = p
        p += 1
        while d[p]:
            p += d[p] + 1
        p += 1
        one = (b"GIF89a" + struct.pack("<HHBBB", fw, fh, (tflags & 0x87) if table else 0, 0, 0)
               + table + b"\x2c" + struct.pack("<HHHHB", 0, 0, fw, fh, fl & 0x40)
               + d[start:p] + b"\x3b")
        frames.append((left, top, one))
    return w, h, background, frames


def composed_gif(path):
    w, h, background, frames = gif_frames(path.read_bytes())
    screen = Image.new("RGB", (w, h), background)
    for left, top, one in frames:
        frame = Image.open(io.BytesIO(one)).convert("RGB")
        screen.paste(Image.new("RGB", frame.size, background), (left, top))
        screen.paste(frame, (left, top))
    return from_pil(screen)


def reference(path, fmt, page):
    if fmt == "gif":
        return composed_gif(path)
    try:
        im = Image.open(path)
    except OSError:
        if fmt == "bmp":
            return bitfields_bmp(path)
        raise
    if page > 1:
        im.seek(page - 1)
    im.load()
    return from_pil(im)


# ------------------------------------------------------------ PDF checks

PDFIMAGES_SPACE = {"gray": "gray", "rgb": "rgb", "cmyk": "cmyk", "indexed": "index"}


def check_pdf(name, pdf, info, path, ref):
    out = subprocess.run([pdfcheck, str(pdf)], capture_output=True, text=True)
    if out.returncode != 0:
        fail(name, "pdfcheck: " + out.stdout.strip().replace("\n", " | "))
    listing = subprocess.run(["pdfimages", "-list", str(pdf)], capture_output=True, text=True)
    rows = [line.split() for line in listing.stdout.splitlines()[2:] if line.strip()]
    expect_rows = max(1, info["strips"])
    if len(rows) != expect_rows:
        fail(name, f"pdfimages lists {len(rows)} images, expected {expect_rows}")
        return
    heights = 0
    for row in rows:
        width, height, color, bpc = int(row[3]), int(row[4]), row[5], int(row[7])
        heights += height
        if (width, color, bpc) != (info["width"], PDFIMAGES_SPACE[info["colorspace"]],
                                   info["bpc"]):
            fail(name, f"pdfimages -list says {width} {color} {bpc}")
    if heights != info["height"]:
        fail(name, f"pdfimages -list heights add up to {heights}, not {info['height']}")

    extract = work / (pdf.stem + "-x")
    extract.mkdir()
    if info["encoding"] == "dct":
        subprocess.run(["pdfimages", "-j", str(pdf), str(extract / "x")], check=True)
        got = sorted(extract.iterdir())
        if len(got) != 1 or got[0].read_bytes() != path.read_bytes():
            fail(name, "the DCT stream is not the file unchanged")
        return
    # MuPDF extracts the samples as they are; poppler's PNG writer turns
    # 16-bit samples whose high byte is FF into 0, and writes 1-bit indexed
    # samples without their palette. CMYK samples come out of MuPDF in a
    # format PIL does not read, so those are taken from poppler as TIFF.
    if info["colorspace"] == "cmyk":
        subprocess.run(["pdfimages", "-tiff", str(pdf), str(extract / "x")], check=True)
    else:
        subprocess.run(["mutool", "extract", str(pdf.resolve())], cwd=extract,
                       capture_output=True, check=True)
    parts = [Image.open(p) for p in sorted(extract.iterdir())]
    if not parts:
        fail(name, "nothing could be extracted")
        return
    parts = [p.convert("RGB") if p.mode == "P" else p for p in parts]
    whole = Image.new(parts[0].mode, (info["width"], info["height"]))
    y = 0
    for part in parts:
        whole.paste(part, (0, y))
        y += part.size[1]
    problem = same_picture(from_pil(whole), ref)
    if problem:
        fail(name, "pixels extracted from the PDF: " + problem)


# ------------------------------------------------------------ one file

counts = collections.defaultdict(lambda: [0, 0])  # format -> [accepted, rejected]
# Metafiles: the raster readers refuse them, the image functions make form
# XObjects of them (tests/images/test_metafiles.cpp judges those).
REFUSED_BY_DESIGN = {"wmf", "emf"}
serial = 0


def check_file(path, page=1, compress=False, count_as=None, label=None):
    global serial
    serial += 1
    name = label or path.name
    prefix = work / f"{serial:04d}-{path.stem}"
    args = [probe, str(path), str(prefix), str(page)] + (["--compress"] if compress else [])
    out = subprocess.run(args, capture_output=True, text=True, timeout=300)
    if out.returncode not in (0, 3):
        fail(name, f"image_probe exit status {out.returncode}: {out.stderr.strip()[-300:]}")
        return None
    info = json.loads(out.stdout)
    fmt = info["format"]
    counts[count_as or fmt][0 if info["accepted"] else 1] += 1
    if not info["accepted"]:
        if fmt not in REFUSED_BY_DESIGN:
            fail(name, f"the {fmt} reader refused it")
        if not info["apirefused"] and fmt not in REFUSED_BY_DESIGN:
            fail(name, "the readers refused it but the image functions added it")
        return info
    api = info["api"]
    for key in ("width", "height", "kind", "xres", "yres", "units"):
        if api[key] != info[key]:
            fail(name, f"the image functions report {key} {api[key]}, the reader {info[key]}")
    if api["pagecount"] != info["count"]:
        fail(name, f"GetImagePageCount says {api['pagecount']}, the reader {info['count']}")
    try:
        ref = reference(path, fmt, page)
    except Exception as e:  # noqa: BLE001 - any PIL failure is reported
        fail(name, f"no reference decode: {e}")
        return info
    if (info["width"], info["height"]) != ref[2:4]:
        fail(name, f"size {info['width']}x{info['height']}, PIL {ref[2]}x{ref[3]}")
        return info
    family = {"gray": "gray", "rgb": "rgb", "indexed": "rgb", "cmyk": "cmyk"}[info["colorspace"]]
    pil_gray_palette = ref[0] == "rgb" and all(p[0] == p[1] == p[2] for p in ref[4])
    if family != ref[0] and not (family == "gray" and pil_gray_palette):
        fail(name, f"colour {info['colorspace']}, PIL {ref[0]}")
    if info["encoding"] == "samples":
        samples = prefix.with_suffix(".samples").read_bytes()
        problem = same_picture(ours(info, samples), ref)
        if problem:
            fail(name, problem)
    check_pdf(name, prefix.with_suffix(".pdf"), info, path, ref)
    return info


# ------------------------------------------------------------ generated files

rng = random.Random(12)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered(rows, dist):
    out = b""
    prev = bytes(len(rows[0])) if rows else b""
    for i, row in enumerate(rows):
        kind = i % 5
        f = bytearray()
        for j, v in enumerate(row):
            left = row[j - dist] if j >= dist else 0
            up = prev[j]
            upleft = prev[j - dist] if j >= dist else 0
            pred = [0, left, up, (left + up) // 2, paeth(left, up, upleft)][kind]
            f.append((v - pred) & 0xFF)
        out += bytes([kind]) + bytes(f)
        prev = row
    return out


def pack_row(values, bits):
    if bits >= 8:
        return b"".join(v.to_bytes(bits // 8, "big") for v in values)
    out = bytearray((len(values) * bits + 7) // 8)
    for i, v in enumerate(values):
        bit = i * bits
        out[bit // 8] |= v << (8 - bits - bit % 8)
    return bytes(out)


def write_png(path, w, h, ctype, depth, interlace):
    chans = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    top = (1 << depth) - 1
    pixels = [[[rng.randint(0, top) if (x + y) % 3 else (x * 7 + c * 31) & top
                for c in range(chans)] for x in range(w)] for y in range(h)]
    dist = max(1, chans * depth // 8)
    chunks = [png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ctype, 0, 0, interlace))]
    if ctype == 3:
        entries = 1 << depth
        chunks.append(png_chunk(b"PLTE", bytes(rng.randrange(256) for _ in range(3 * entries))))
        chunks.append(png_chunk(b"tRNS", bytes([0, 128])))
    passes = ([(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4),
               (1, 0, 2, 2), (0, 1, 1, 2)] if interlace else [(0, 0, 1, 1)])
    raw = b""
    for x0, y0, dx, dy in passes:
        rows = [pack_row([v for x in range(x0, w, dx) for v in pixels[y][x]], depth)
                for y in range(y0, h, dy)]
        if rows and rows[0]:
            raw += filtered(rows, dist)
    chunks.append(png_chunk(b"IDAT", zlib.compress(raw)))
    chunks.append(png_chunk(b"IEND", b""))
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + b"".join(chunks))


def generated_pngs():
    out = []
    combos = [(0, d) for d in (1, 2, 4, 8, 16)] + [(2, 8), (2, 16), (4, 8), (4, 16), (6, 8),
                                                  (6, 16)] + [(3, d) for d in (1, 2, 4, 8)]
    for ctype, depth in combos:
        for interlace in (0, 1):
            for w, h in ((1, 1), (3, 5), (13, 9), (33, 17)):
                p = generated / f"png-c{ctype}-d{depth}-i{interlace}-{w}x{h}.png"
                write_png(p, w, h, ctype, depth, interlace)
                out.append(p)
    return out


def random_image(mode, size):
    w, h = size
    if mode == "1":
        im = Image.new("L", size)
        im.putdata([255 if rng.random() < 0.5 else 0 for _ in range(w * h)])
        return im.convert("1", dither=Image.Dither.NONE)
    if mode == "I;16":
        im = Image.new("I;16", size)
        im.putdata([rng.randrange(65536) for _ in range(w * h)])
        return im
    if mode.startswith("P"):
        colours = int(mode[1:])
        im = Image.new("P", size)
        im.putpalette([rng.randrange(256) for _ in range(3 * colours)])
        im.putdata([rng.randrange(colours) for _ in range(w * h)])
        return im
    bands = len(Image.new(mode, (1, 1)).getbands())
    im = Image.new(mode, size)
    im.putdata([tuple(rng.randrange(256) if (x + y) % 4 else 40 * c
                      for c in range(bands)) if bands > 1 else rng.randrange(256)
                for y in range(h) for x in range(w)])
    return im


def pil_reads(path):
    """Whether PIL decodes the file: variants it cannot read have no
    reference and are left out."""
    try:
        with Image.open(path) as im:
            im.load()
        return True
    except Exception:  # noqa: BLE001
        return False


def generated_tiffs():
    out = []
    layouts = [
        ("none", ["-c", "none"]), ("lzw", ["-c", "lzw"]), ("lzw-pred", ["-c", "lzw:2"]),
        ("zip", ["-c", "zip"]), ("zip-pred", ["-c", "zip:2"]), ("packbits", ["-c", "packbits"]),
        ("strips3", ["-c", "lzw", "-r", "3"]), ("rows1", ["-c", "none", "-r", "1"]),
        ("tiles", ["-c", "zip", "-t", "-w", "16", "-l", "16"]),
        ("planar", ["-c", "lzw:2", "-p", "separate", "-r", "4"]),
        ("planar-tiles", ["-c", "none", "-p", "separate", "-t", "-w", "16", "-l", "32"]),
        ("bigendian", ["-c", "lzw:2", "-B"]), ("lsb2msb", ["-c", "lzw", "-f", "lsb2msb"]),
    ]
    modes = ["1", "L", "RGB", "RGBA", "CMYK", "P4", "P16", "P256", "I;16", "LA"]
    for mode in modes:
        base = generated / f"base-{mode.replace(';', '')}.tif"
        random_image(mode, (37, 45)).save(base)
        for tag, args in layouts:
            if "pred" in tag or "-p" in args:
                if mode in ("1", "P4", "P16") and "pred" in tag:
                    continue
            target = generated / f"tiff-{mode.replace(';', '')}-{tag}.tif"
            done = subprocess.run(["tiffcp"] + args + [str(base), str(target)],
                                  capture_output=True)
            if done.returncode == 0 and pil_reads(target):
                out.append(target)
    # Fax pages: one strip and several (a form of strips).
    fax = generated / "base-fax.tif"
    random_image("1", (200, 60)).save(fax)
    for tag, args in [("g4", ["-c", "g4"]), ("g3", ["-c", "g3"]), ("g3-2d", ["-c", "g3:2d"]),
                      ("g4-strips", ["-c", "g4", "-r", "16"]),
                      ("g4-lsb2msb", ["-c", "g4", "-f", "lsb2msb"])]:
        target = generated / f"tiff-fax-{tag}.tif"
        subprocess.run(["tiffcp"] + args + [str(fax), str(target)], check=True)
        out.append(target)
    return out


def generated_gifs():
    out = []
    still = generated / "gif-still.gif"
    random_image("P256", (41, 29)).save(still)
    out.append(still)
    interlaced = generated / "gif-interlaced.gif"
    random_image("P16", (40, 33)).save(interlaced, interlace=True)
    out.append(interlaced)
    # Frames with palettes of their own, changing only part of the picture.
    frames = []
    first = random_image("P16", (50, 40))
    frames.append(first)
    for i in range(3):
        im = first.convert("RGB")
        patch = random_image("RGB", (11 + 5 * i, 7 + 3 * i))
        im.paste(patch, (4 * i + 3, 5 * i + 2))
        frames.append(im.quantize(colors=64 + 40 * i))
    animated = generated / "gif-frames.gif"
    frames[0].save(animated, save_all=True, append_images=frames[1:], optimize=False,
                   disposal=1)
    out.append(animated)
    return out


def generated_bmps():
    out = []
    for mode in ("1", "L", "P4", "P16", "P256", "RGB"):
        p = generated / f"bmp-{mode}.bmp"
        random_image(mode, (29, 13)).save(p)
        out.append(p)
    # A top-down 24-bit file and a core (12-byte) header file with a
    # three-byte palette.
    im = random_image("RGB", (7, 5))
    rows = b"".join(bytes(c for px in (im.getpixel((x, y)) for x in range(7)) for c in px[::-1])
                    + b"\0" * (-(7 * 3) % 4) for y in range(5))
    header = struct.pack("<IiiHHIIiiII", 40, 7, -5, 1, 24, 0, len(rows), 0, 0, 0, 0)
    p = generated / "bmp-topdown.bmp"
    p.write_bytes(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + header + rows)
    out.append(p)
    pal = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(16)]
    idx = [[rng.randrange(16) for _ in range(9)] for _ in range(4)]
    rows = b"".join(bytes((r[2 * i] << 4) | (r[2 * i + 1] if 2 * i + 1 < 9 else 0)
                          for i in range(5)) + b"\0" * 3 for r in reversed(idx))
    core = struct.pack("<IHHHH", 12, 9, 4, 1, 4) + b"".join(bytes((b, g, r)) for r, g, b in pal)
    p = generated / "bmp-core.bmp"
    p.write_bytes(b"BM" + struct.pack("<IHHI", 14 + len(core) + len(rows), 0, 0, 14 + len(core))
                  + core + rows)
    out.append(p)
    return out


# ------------------------------------------------------------ run

manifest = (corpus / "MANIFEST.tsv").read_text().splitlines()
corpus_files = [corpus / line.split("\t")[0] for line in manifest[1:]
                if line.startswith("imagefiles/")]
print(f"{len(corpus_files)} corpus image files", flush=True)
for path in corpus_files:
    info = check_file(path)
    if info and info["accepted"] and info["pagecount"] > 1:
        for page in range(2, info["pagecount"] + 1):
            check_file(path, page=page, count_as="tiff pages", label=f"{path.name} page {page}")
    if info and info["accepted"] and info["encoding"] == "samples":
        check_file(path, compress=True, count_as="compressed", label=f"{path.name} compressed")
corpus_counts = dict(counts)
counts.clear()

made = generated_pngs() + generated_tiffs() + generated_gifs() + generated_bmps()
print(f"{len(made)} generated files", flush=True)
for path in made:
    check_file(path)

for title, table in (("corpus", corpus_counts), ("generated", dict(counts))):
    print(f"{title}: " + ", ".join(f"{k} {a} accepted {r} refused"
                                    for k, (a, r) in sorted(table.items())))
print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
