#!/usr/bin/env python3
"""Writes a document assembled from other producers' files, as a user joins a file with
`qpdf --pages`: many objects, resources shared between the pages of each source file, JPEG
images on about one page in ten, and the grey signature box (127.2 x 93.6 pt, #d9d9d9) on
the last page.

Usage: make_assembled_documents.py SOURCES_FOLDER OUTPUT.pdf PAGES [--object-streams]

The source files are written once into SOURCES_FOLDER and kept for the next call. Each set
of sources holds four files of the same kind of text (French words, headings, tables):
  - a LibreOffice Writer document (soffice --convert-to pdf) with JPEG photos (ImageMagick);
  - the same kind of document re-rendered by cairo (pdftocairo -pdf);
  - a groff report with tables and rules, through gropdf (groff -Tpdf);
  - another one through Ghostscript (groff -Tps | ps2pdf).
The pages are taken from the sources in turns of a few pages each. A document needs about
one set per 90 pages; past DISTINCT_SETS sets, the sets are joined again under other file
names, so that qpdf copies their objects again (as when the same documents are joined twice).
With --object-streams the objects are written in object streams (qpdf
--object-streams=generate), otherwise without.
"""
import base64
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

DISTINCT_SETS = 6
WRITER_PAGES = 24
GROFF_PAGES = 20
BOX_WIDTH, BOX_HEIGHT = 127.2, 93.6  # 530 x 390 at 300 dpi
GREY = 0.851  # #d9d9d9

WORDS = (
    "contrat convention annexe article signataire paiement montant echeance dossier client "
    "prestation conditions generales service periode document origine copie registre date "
    "lieu objet reference releve facture taxe total reglement mandat acte parties engagement "
    "livraison garantie resiliation avenant preambule obligations duree tacite reconduction "
    "indemnite litige tribunal competent notification courrier recommande accuse reception "
    "delai jours ouvres calendrier bordereau piece justificative tarif remise escompte penalite "
    "retard interet legal assurance responsabilite sinistre expertise rapport conclusion").split()


def run(command, **options):
    subprocess.run(command, check=True, **options)


def sentence(rng, low=8, high=20):
    words = [rng.choice(WORDS) for _ in range(rng.randint(low, high))]
    return " ".join(words).capitalize() + "."


def paragraph(rng, sentences):
    return " ".join(sentence(rng) for _ in range(sentences))


def page_count(path):
    out = subprocess.run(["qpdf", "--show-npages", path], check=True, capture_output=True, text=True)
    return int(out.stdout)


# --- LibreOffice Writer ---------------------------------------------------------------------

FODT_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
 <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/>
 <style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'"/>
</office:font-face-decls>
<office:styles>
 <style:style style:name="Standard" style:family="paragraph">
  <style:paragraph-properties fo:margin-bottom="0.2cm" fo:text-align="justify"/>
  <style:text-properties style:font-name="Liberation Serif" fo:font-size="11pt"/>
 </style:style>
 <style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:margin-top="0.4cm" fo:margin-bottom="0.3cm" fo:text-align="start"/>
  <style:text-properties style:font-name="Liberation Sans" fo:font-size="15pt" fo:font-weight="bold"/>
 </style:style>
 <style:style style:name="Cell" style:family="paragraph" style:parent-style-name="Standard">
  <style:text-properties style:font-name="Liberation Sans" fo:font-size="9pt" fo:font-style="italic"/>
 </style:style>
</office:styles>
<office:automatic-styles>
 <style:style style:name="NewPage" style:family="paragraph" style:parent-style-name="Heading">
  <style:paragraph-properties fo:break-before="page"/>
 </style:style>
 <style:style style:name="Box" style:family="table-cell">
  <style:table-cell-properties fo:border="0.5pt solid #000000" fo:background-color="#e8eef8" fo:padding="0.1cm"/>
 </style:style>
 <style:style style:name="Photo" style:family="graphic">
  <style:graphic-properties style:wrap="none" style:horizontal-pos="center" style:horizontal-rel="paragraph"/>
 </style:style>
</office:automatic-styles>
<office:body><office:text>
"""

FODT_TAIL = "</office:text></office:body></office:document>\n"


def writer_document(rng, title, photos):
    parts = [FODT_HEAD]
    for index in range(WRITER_PAGES):
        parts.append('<text:h text:style-name="NewPage" text:outline-level="1">%s %d</text:h>\n'
                     % (title if index == 0 else sentence(rng, 3, 6)[:-1], index + 1))
        paragraphs = 7
        if index % 5 == 2:
            photo = photos[index // 5 % len(photos)]
            parts.append('<text:p text:style-name="Standard"><draw:frame draw:style-name="Photo" draw:name="photo%d" '
                         'text:anchor-type="as-char" svg:width="12cm" svg:height="9cm"><draw:image>'
                         '<office:binary-data>%s</office:binary-data></draw:image></draw:frame></text:p>\n'
                         % (index, photo))
            paragraphs = 2
        elif index % 4 == 1:
            parts.append("<table:table>\n<table:table-column table:number-columns-repeated=\"4\"/>\n")
            for _ in range(8):
                parts.append("<table:table-row>")
                for _ in range(4):
                    parts.append('<table:table-cell table:style-name="Box"><text:p text:style-name="Cell">%s</text:p>'
                                 "</table:table-cell>" % sentence(rng, 1, 3))
                parts.append("</table:table-row>\n")
            parts.append("</table:table>\n")
            paragraphs = 3
        for _ in range(paragraphs):
            parts.append('<text:p text:style-name="Standard">%s</text:p>\n' % paragraph(rng, 4))
    parts.append(FODT_TAIL)
    return "".join(parts)


def make_photos(folder, number, count):
    photos = []
    for index in range(count):
        path = os.path.join(folder, "photo-%d-%d.jpg" % (number, index))
        run(["convert", "-seed", str(number * 100 + index), "-size", "1024x768", "plasma:fractal",
             "-quality", "80", path])
        with open(path, "rb") as image:
            photos.append(base64.b64encode(image.read()).decode("ascii"))
    return photos


def convert_with_writer(folder, sources):
    profile = tempfile.mkdtemp(prefix="lo-profile-", dir=folder)
    try:
        run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "pdf",
             "--outdir", folder] + sources, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


# --- groff ----------------------------------------------------------------------------------

def groff_report(rng, title):
    lines = [".TL", title, ".AU", "Service des archives", ".AB", paragraph(rng, 2), ".AE"]
    for index in range(GROFF_PAGES):
        lines += [".bp", ".NH", sentence(rng, 3, 6)[:-1]]
        for _ in range(3):
            lines += [".PP", paragraph(rng, 5)]
        lines += [".TS", "center box tab(;);", "lb lb lb nb", "l l l n."]
        lines.append(";".join(["Ref", "Objet", "Lieu", "Montant"]))
        lines.append("_")
        for row in range(10):
            lines.append(";".join([str(1000 + index * 10 + row), rng.choice(WORDS), rng.choice(WORDS),
                                   "%d,%02d" % (rng.randint(10, 9999), rng.randint(0, 99))]))
        lines.append(".TE")
        lines += [".PP", paragraph(rng, 3), ".sp", r"\D'l 5i 0'", ".sp",
                  r"\D'Fg 0.6'\D'P 0.5i 0 0 -0.3i -0.5i 0'", ".sp 0.2i", ".I", sentence(rng, 5, 9)]
    return "\n".join(lines) + "\n"


def make_groff(folder, number):
    rng = random.Random(2000 + number)
    text = os.path.join(folder, "report-%d.ms" % number)
    with open(text, "w") as out:
        out.write(groff_report(rng, "Rapport annuel %d" % number))
    with open(os.path.join(folder, "gropdf-%d.pdf" % number), "wb") as out:
        run(["groff", "-ms", "-t", "-Tpdf", text], stdout=out)
    rng = random.Random(3000 + number)
    with open(text, "w") as out:
        out.write(groff_report(rng, "Proces-verbal %d" % number))
    postscript = subprocess.run(["groff", "-ms", "-t", "-Tps", text], check=True, capture_output=True).stdout
    run(["ps2pdf", "-", os.path.join(folder, "ghostscript-%d.pdf" % number)], input=postscript)
    os.remove(text)


# --- the sets and the last page -------------------------------------------------------------

def set_files(folder, number):
    return [os.path.join(folder, "%s-%d.pdf" % (kind, number))
            for kind in ("writer", "gropdf", "ghostscript", "cairo")]


def make_sets(folder, count):
    missing = [n for n in range(count) if not all(os.path.exists(p) for p in set_files(folder, n))]
    if not missing:
        return
    sources = []
    for number in missing:
        photos = make_photos(folder, number, math.ceil(WRITER_PAGES / 5))
        for kind in ("writer", "forcairo"):
            rng = random.Random(number * 2 + (kind == "forcairo"))
            path = os.path.join(folder, "%s-%d.fodt" % (kind, number))
            with open(path, "w") as out:
                out.write(writer_document(rng, "Dossier %d" % number, photos))
            sources.append(path)
        make_groff(folder, number)
    convert_with_writer(folder, sources)
    for source in sources:
        if not os.path.exists(source[:-len(".fodt")] + ".pdf"):
            sys.exit("LibreOffice did not convert " + source)
    for number in missing:
        run(["pdftocairo", "-pdf", os.path.join(folder, "forcairo-%d.pdf" % number),
             os.path.join(folder, "cairo-%d.pdf" % number)])
        for kind in ("writer", "forcairo"):
            os.remove(os.path.join(folder, "%s-%d.fodt" % (kind, number)))
        os.remove(os.path.join(folder, "forcairo-%d.pdf" % number))
        for path in os.listdir(folder):
            if path.startswith("photo-%d-" % number):
                os.remove(os.path.join(folder, path))


BOX_PAGE = """%%!PS
<< /PageSize [595 842] >> setpagedevice
/Helvetica-Bold findfont 14 scalefont setfont
56 780 moveto (Fin du dossier) show
/Helvetica findfont 10 scalefont setfont
56 760 moveto (Signature du responsable :) show
0 setgray 0.5 setlinewidth 56 740 moveto 540 740 lineto stroke
%.3f setgray 400 60 %.1f %.1f rectfill
showpage
"""


def make_box_page(folder):
    path = os.path.join(folder, "signature-page.pdf")
    if not os.path.exists(path):
        run(["ps2pdf", "-", path], input=(BOX_PAGE % (GREY, BOX_WIDTH, BOX_HEIGHT)).encode())
    return path


def copy_name(folder, path, round_number):
    """The same file under another name: qpdf copies the objects of each file name once."""
    if round_number == 0:
        return path
    alias = os.path.join(folder, "copy%d-%s" % (round_number, os.path.basename(path)))
    if not os.path.exists(alias):
        os.symlink(os.path.basename(path), alias)
    return alias


def main():
    args = [a for a in sys.argv[1:] if a != "--object-streams"]
    object_streams = len(args) != len(sys.argv) - 1
    if len(args) != 3:
        sys.exit(__doc__)
    folder, output, pages = os.path.abspath(args[0]), args[1], int(args[2])
    if pages < 2:
        sys.exit("at least 2 pages")
    os.makedirs(folder, exist_ok=True)

    set_pages = 2 * WRITER_PAGES + 2 * GROFF_PAGES
    sets = math.ceil((pages - 1) / set_pages)
    make_sets(folder, min(sets, DISTINCT_SETS))
    files = []
    for index in range(sets):
        files += [copy_name(folder, path, index // DISTINCT_SETS) for path in set_files(folder, index % DISTINCT_SETS)]
    counts = {path: page_count(path) for path in files}

    # Turns of a few pages from each file, until the document has its pages.
    turn = max(1, min(8, (pages - 1) // 4))
    taken = {path: 0 for path in files}
    selection = []
    wanted = pages - 1
    while wanted > 0:
        progress = False
        for path in files:
            first = taken[path] + 1
            last = min(counts[path], taken[path] + turn, taken[path] + wanted)
            if first > last:
                continue
            selection += [path, "%d-%d" % (first, last)]
            wanted -= last - first + 1
            taken[path] = last
            progress = True
            if wanted == 0:
                break
        if not progress:
            sys.exit("the sources hold too few pages")
    selection += [make_box_page(folder), "1"]

    streams = "--object-streams=generate" if object_streams else "--object-streams=disable"
    run(["qpdf", "--empty", streams, "--pages"] + selection + ["--", output])


if __name__ == "__main__":
    main()
