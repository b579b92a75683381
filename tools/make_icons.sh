#!/usr/bin/env bash
# Makes the desktop icon the way a user would: the editor draws it from the key script
# data/icons/nubrix-icon.keys (which ends by saving NUBRIX), nubrix-convert turns the saved
# bitmap into one-bit PNGs, and the square hicolor sizes are cut out of those:
#   48 x 48   at scale 1: the 48 x 48 design that the script draws at canvas (24, 8);
#   256 x 256 at scale 5: the design with 8 pixels of the background around it.
# The lit pixels are a dark cyan, #0096AA, which keeps a contrast of 3.5 : 1 on a white menu and
# on a dark one (#2E3436), and the background is transparent: the icon theme has no variants for
# light and dark themes, so one icon serves both.
# Writes data/icons/NUBRIX.BIN, nubrix-48.png and nubrix-256.png, which the install rules take.
# Usage: tools/make_icons.sh [BUILD_FOLDER]   (default build; it needs nubrix and nubrix-convert
# built there, and netpbm's pngtopnm, pamcut, ppmchange and pnmtopng: apt-get install netpbm)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$source_dir/build}")
icons=$source_dir/data/icons
for tool in pngtopnm pamcut ppmchange pnmtopng; do
  command -v "$tool" >/dev/null || { echo "make_icons.sh: $tool is missing (apt-get install netpbm)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && SDL_VIDEODRIVER=dummy "$build/nubrix" <"$icons/nubrix-icon.keys" >/dev/null)
cp "$work/NUBRIX.BIN" "$icons/NUBRIX.BIN"

# size scale left top: the square window of the scaled canvas
while read -r size scale left top; do
  "$build/nubrix-convert" --to png --scale "$scale" -o "$work/canvas-$size.png" "$work/NUBRIX.BIN"
  pngtopnm "$work/canvas-$size.png" |
    pamcut -left "$left" -top "$top" -width "$size" -height "$size" |
    ppmchange -closeness 0 white rgb:00/96/aa |
    pnmtopng -transparent =rgb:00/00/00 -compression 9 >"$icons/nubrix-$size.png"
done <<'SIZES'
48 1 24 8
256 5 112 32
SIZES
echo "wrote $icons/NUBRIX.BIN, nubrix-48.png, nubrix-256.png"
