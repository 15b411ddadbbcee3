#!/usr/bin/env bash
# Renders the PNG sizes of the icon theme from the SVG drawings beside this script. Run it after
# changing a drawing (it needs librsvg2-bin) and commit the PNGs with the drawing.
set -euo pipefail
cd "$(dirname "$0")"
for svg in *.svg; do
    for size in 16 24 32 48 64 128 256; do
        mkdir -p "hicolor/${size}x${size}/apps"
        rsvg-convert -w "$size" -h "$size" "$svg" -o "hicolor/${size}x${size}/apps/${svg%.svg}.png"
    done
done
