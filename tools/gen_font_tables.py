#!/usr/bin/env python3
"""Makes the built-in tables of the fourteen standard fonts from public data.

    gen_font_tables.py             rewrite src/fonts/StandardFontTables.gen.cpp
                                   and src/fonts/CodePageTables.gen.cpp
    gen_font_tables.py --check     exit 1 when either file is out of date
    gen_font_tables.py --data DIR  read DIR/afm and DIR/agl (default: the
                                   folder shared/data beside the repository)

Inputs: the font metrics files (AFM) of the fourteen standard fonts, and the
glyph lists (glyph name to Unicode; the dingbats list for ZapfDingbats).

Output, read through src/fonts/StandardFontTables.h:
  * the Latin glyph table: the 229 glyphs of PDFDocEncoding in order of glyph
    name, each with its Unicode value and its codes in StandardEncoding,
    MacRomanEncoding, WinAnsiEncoding and PDFDocEncoding (-1 for none), and
    the reverse index from each of these encodings' codes to the row;
  * the widths of the twelve Latin fonts in row order (identical rows shared);
  * the built-in encodings of Symbol and ZapfDingbats: glyph, Unicode value
    and width for every code;
  * per font: name, box, ascent, descent, which widths and kerning it uses;
  * code to Unicode for the six simple encodings and the sorted reverse;
  * the kerning pairs of the metrics files between glyphs of the Latin table,
    as amounts that move the second glyph towards the first when positive,
    indexed by the first glyph's row and sorted by the second's.

Output, read through src/fonts/CodePageTables.h: for each single-byte code
page that fonts of installed families are encoded with, code to Unicode
(Python's codecs, which follow the code page tables Microsoft and Unicode
publish) and the "Differences" array that turns WinAnsiEncoding into the
code page, with glyph names from the glyph lists; and the widths of the
Japanese font by CID and by Unicode code, from the Adobe-Japan1 CMaps that
Debian's poppler-data installs and Helvetica's metrics.
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "src/fonts/StandardFontTables.gen.cpp"
CODE_PAGE_OUTPUT = ROOT / "src/fonts/CodePageTables.gen.cpp"
# kCodePageCount in src/fonts/CodePageTables.h.
CODE_PAGE_COUNT = 14
DEFAULT_DATA = ROOT.parent / "shared" / "data"

# The fourteen standard fonts in the order of their numbers (0 to 13).
FONTS = [
    "Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique",
    "Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
    "Symbol", "ZapfDingbats",
]
LATIN_FONTS = FONTS[:12]

# The box, ascent and descent the library reports where they differ from the
# metrics files. Text heights, bounds and line distances are computed from
# these values, so they stay as hosts know them: the Courier and Times faces
# keep the values of the earlier edition of their metrics (the 1997 edition
# widened the Courier boxes and gave all Times faces ascent 683 and descent
# -217); Symbol's file has no ascent or descent; ZapfDingbats reports the
# same row as Symbol.
REPORTED = {
    "Courier": {"bbox": (-28, -250, 628, 805)},
    "Courier-Bold": {"ascent": 626, "descent": -142},
    "Courier-BoldOblique": {"bbox": (-56, -250, 868, 801), "ascent": 626, "descent": -142},
    "Courier-Oblique": {"bbox": (-28, -250, 742, 805)},
    "Times-Bold": {"ascent": 676, "descent": -205},
    "Times-Italic": {"descent": -205},
    "Times-BoldItalic": {"ascent": 699, "descent": -205},
    "Symbol": {"ascent": 699, "descent": -205},
    "ZapfDingbats": {"same_as": "Symbol"},
}

# PDFDocEncoding: ISO Latin-1 for 20-7E and A1-FF (AD undefined), and its own
# glyphs at 18-1F and 80-A0 (9F undefined).
PDFDOC_OWN = {0x18 + i: n for i, n in enumerate(
    "breve caron circumflex dotaccent hungarumlaut ogonek ring tilde".split())}
PDFDOC_OWN.update({0x80 + i: n for i, n in enumerate(
    "bullet dagger daggerdbl ellipsis emdash endash florin fraction guilsinglleft "
    "guilsinglright minus perthousand quotedblbase quotedblleft quotedblright quoteleft "
    "quoteright quotesinglbase trademark fi fl Lslash OE Scaron Ydieresis Zcaron dotlessi "
    "lslash oe scaron zcaron".split())})
PDFDOC_OWN[0xA0] = "Euro"

# Column order of the Latin glyph table, and the order of the encodings in the
# Unicode tables.
LATIN_ENCODINGS = ["StandardEncoding", "MacRomanEncoding", "WinAnsiEncoding", "PDFDocEncoding"]
ENCODINGS = LATIN_ENCODINGS + ["Symbol", "ZapfDingbats"]

NO_NAME = 0xFFFF
NO_ROW = 255


class Afm:
    def __init__(self, path):
        self.header, self.glyphs, self.by_code, self.kerning = {}, {}, {}, []
        self.notices = []
        for line in path.read_text(encoding="latin-1").splitlines():
            key, _, rest = line.partition(" ")
            if key == "Comment" and "Copyright" in rest or key == "Notice":
                self.notices.append(rest.strip())
            elif key == "C":
                fields = {}
                for part in line.split(";"):
                    words = part.split()
                    if words:
                        fields[words[0]] = words[1:]
                code, width, name = int(fields["C"][0]), int(fields["WX"][0]), fields["N"][0]
                if name in self.glyphs:
                    sys.exit(f"{path.name}: glyph {name} listed twice")
                self.glyphs[name] = (code, width)
                if code >= 0:
                    if code in self.by_code:
                        sys.exit(f"{path.name}: code {code} listed twice")
                    self.by_code[code] = name
            elif key == "KPX":
                first, second, amount = rest.split()
                self.kerning.append((first, second, int(amount)))
            elif key in ("KP", "KPY", "KPH"):
                sys.exit(f"{path.name}: unexpected kerning line {line!r}")
            elif key and key[0].isupper() and rest:
                self.header[key] = rest.strip()

    def number(self, key):
        return int(self.header[key]) if key in self.header else None


def read_glyph_list(path):
    """Glyph name -> Unicode value (the first of several)."""
    names = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("#") or not line.strip():
            continue
        name, values = line.split(";")[:2]
        names[name] = int(values.split()[0], 16)
    return names


def check(condition, message):
    if not condition:
        sys.exit("gen_font_tables: " + message)


def build(data):
    afm = {name: Afm(data / "afm" / f"{name}.afm") for name in FONTS}
    for name in FONTS:
        check(afm[name].header.get("FontName") == name, f"{name}.afm names another font")
    unicode_of = read_glyph_list(data / "agl" / "glyphlist.txt")
    dingbat_unicode = read_glyph_list(data / "agl" / "zapfdingbats.txt")

    # StandardEncoding is the built-in encoding of the Latin fonts' files;
    # all twelve must agree on it and have the same glyphs.
    standard = afm["Helvetica"].by_code
    for name in LATIN_FONTS:
        check(afm[name].by_code == standard, f"{name} has another built-in encoding")
        check(afm[name].glyphs.keys() == afm["Helvetica"].glyphs.keys(),
              f"{name} has another glyph set")

    # Glyph names for the Latin-1 part of PDFDocEncoding: the glyph-list name
    # of the character that the Latin fonts have (exactly one must fit).
    by_unicode = {}
    for glyph, value in unicode_of.items():
        by_unicode.setdefault(value, []).append(glyph)
    pdfdoc = dict(PDFDOC_OWN)
    for code in list(range(0x20, 0x7F)) + list(range(0xA1, 0x100)):
        if code == 0xAD:
            continue
        fits = [g for g in by_unicode.get(code, []) if g in afm["Helvetica"].glyphs]
        check(len(fits) == 1, f"no single Latin glyph for U+{code:04X}: {fits}")
        pdfdoc[code] = fits[0]

    # The rows: PDFDocEncoding's glyphs in order of name.
    rows = sorted(set(pdfdoc.values()))
    check(len(rows) == len(pdfdoc), "PDFDocEncoding names a glyph twice")
    for glyph in rows:
        check(glyph in unicode_of, f"glyph {glyph} is not in the glyph list")
        for name in LATIN_FONTS:
            check(glyph in afm[name].glyphs, f"{name} has no glyph {glyph}")

    def code_in(codec, glyph):
        try:
            data = chr(unicode_of[glyph]).encode(codec)
        except UnicodeEncodeError:
            return -1
        return data[0] if len(data) == 1 else -1

    columns = {
        "StandardEncoding": {g: afm["Helvetica"].glyphs[g][0] for g in rows},
        # The Windows code page; WinAnsiEncoding is the same set of glyphs.
        "WinAnsiEncoding": {g: code_in("cp1252", g) for g in rows},
        # The Mac OS Roman code page. MacRomanEncoding predates the euro
        # sign: its code DB is the currency sign, where later code pages put
        # the euro.
        "MacRomanEncoding": {g: code_in("mac_roman", g) for g in rows},
        "PDFDocEncoding": {g: c for c, g in pdfdoc.items()},
    }
    check(columns["MacRomanEncoding"]["Euro"] == 0xDB and
          columns["MacRomanEncoding"]["currency"] == -1, "the Mac code page changed")
    columns["MacRomanEncoding"]["Euro"] = -1
    columns["MacRomanEncoding"]["currency"] = 0xDB
    for encoding in LATIN_ENCODINGS:
        used = [c for c in columns[encoding].values() if c >= 0]
        check(len(used) == len(set(used)), f"a code occurs twice in {encoding}")
        check(all(0 <= c < 256 for c in used), f"{encoding} has a code outside a byte")

    # Code -> Unicode for the six encodings. The Latin ones come from the
    # table; WinAnsiEncoding and MacRomanEncoding also give the no-break
    # space and the soft hyphen (printed as space and hyphen) their codes.
    unicode_table = []
    for encoding in LATIN_ENCODINGS:
        table = [0] * 256
        for glyph in rows:
            code = columns[encoding][glyph]
            if code >= 0:
                table[code] = unicode_of[glyph]
        codec = {"WinAnsiEncoding": "cp1252", "MacRomanEncoding": "mac_roman"}.get(encoding)
        if codec:
            for value in (0xA0, 0xAD):
                code = code_in(codec, {0xA0: "nbspace", 0xAD: "sfthyphen"}[value])
                if code >= 0:
                    check(table[code] == 0, f"{encoding} code {code} taken twice")
                    table[code] = value
        unicode_table.append(table)

    # Symbol and ZapfDingbats: their files' own encodings.
    built_in = {}
    for name, names_of in (("Symbol", unicode_of), ("ZapfDingbats", {**unicode_of, **dingbat_unicode})):
        glyphs = [None] * 256
        for code, glyph in afm[name].by_code.items():
            check(glyph in names_of, f"{name} glyph {glyph} is not in the glyph lists")
            check(32 <= code <= 254, f"{name} code {code} outside 32..254")
            glyphs[code] = (glyph, names_of[glyph], afm[name].glyphs[glyph][1])
        built_in[name] = glyphs
        unicode_table.append([g[1] if g else 0 for g in glyphs])
    for table in unicode_table:
        check(all(v <= 0xFFFF for v in table), "a Unicode value outside 16 bits")

    # Widths of the Latin fonts in row order; identical rows are shared.
    width_rows, font_width_row = [], {}
    for name in LATIN_FONTS:
        row = [afm[name].glyphs[g][1] for g in rows]
        if row not in width_rows:
            width_rows.append(row)
        font_width_row[name] = width_rows.index(row)

    # Kerning between glyphs of the table, indexed by the first glyph's row;
    # identical sets are shared.
    row_of = {g: i for i, g in enumerate(rows)}
    kern_sets, font_kern_set = [], {}
    for name in FONTS:
        pairs = {}
        for first, second, amount in afm[name].kerning:
            if first in row_of and second in row_of and amount != 0:
                check((row_of[first], row_of[second]) not in pairs,
                      f"{name}: pair {first} {second} twice")
                pairs[(row_of[first], row_of[second])] = -amount
        if not pairs:
            font_kern_set[name] = -1
            continue
        ordered = sorted(pairs.items())
        if ordered not in kern_sets:
            kern_sets.append(ordered)
        font_kern_set[name] = kern_sets.index(ordered)
    check(sum(len(s) for s in kern_sets) < 65536, "too many kerning pairs for 16-bit offsets")

    # The reported rows.
    metrics = {}
    for name in FONTS:
        bbox = tuple(int(v) for v in afm[name].header["FontBBox"].split())
        row = {"bbox": bbox, "ascent": afm[name].number("Ascender"),
               "descent": afm[name].number("Descender")}
        row.update(REPORTED.get(name, {}))
        metrics[name] = row
    for name in FONTS:
        if "same_as" in metrics[name]:
            metrics[name] = dict(metrics[metrics[name]["same_as"]])
        check(metrics[name]["ascent"] is not None and metrics[name]["descent"] is not None,
              f"{name} has no ascent or descent")

    notices = []
    for name in FONTS:
        for notice in afm[name].notices:
            if notice not in notices:
                notices.append(notice)
    agl_notice = [line[2:].rstrip() for line in
                  (data / "agl" / "glyphlist.txt").read_text(encoding="utf-8").splitlines()
                  if line.startswith("# Copyright")]

    return dict(rows=rows, columns=columns, unicode_of=unicode_of, unicode_table=unicode_table,
                built_in=built_in, width_rows=width_rows, font_width_row=font_width_row,
                kern_sets=kern_sets, font_kern_set=font_kern_set, metrics=metrics,
                notices=notices, agl_notice=agl_notice,
                license=(data / "agl" / "LICENSE.md").read_text(encoding="utf-8"))


def numbers(values, per_line, width=0):
    items = [str(v).rjust(width) for v in values]
    lines = [", ".join(items[i:i + per_line]) for i in range(0, len(items), per_line)]
    return ",\n".join("    " + line for line in lines)


def render(t):
    out = []
    emit = out.append
    emit("// Generated by tools/gen_font_tables.py; do not edit.")
    emit("//")
    emit("// Made from the font metrics files of the fourteen standard fonts, which")
    emit("// carry these notices:")
    for notice in t["notices"]:
        emit("//   " + notice)
    emit("// and from the Adobe Glyph List:")
    for line in t["agl_notice"]:
        emit("//   " + line)
    for line in t["license"].strip().splitlines():
        emit(("//   " + line).rstrip())
    emit("")
    emit('#include "fonts/StandardFontTables.h"')
    emit("")
    emit("namespace kestrel::font_tables {")
    emit("")

    # Glyph names, one string with a NUL after each name.
    names, offsets = [], {}

    def name_offset(glyph):
        if glyph not in offsets:
            offsets[glyph] = sum(len(n) + 1 for n in names)
            names.append(glyph)
        return offsets[glyph]

    for glyph in t["rows"]:
        name_offset(glyph)
    for font in ("Symbol", "ZapfDingbats"):
        for g in t["built_in"][font]:
            if g:
                name_offset(g[0])
    total = sum(len(n) + 1 for n in names)
    assert total < NO_NAME
    emit("// Every glyph name, each followed by a NUL; the tables below give offsets.")
    emit("const char kGlyphNames[] =")
    line = ""
    for n in names:
        piece = n + "\\0"
        if len(line) + len(piece) > 90:
            emit(f'    "{line}"')
            line = ""
        line += piece
    emit(f'    "{line}";')
    emit(f"static_assert(sizeof(kGlyphNames) == {total + 1});")
    emit("")

    rows = t["rows"]
    emit("// The Latin glyph table: name, Unicode value, and the codes in")
    emit("// StandardEncoding, MacRomanEncoding, WinAnsiEncoding, PDFDocEncoding.")
    emit("const TLatinGlyphRow kLatinGlyphs[kLatinGlyphCount] = {")
    for i, glyph in enumerate(rows):
        codes = ", ".join(f"{t['columns'][e][glyph]:3}" for e in LATIN_ENCODINGS)
        emit(f"    {{{name_offset(glyph):4}, 0x{t['unicode_of'][glyph]:04X}, {{{codes}}}}},"
             f"  // {i:3} {glyph}")
    emit("};")
    emit("")

    emit(f"// The row of each code of the four Latin encodings; {NO_ROW} = no glyph.")
    emit("const uint8_t kLatinRowByCode[4][256] = {")
    for e in LATIN_ENCODINGS:
        by_code = [NO_ROW] * 256
        for i, glyph in enumerate(rows):
            code = t["columns"][e][glyph]
            if code >= 0:
                by_code[code] = i
        emit(f"    {{  // {e}")
        emit(numbers(by_code, 16, 3))
        emit("    },")
    emit("};")
    emit("")

    emit("// Widths of the Latin fonts in row order, in thousandths of the em.")
    emit(f"const uint16_t kLatinWidths[{len(t['width_rows'])}][kLatinGlyphCount] = {{")
    for i, widths in enumerate(t["width_rows"]):
        users = [f for f in LATIN_FONTS if t["font_width_row"][f] == i]
        emit(f"    {{  // {', '.join(users)}")
        emit(numbers(widths, 16, 4))
        emit("    },")
    emit("};")
    emit("")

    emit("// Symbol and ZapfDingbats by code: glyph name, Unicode value, width.")
    emit("const TBuiltInGlyph kBuiltInGlyphs[2][256] = {")
    for font in ("Symbol", "ZapfDingbats"):
        emit(f"    {{  // {font}")
        for code in range(0, 256, 4):
            cells = []
            for c in range(code, code + 4):
                g = t["built_in"][font][c]
                cells.append(f"{{{name_offset(g[0])}, 0x{g[1]:04X}, {g[2]}}}" if g else
                             f"{{0x{NO_NAME:X}, 0, 0}}")
            emit("        " + ", ".join(cells) + ",")
        emit("    },")
    emit("};")
    emit("")

    emit("// Box, ascent and descent (thousandths of the em), the widths row and the")
    emit("// kerning set (-1: none).")
    emit("const TStandardFontRow kStandardFonts[kStandardFontCount] = {")
    for font in FONTS:
        m = t["metrics"][font]
        left, bottom, right, top = m["bbox"]
        widths = t["font_width_row"].get(font, -1)
        emit(f'    {{"{font}", {left}, {bottom}, {right}, {top}, {m["ascent"]}, {m["descent"]}, '
             f'{widths}, {t["font_kern_set"][font]}}},')
    emit("};")
    emit("")

    emit("// Unicode value of every code of the six simple encodings; 0 = none.")
    emit("const uint16_t kEncodingUnicode[kSimpleEncodingCount][256] = {")
    for e, table in zip(ENCODINGS, t["unicode_table"]):
        emit(f"    {{  // {e}")
        emit(numbers([f"0x{v:04X}" for v in table], 12))
        emit("    },")
    emit("};")
    emit("")

    reverse, starts = [], []
    for table in t["unicode_table"]:
        starts.append(len(reverse))
        first = {}
        for code, value in enumerate(table):
            if value and value not in first:
                first[value] = code
        reverse.extend(sorted(first.items()))
    starts.append(len(reverse))
    emit("// The same by Unicode value, sorted, for each encoding from")
    emit("// kUnicodeToCode[kUnicodeToCodeStart[e]] to the next start (the lowest")
    emit("// code where a value has two).")
    emit(f"const uint16_t kUnicodeToCodeStart[kSimpleEncodingCount + 1] = {{{', '.join(map(str, starts))}}};")
    emit(f"const TUnicodeCode kUnicodeToCode[{len(reverse)}] = {{")
    cells = [f"{{0x{v:04X}, {c}}}" for v, c in reverse]
    emit(numbers(cells, 6))
    emit("};")
    emit("")

    sets = t["kern_sets"]
    emit("// Kerning pairs, amounts in thousandths of the em moving the second glyph")
    emit("// towards the first when positive. For set s and first row r, the pairs")
    emit("// are kKerningSecond/kKerningAmount[kKerningIndex[s][r] .. kKerningIndex[s][r + 1]),")
    emit("// sorted by the second glyph's row.")
    index, seconds, amounts = [], [], []
    for pairs in sets:
        starts = []
        k = 0
        for r in range(len(rows) + 1):
            while k < len(pairs) and pairs[k][0][0] < r:
                k += 1
            starts.append(len(seconds) + k)
        index.append(starts)
        seconds.extend(p[0][1] for p in pairs)
        amounts.extend(p[1] for p in pairs)
    emit(f"const uint16_t kKerningIndex[{len(sets)}][kLatinGlyphCount + 1] = {{")
    for s, starts in enumerate(index):
        users = [f for f in FONTS if t["font_kern_set"][f] == s]
        emit(f"    {{  // {', '.join(users)}")
        emit(numbers(starts, 16, 5))
        emit("    },")
    emit("};")
    emit(f"const uint8_t kKerningSecond[{len(seconds)}] = {{")
    emit(numbers(seconds, 20, 3))
    emit("};")
    emit(f"const int16_t kKerningAmount[{len(amounts)}] = {{")
    emit(numbers(amounts, 20, 4))
    emit("};")
    emit("")
    emit("}  // namespace kestrel::font_tables")
    return "\n".join(out) + "\n"


# ---- code pages

# The single-byte code pages: the DOS ones a font may be asked for, the
# Windows ones, and Mac OS Roman (the Mac character set).
CODE_PAGES = [(437, "cp437"), (850, "cp850"), (852, "cp852"), (874, "cp874"),
              (1250, "cp1250"), (1251, "cp1251"), (1252, "cp1252"), (1253, "cp1253"),
              (1254, "cp1254"), (1255, "cp1255"), (1256, "cp1256"), (1257, "cp1257"),
              (1258, "cp1258"), (10000, "mac_roman")]
DOS_PAGES = {437, 850, 852}
# Pages whose Differences name every code from 128 up.
# Pages whose Differences name the codes where they differ from the
# WinAnsiEncoding readers have known longest, which lacks the euro sign
# (128) and Z caron (142, 158).
DIFFERING_PAGES = {1250, 1251, 1253, 1255, 1257}
EARLY_WINANSI_LACKS = {128, 142, 158}
# Pages (the Latin ones) whose Differences start with the codes that
# readers' WinAnsiEncoding is known to get wrong or lack, where the page has
# the same character there as Windows-1252 (160 is named "space", as
# WinAnsiEncoding names it), followed by the codes where the page differs
# from Windows-1252.
WINANSI_REPAIR_PAGES = {1252, 1254, 1258}
WINANSI_REPAIRS = [128, 142, 149, 153, 158, 160]


def decode_page(codec):
    table = [0] * 256
    for code in range(256):
        try:
            text = bytes([code]).decode(codec)
        except UnicodeDecodeError:
            continue
        if len(text) == 1:
            table[code] = ord(text)
    return table


def read_aglfn(path):
    """Unicode value -> name, from the glyph list for new fonts."""
    names = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("#") or not line.strip():
            continue
        value, name = line.split(";")[:2]
        names.setdefault(int(value, 16), name)
    return names


def build_code_pages(data, latin_rows, unicode_of):
    """Code to Unicode and the Differences array of each code page."""
    in_file_order = {}
    for line in (data / "agl" / "glyphlist.txt").read_text(encoding="utf-8").splitlines():
        if line.startswith("#") or not line.strip():
            continue
        name, values = line.split(";")[:2]
        parts = values.split()
        if len(parts) == 1:
            in_file_order.setdefault(int(parts[0], 16), []).append(name)
    new_fonts = read_aglfn(data / "agl" / "aglfn.txt")
    latin = {unicode_of[g]: g for g in latin_rows}

    def afii(value):
        # Cyrillic and Hebrew letters and the direction marks: the "afii"
        # names that fonts for these scripts carry.
        if 0x0400 <= value <= 0x04FF or 0x0590 <= value <= 0x05FF or 0x200C <= value <= 0x200F:
            for name in in_file_order.get(value, []):
                if name.startswith("afii"):
                    return name
        return None

    def name_of(value, dos):
        # The Latin glyph table's name first. DOS pages: then the glyph
        # list's first name in its order (the names the DOS glyph sets are
        # known by: box drawing SF010000..., ltshade, Omegagreek, ...).
        # Windows pages: the "afii" names, then the list for new fonts
        # (gravecomb, Dcroat, dong, ...), then the glyph list.
        if value in latin:
            return latin[value]
        if not dos:
            name = afii(value) or new_fonts.get(value)
            if name:
                return name
        if value in in_file_order:
            return in_file_order[value][0]
        return f"uni{value:04X}"

    cp1252 = decode_page("cp1252")
    pages = []
    for number, codec in CODE_PAGES:
        table = decode_page(codec)
        dos = number in DOS_PAGES
        entries = []  # (code, name)
        if dos:
            for code in range(128, 256):
                check(table[code] != 0, f"code page {number} lacks code {code}")
                entries.append((code, name_of(table[code], True)))
        elif number in DIFFERING_PAGES:
            for code in range(128, 256):
                if table[code] and (table[code] != cp1252[code] or code in EARLY_WINANSI_LACKS):
                    entries.append((code, name_of(table[code], False)))
        elif number in WINANSI_REPAIR_PAGES:
            for code in WINANSI_REPAIRS:
                if table[code] and table[code] == cp1252[code]:
                    entries.append((code, "space" if code == 160 else name_of(table[code], False)))
            for code in range(128, 256):
                if table[code] and table[code] != cp1252[code]:
                    entries.append((code, name_of(table[code], False)))
            entries.sort()
        differences = None
        if entries:
            words, previous = ["["], None
            for code, name in entries:
                if previous is None or code != previous + 1:
                    words.append(str(code))
                words.append("/" + name)
                previous = code
            words.append("]")
            differences = " ".join(words)
        pages.append((number, codec, table, differences))
    return pages


# ---- the Japanese font (HeiseiKakuGo-W5, Adobe-Japan1 character
# collection, UniJIS-UCS2-H encoding): the widths of its proportional Latin
# glyphs (CIDs 1 to 230) are those of Helvetica; the half-width glyphs
# (CIDs 231 to 632, and CID 8718) are half an em; every other glyph is a
# full em.
POPPLER_DATA = pathlib.Path("/usr/share/poppler")
CJK_PROPORTIONAL = range(1, 231)
CJK_HALF_WIDTH_GROUPS = "231 632 500 8718 [ 500 ]"
CJK_HALF_WIDTH = set(range(231, 633)) | {8718}
# The high bytes of the Unicode codes the width table covers, in order.
CJK_BLOCKS = [0x00, 0x20, 0x03, 0x01, 0xFB, 0xFF]
# Characters the collection shows with a Latin glyph of another code: the
# no-break space as the space, the modifier apostrophes as the quotes.
CJK_SAME_GLYPH = {0x00A0: 0x0020, 0x02BC: 0x2019, 0x02BB: 0x2018}


def read_cid_to_unicode(path):
    """CID -> Unicode value (0 for none), one line per CID."""
    return [int(line, 16) if line.strip() else 0
            for line in path.read_text(encoding="latin-1").splitlines()]


def read_unicode_cmap(path):
    """Unicode value -> CID, from the cidrange and cidchar blocks of a CMap."""
    text = path.read_text(encoding="latin-1")
    cids = {}
    for block in re.findall(r"begincidrange(.*?)endcidrange", text, re.S):
        for low, high, cid in re.findall(r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*(\d+)", block):
            for value in range(int(low, 16), int(high, 16) + 1):
                cids[value] = int(cid) + value - int(low, 16)
    for block in re.findall(r"begincidchar(.*?)endcidchar", text, re.S):
        for value, cid in re.findall(r"<([0-9a-fA-F]+)>\s*(\d+)", block):
            cids[int(value, 16)] = int(cid)
    return cids


def build_cjk(latin_rows, unicode_of, helvetica_widths):
    cid_to_unicode = read_cid_to_unicode(POPPLER_DATA / "cidToUnicode" / "Adobe-Japan1")
    unicode_to_cid = read_unicode_cmap(POPPLER_DATA / "cMap" / "Adobe-Japan1" / "UniJIS-UCS2-H")
    width_of_value = {unicode_of[g]: w for g, w in zip(latin_rows, helvetica_widths)}
    proportional = []
    for cid in CJK_PROPORTIONAL:
        value = cid_to_unicode[cid] if cid < len(cid_to_unicode) else 0
        value = CJK_SAME_GLYPH.get(value, value)
        # A glyph Helvetica lacks (a few accents and marks) takes half an em.
        proportional.append(width_of_value.get(value, 500))
    check(proportional[:12] == [278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584],
          "the first proportional widths changed")
    w_array = f"[ 1 [ {' '.join(map(str, proportional))} ] {CJK_HALF_WIDTH_GROUPS} ]"

    def width(cid):
        if cid in CJK_PROPORTIONAL:
            return proportional[cid - 1]
        return 500 if cid in CJK_HALF_WIDTH else 1000

    blocks = []
    for high in CJK_BLOCKS:
        block = [high]
        for low in range(256):
            cid = unicode_to_cid.get(high << 8 | low)
            w = width(cid) if cid is not None else 0
            block += [w >> 8, w & 0xFF]
        blocks.append(block)
    return w_array, blocks


def render_code_pages(pages, agl_notice, cjk):
    out = []
    emit = out.append
    emit("// Generated by tools/gen_font_tables.py; do not edit.")
    emit("//")
    emit("// Code to Unicode from the code page tables (Python's codecs); glyph names")
    emit("// from the Adobe Glyph List and the list for new fonts:")
    for line in agl_notice:
        emit("//   " + line)
    emit('#include "fonts/CodePageTables.h"')
    emit("")
    emit("namespace kestrel::font_tables {")
    emit("")
    emit("const TCodePageTable kCodePages[kCodePageCount] = {")
    for number, codec, table, differences in pages:
        emit(f"    {{{number},  // {codec}")
        emit("     {")
        emit(numbers([f"0x{v:04X}" for v in table], 12))
        emit("     },")
        if differences is None:
            emit("     nullptr},")
        else:
            chunks = [differences[i:i + 70] for i in range(0, len(differences), 70)]
            emit("\n".join(f'     "{c}"' for c in chunks) + "},")
    emit("};")
    emit("")
    w_array, blocks = cjk
    emit("// The Japanese font: its \"W\" array (CID widths) and its widths by")
    emit("// Unicode code, from the Adobe-Japan1 collection's CMaps (poppler-data) and")
    emit("// Helvetica's metrics.")
    chunks = [w_array[i:i + 70] for i in range(0, len(w_array), 70)]
    emit("const char kCJKWidthArray[] =")
    emit("\n".join(f'    "{c}"' for c in chunks) + ";")
    emit(f"const uint8_t kCJKWidthBlocks[{len(blocks)} * 513] = {{")
    for block in blocks:
        emit(numbers(block, 19, 3) + ",")
    emit("};")
    emit("")
    emit("}  // namespace kestrel::font_tables")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--data", type=pathlib.Path, default=DEFAULT_DATA)
    args = parser.parse_args()
    tables = build(args.data)
    check(len(CODE_PAGES) == CODE_PAGE_COUNT, "the code page count of CodePageTables.h changed")
    outputs = {
        OUTPUT: render(tables),
        CODE_PAGE_OUTPUT: render_code_pages(
            build_code_pages(args.data, tables["rows"], tables["unicode_of"]), tables["agl_notice"],
            build_cjk(tables["rows"], tables["unicode_of"],
                      tables["width_rows"][tables["font_width_row"]["Helvetica"]])),
    }
    stale = 0
    for path, text in outputs.items():
        if path.exists() and path.read_text(encoding="utf-8") == text:
            continue
        if args.check:
            print(f"{path.relative_to(ROOT)} is out of date: run tools/gen_font_tables.py")
            stale = 1
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
            print(f"wrote {path.relative_to(ROOT)}")
    return stale


if __name__ == "__main__":
    sys.exit(main())
