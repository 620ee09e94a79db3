#!/usr/bin/env bash
# Renders the application icon src/app/res/tarnwick.svg into the PNG sizes the
# front ends embed (src/app/res/tarnwick-N.png). Run after editing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
res=src/app/res
for size in 16 32 48 128; do
  # Rendered at four times the size and scaled down, for smooth edges.
  convert -background none -density $((72 * size * 4 / 128)) "msvg:$res/tarnwick.svg" \
    -resize "${size}x${size}" -strip "PNG32:$res/tarnwick-$size.png"
done
