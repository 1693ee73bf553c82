#!/bin/sh
# Draws the launcher's picture and writes it as resources/launcher.ico: one opaque 512x512 32-bit BMP image.
#
# The committed .ico is what the builds use; run this only to change the picture.
# Usage: tools/make_icon.sh [output.ico]   (default: resources/launcher.ico beside this script)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../resources/launcher.ico"}
# The convert found first on PATH may not be ImageMagick; this one is.
convert=/usr/bin/convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A shield with a play mark on a night-to-wine gradient. The last step forces
# alpha to 255 in every pixel: icotool derives the AND mask from alpha, so an
# opaque picture gives the all-zero mask the shell expects for a square icon.
"$convert" -size 512x512 gradient:'#1b2a4a'-'#5a1e3c' \
  -fill '#e8b64c' -stroke '#3a2410' -strokewidth 10 \
  -draw 'polygon 256,60 430,120 420,290 256,452 92,290 82,120' \
  -fill '#2a3d66' -stroke none \
  -draw 'polygon 256,100 392,148 384,282 256,410 128,282 120,148' \
  -fill '#f4e3b0' -draw 'polygon 210,170 210,340 350,255' \
  -alpha set -channel A -evaluate set 100% +channel \
  PNG32:"$work/launcher.png"

icotool -c -b 32 -o "$work/launcher.ico" "$work/launcher.png"

# biSizeImage sits at file offset 22 + 20. Some icoutils versions leave it 0;
# the header must state the colour image's size, 512 * 512 * 4 = 1,048,576.
size_field=$(od -An -tu4 -j42 -N4 "$work/launcher.ico" | tr -d ' ')
if [ "$size_field" != 1048576 ]; then
  printf '\000\000\020\000' | dd of="$work/launcher.ico" bs=1 seek=42 conv=notrunc status=none
fi

/usr/bin/python3 "$here/../tests/resources/check_icon.py" "$work/launcher.ico"
cp "$work/launcher.ico" "$out"
echo "wrote $out"
