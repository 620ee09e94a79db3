#!/usr/bin/env bash
# Renders the application icon src/app/res/tarnwick.svg into the PNG sizes the
# front ends embed and the hicolor theme sizes an installation carries
# (src/app/res/tarnwick-N.png). Run after editing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh icon
res=src/app/res
for size in 16 24 32 48 64 128 256; do
  # Rendered at four times the size and scaled down, for smooth edges.
  convert -background none -density $((72 * size * 4 / 128)) "msvg:$res/tarnwick.svg" \
    -resize "${size}x${size}" -strip "PNG32:$res/tarnwick-$size.png"
done
