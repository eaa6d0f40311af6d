#!/usr/bin/env python3
"""Writes samples/sample.pdf: one A4 page of text with the grey signature box
(127.2 x 93.6 points, filled #d9d9d9) at the bottom right, where a signing chain expects it."""
import sys
from pathlib import Path

GREY = 217 / 255  # #d9d9d9

def content() -> bytes:
    lines = [
        "Attestation de test",
        "Ce document sert d'exemple pour la signature simple (mode 1).",
        "Le cadre gris en bas a droite recoit l'imagette de signature.",
    ]
    text = ["BT", "/F1 16 Tf", "72 760 Td", f"({lines[0]}) Tj", "/F1 11 Tf", "0 -28 Td"]
    for line in lines[1:]:
        text += [f"({line}) Tj", "0 -16 Td"]
    text.append("ET")
    box = ["q", f"{GREY:.6f} {GREY:.6f} {GREY:.6f} rg", "300 50 127.2 93.6 re", "f", "Q"]
    return ("\n".join(text + box) + "\n").encode("ascii")

def pdf() -> bytes:
    stream = content()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
        b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"endstream",
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)

if __name__ == "__main__":
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "samples" / "sample.pdf"
    target.write_bytes(pdf())
    print(target)
