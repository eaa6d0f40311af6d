#!/usr/bin/env python3
"""Writes test PDFs of a chosen page count: text, vector graphics, an image on every
fifth page, and the grey signature box (127.2 x 93.6 pt, #d9d9d9) on the last page.

Usage: make_documents.py OUTPUT.pdf PAGES [IMAGE_BYTES] [--uncompressed]
The images are noise (incompressible), IMAGE_BYTES each (default 245760), so the file
size grows with the page count like a scanned-and-typed document does. With
--uncompressed the page contents are stored as plain text (small fuzzing seeds).
"""
import random
import sys
import zlib

PAGE_WIDTH, PAGE_HEIGHT = 595, 842
BOX_WIDTH, BOX_HEIGHT = 127.2, 93.6  # 530 x 390 at 300 dpi


class PdfWriter:
    def __init__(self, out):
        self.out = out
        self.offsets = {}
        self.position = 0
        self.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")

    def write(self, data):
        self.out.write(data)
        self.position += len(data)

    def object(self, number, body, stream=None):
        self.offsets[number] = self.position
        self.write(b"%d 0 obj\n" % number)
        if stream is None:
            self.write(body + b"\nendobj\n")
        else:
            self.write(body + b"\nstream\n")
            self.write(stream)
            self.write(b"\nendstream\nendobj\n")

    def finish(self, root, count):
        start = self.position
        self.write(b"xref\n0 %d\n0000000000 65535 f \n" % (count + 1))
        for number in range(1, count + 1):
            self.write(b"%010d 00000 n \n" % self.offsets[number])
        self.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count + 1, root, start))


def page_content(index, pages, rng, with_image):
    lines = [b"BT /F1 11 Tf 56 790 Td 14 TL"]
    lines.append(b"(Page %d of %d) Tj T*" % (index + 1, pages))
    for _ in range(30):
        words = b" ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 12)))
        lines.append(b"(" + words + b") Tj T*")
    lines.append(b"ET")
    # Vector graphics: strokes, a curve and small filled shapes of other colours.
    lines.append(b"0.2 0.3 0.6 RG 1.5 w 56 340 m 540 340 l S")
    lines.append(b"56 300 m 150 380 250 220 340 300 c 430 380 500 260 540 300 c S")
    for k in range(6):
        lines.append(b"%.3f %.3f %.3f rg %d 230 60 40 re f" % (rng.random(), rng.random(), rng.random(), 56 + k * 80))
    if with_image:
        lines.append(b"q 200 0 0 150 56 60 cm /Im1 Do Q")
    if index == pages - 1:
        lines.append(b"0.851 0.851 0.851 rg 400 60 %.1f %.1f re f" % (BOX_WIDTH, BOX_HEIGHT))
    return b"\n".join(lines) + b"\n"


WORDS = [w.encode() for w in (
    "contrat convention annexe article signataire paiement montant echeance dossier client "
    "prestation conditions generales service periode document origine copie registre date "
    "lieu objet reference releve facture montant taxe total reglement mandat acte").split()]


def main():
    args = [a for a in sys.argv[1:] if a != "--uncompressed"]
    compressed = len(args) == len(sys.argv) - 1
    if len(args) not in (2, 3):
        sys.exit(__doc__)
    path, pages = args[0], int(args[1])
    image_bytes = int(args[2]) if len(args) == 3 else 245760
    image_width = 256
    image_height = max(1, image_bytes // (3 * image_width))
    rng = random.Random(pages)
    # Objects: 1 catalog, 2 page tree, 3 font, then per page: page, content, optional image.
    numbers = []
    next_number = 4
    for index in range(pages):
        with_image = index % 5 == 0
        numbers.append((next_number, next_number + 1, next_number + 2 if with_image else None))
        next_number += 3 if with_image else 2
    with open(path, "wb") as out:
        pdf = PdfWriter(out)
        pdf.object(1, b"<< /Type /Catalog /Pages 2 0 R >>")
        kids = b" ".join(b"%d 0 R" % page for page, _, _ in numbers)
        pdf.object(2, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (pages, kids))
        pdf.object(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
        for index, (page, content, image) in enumerate(numbers):
            resources = b"/Font << /F1 3 0 R >>"
            if image is not None:
                resources += b" /XObject << /Im1 %d 0 R >>" % image
            pdf.object(page, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << %s >> /Contents %d 0 R >>"
                       % (PAGE_WIDTH, PAGE_HEIGHT, resources, content))
            data = page_content(index, pages, rng, image is not None)
            if compressed:
                data = zlib.compress(data)
                pdf.object(content, b"<< /Length %d /Filter /FlateDecode >>" % len(data), data)
            else:
                pdf.object(content, b"<< /Length %d >>" % len(data), data)
            if image is not None:
                pixels = rng.randbytes(3 * image_width * image_height)
                pdf.object(image, b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                           b"/BitsPerComponent 8 /Length %d >>" % (image_width, image_height, len(pixels)), pixels)
        pdf.finish(1, next_number - 1)


if __name__ == "__main__":
    main()
