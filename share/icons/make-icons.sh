#!/usr/bin/env bash
# Renders the icon's PNG sizes for the hicolor theme and the window icon from
# corvane.svg (needs rsvg-convert: apt-get install librsvg2-bin). Running it
# again gives the same pictures.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" corvane.svg -o "hicolor/${size}x${size}/apps/corvane.png"
done
cp hicolor/64x64/apps/corvane.png corvane.png
