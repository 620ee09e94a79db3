#!/usr/bin/env bash
# Packs the rendered application icon (src/app/res/tarnwick-N.png, made by
# scripts/make-icon.sh) into the Windows icon src/app/win32/tarnwick.ico.
# Run after the icon changes.
set -euo pipefail
cd "$(dirname "$0")/.."
res=${1:-src/app/res}
convert "$res/tarnwick-16.png" "$res/tarnwick-32.png" "$res/tarnwick-48.png" src/app/win32/tarnwick.ico
