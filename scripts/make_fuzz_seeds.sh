#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora into SEED_FOLDER/<target>/: small PDFs like those of the
# tests (text, vector graphics, an image, the grey signature box), the page-analysis library's
# XML for each, the zone texts, credentials and argument lists the tests use.
# Usage: bash scripts/make_fuzz_seeds.sh BUILD_FOLDER SEED_FOLDER   (BUILD_FOLDER: a fuzz build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
seeds="$2"
rm -rf "$seeds"
mkdir -p "$seeds"
pdfs="$(mktemp -d)"
trap 'rm -rf "$pdfs"' EXIT
python3 bench/make_documents.py "$pdfs/one-page.pdf" 1 768 --uncompressed
python3 bench/make_documents.py "$pdfs/two-pages.pdf" 2 768 --uncompressed
python3 bench/make_documents.py "$pdfs/three-pages-compressed.pdf" 3 768
# The same document rewritten by the tools a run uses: object streams, cleaned.
qpdf --object-streams=generate "$pdfs/two-pages.pdf" "$pdfs/object-streams.pdf"
mutool clean -ggg "$pdfs/two-pages.pdf" "$pdfs/cleaned.pdf"
if [ -f samples/sample.pdf ]; then cp samples/sample.pdf "$pdfs/sample.pdf"; fi
# Boxes as office suites and browsers draw them.
cp tests/fixtures/producers/*.pdf "$pdfs/"
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_seed_writer" "$seeds" "$pdfs"/*.pdf
for target in "$seeds"/*/; do echo "seeds: $(ls "$target" | wc -l) in $target"; done
