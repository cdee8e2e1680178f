#!/bin/sh
# Makes the icon from a maze the program drew: a 16x16 corner of the screen of a
# reproducible run (the maze at 5 s on the virtual clock), as an SVG of one square a pixel
# and as PNGs at the usual sizes, each pixel a square of whole pixels. Needs ImageMagick.
#
#   scripts/make-icons.sh BINARY     (writes data/icons/hicolor/)
set -eu
binary=${1:?usage: $0 BINARY}
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$binary" --display none --clock virtual --press 5 --capture "$work/capture" </dev/null >/dev/null
convert "$work/capture/002-0Dh.png" -crop 16x16+74+48 +repage "$work/icon.png"
icons=data/icons/hicolor
for size in 16 32 48 64 128 256; do
  mkdir -p "$icons/${size}x$size/apps"
  convert "$work/icon.png" -filter point -resize "${size}x$size" -strip \
    "PNG8:$icons/${size}x$size/apps/mazewalk.png"
done
mkdir -p "$icons/scalable/apps"
# Each row's runs of one colour, one rectangle each, over a black square.
convert "$work/icon.png" -depth 8 txt:- | awk '
  BEGIN { FS = "[,: ]+" }
  /^#/ { next }
  {
    x = $1; y = $2; colour = $0; sub(/.*#/, "#", colour); sub(/ .*/, "", colour)
    colour = substr(colour, 1, 7)
    if (y != row || colour != run || x != end) { flush(); row = y; run = colour; start = x }
    end = x + 1
  }
  function flush() {
    if (run != "" && run != "#000000")
      printf "  <rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"%s\"/>\n", start, row, end - start, run
  }
  END { flush() }
' >"$work/rects"
{
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 16 16" shape-rendering="crispEdges">'
  echo '  <rect width="16" height="16" fill="#000000"/>'
  cat "$work/rects"
  echo '</svg>'
} >"$icons/scalable/apps/mazewalk.svg"
