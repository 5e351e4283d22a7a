#!/usr/bin/env python3
"""The reportlab side of bench/truetype.sh: the same document as
`bench_truetype --document`, with the same TrueType file. Prints the
seconds taken from registering the font to the saved file."""
import sys
import time

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas


def line(page, n):
    return ("Page %d, line %d: The quick brown fox jumps over the lazy dog; "
            "\u00e9t\u00e9 \u20ac 12.50." % (page, n))


def subset_line(page, n):
    return "%d.%d \u03a9\u03bb\u03b1\u03c3 \u00c6\u00d8\u00c5 \u00bf\u00a1 {[<>]} ~^" % (page, n)


def main():
    pages, out, ttf = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    start = time.perf_counter()
    pdfmetrics.registerFont(TTFont("Body", ttf))
    pdfmetrics.registerFont(TTFont("Subset", ttf))
    c = canvas.Canvas(out, pagesize=(612, 792), pageCompression=0)
    for page in range(1, pages + 1):
        for n in range(60):
            if n % 10 == 0:
                c.setFont("Subset", 12)
                c.drawString(50, 760 - n * 12, subset_line(page, n))
            else:
                c.setFont("Body", 10)
                c.drawString(50, 760 - n * 12, line(page, n))
        c.showPage()
    c.save()
    print("%.6f" % (time.perf_counter() - start))


main()
