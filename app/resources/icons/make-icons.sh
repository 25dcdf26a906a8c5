#!/usr/bin/env bash
# Redraws the two icons with ImageMagick: 128 (application) and 129 (document), each at 16, 32
# and 128 pixels, 16 colours. A stroke of black squares ending in the red circles Tarlo draws.
set -euo pipefail
cd "$(dirname "$0")"
convert=$(command -v convert) || {
  echo "make-icons.sh: needs ImageMagick's convert on PATH (Debian package imagemagick)" >&2
  exit 1
}
stroke='polyline 26,34 26,94 98,94 98,34 26,34'
circles=""
for p in 26,34 26,64 26,94 62,94 98,94 98,64 98,34 62,34; do
  x=${p%,*}; y=${p#*,}
  circles+=" circle $x,$y $((x + 7)),$y"
done
"$convert" -size 128x128 xc:none -fill white -stroke '#202020' -strokewidth 4 \
  -draw 'roundrectangle 4,4 123,123 18,18' \
  -fill none -stroke black -strokewidth 5 -draw "$stroke" \
  -fill white -stroke '#ff0000' -strokewidth 5 -draw "$circles" \
  -fill '#0000c0' -stroke none -font DejaVu-Sans-Bold -pointsize 30 -gravity center -annotate +0+0 'T' \
  app-128.png
"$convert" -size 128x128 xc:none -fill white -stroke '#202020' -strokewidth 4 \
  -draw 'polygon 20,4 88,4 112,28 112,123 20,123' -draw 'polyline 88,4 88,28 112,28' \
  -fill none -stroke black -strokewidth 5 -draw 'polyline 36,98 54,50 72,98 90,50' \
  -fill white -stroke '#ff0000' -strokewidth 5 \
  -draw 'circle 36,98 42,98 circle 54,50 60,50 circle 72,98 78,98 circle 90,50 96,50' \
  doc-128.png
for icon in app doc; do
  for size in 32 16; do
    "$convert" "$icon-128.png" -resize ${size}x${size} -colors 16 "PNG8:$icon-$size.png"
  done
  "$convert" "$icon-128.png" -colors 16 "PNG8:$icon-128.png"
done
