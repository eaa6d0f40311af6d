#!/usr/bin/env bash
# Draws the default signature image, resources/signature_image.jpg: a plain hand-written-
# looking stroke in dark blue on white, 254 x 188 pixels (drawn at 127 x 94 points, half a
# point per pixel). Needs ImageMagick.
set -euo pipefail
target="${1:-$(cd "$(dirname "$0")/.." && pwd)/resources/signature_image.jpg}"
convert -size 254x188 xc:white \
    -fill none -stroke '#1f2f7a' -strokewidth 3 -draw 'stroke-linecap round stroke-linejoin round' \
    -draw "path 'M 22,128 C 34,60 58,44 62,92 S 70,150 92,112 S 118,48 128,96 S 142,140 162,100 S 188,70 196,104 S 214,126 236,86'" \
    -strokewidth 2 -draw "path 'M 40,150 C 100,138 170,142 226,132'" \
    -strip -sampling-factor 4:2:0 -quality 85 "jpeg:$target"
echo "$target"
