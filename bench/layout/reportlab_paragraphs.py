#!/usr/bin/env python3
"""The reportlab side of bench/layout.sh: one justified paragraph a page
(Helvetica 10 points in a 468-point column at 72 points from the page's
edges), each page's paragraph taken in turn from TEXTFILE (paragraphs
separated by blank lines), saved to OUT; prints the seconds taken.

Usage: reportlab_paragraphs.py PAGES TEXTFILE OUT
"""
import sys
import time

from reportlab.lib.enums import TA_JUSTIFY
from reportlab.lib.pagesizes import letter
from reportlab.lib.styles import ParagraphStyle
from reportlab.platypus import PageBreak, Paragraph, SimpleDocTemplate


def main():
    pages, text_file, out = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    with open(text_file, encoding="latin-1") as f:
        paragraphs = [p for p in f.read().split("\n\n") if p]
    start = time.perf_counter()
    style = ParagraphStyle("body", fontName="Helvetica", fontSize=10, leading=11.56,
                           alignment=TA_JUSTIFY)
    story = []
    for page in range(pages):
        text = paragraphs[page % len(paragraphs)]
        story.append(Paragraph(text.replace("&", "&amp;").replace("<", "&lt;"), style))
        story.append(PageBreak())
    story.pop()
    doc = SimpleDocTemplate(out, pagesize=letter, leftMargin=72, rightMargin=72, topMargin=72,
                            bottomMargin=72, pageCompression=0)
    doc.build(story)
    print("%.4f" % (time.perf_counter() - start))


if __name__ == "__main__":
    main()
