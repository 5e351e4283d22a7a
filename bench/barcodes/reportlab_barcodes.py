"""The reportlab side of bench/barcodes.sh: the same 100 barcodes and 10
DataMatrix symbols a page as barcode_maker, drawn with
reportlab.graphics.barcode on PAGES pages and saved (uncompressed, like
ours); prints the seconds spent on barcodes and on DataMatrix symbols."""
import sys
import time

from reportlab.graphics.barcode import code39, code128, eanbc, usps, common
from reportlab.graphics.barcode.ecc200datamatrix import ECC200DataMatrix
from reportlab.pdfgen import canvas

pages, out = int(sys.argv[1]), sys.argv[2]
c = canvas.Canvas(out, pageCompression=0)
makers = [
    lambda: code39.Standard39("KESTREL-39", barWidth=1.0, barHeight=25, checksum=0),
    lambda: eanbc.Ean13BarcodeWidget("400638133393"),
    lambda: code128.Code128("Kestrel 128 0712", barHeight=25),
    lambda: usps.POSTNET("12345-6789"),
    lambda: common.I2of5("1234567890", barHeight=25, checksum=0),
]
bars = matrices = 0.0
for p in range(pages):
    start = time.perf_counter()
    for i in range(100):
        kind = i % 5
        x, y = 20 + (i % 4) * 145, 780 - (i // 4) * 30 - 25
        symbol = makers[kind]()
        if kind == 1:
            from reportlab.graphics.shapes import Drawing
            from reportlab.graphics import renderPDF
            d = Drawing(140, 25)
            d.add(symbol)
            renderPDF.draw(d, c, x, y)
        else:
            symbol.drawOn(c, x, y)
    bars += time.perf_counter() - start
    start = time.perf_counter()
    for i in range(10):
        m = ECC200DataMatrix(value="Kestrel DataMatrix page %d symbol %d" % (p, i), barWidth=2)
        m.validate()
        m.encode()
        m.x = m.y = 0
        m.drawOn(c, 20 + i * 58, 30)
    matrices += time.perf_counter() - start
    c.showPage()
c.save()
print("%.4f %.4f" % (bars, matrices))
