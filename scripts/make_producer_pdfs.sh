#!/usr/bin/env bash
# Turns the office documents and web pages of tests/fixtures/producers/ into the PDFs beside
# them, with the producers that draw signature boxes in real signing chains: LibreOffice
# (Debian's libreoffice-writer-nogui, -calc-nogui, -draw-nogui, -impress-nogui) and headless
# Chromium (Debian's chromium). The tests read the committed PDFs; CI does not need either.
#
# The committed files were made on Debian 12 by LibreOffice 7.4.7.2 and Chromium
# 156.0.8078.149. A new producer may draw the boxes elsewhere: after regenerating, check each
# box with `mutool trace` and bring tests/e2e/producer_boxes_test.cpp up to date.
#
# Usage: bash scripts/make_producer_pdfs.sh [FILE...]   (default: every source of the folder)
set -euo pipefail
folder="$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/producers"
profiles="$(mktemp -d)"
trap 'rm -rf "$profiles"' EXIT

if [ "$#" -eq 0 ]; then
    set -- "$folder"/*.fodt "$folder"/*.fods "$folder"/*.fodg "$folder"/*.fodp "$folder"/*.html
fi

for source in "$@"; do
    source="$(cd "$(dirname "$source")" && pwd)/$(basename "$source")"
    name="$(basename "${source%.*}")"
    case "$source" in
    *.html)
        # As root Chromium needs --no-sandbox; the other switches keep it off the network.
        chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
            --disable-component-update --disable-sync --disable-quic --user-data-dir="$profiles/chromium" \
            --no-pdf-header-footer --print-to-pdf="$folder/$name.pdf" "file://$source" 2>/dev/null
        ;;
    *)
        soffice --headless "-env:UserInstallation=file://$profiles/libreoffice" \
            --convert-to pdf --outdir "$folder" "$source" >/dev/null
        ;;
    esac
    echo "$folder/$name.pdf"
done
