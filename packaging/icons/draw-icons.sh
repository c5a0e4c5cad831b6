#!/usr/bin/env bash
# Draws the program's and the taon file's icons: seven taons on the black field, in the
# taons' colours (lime, red, aqua, lime, red, aqua round a white one). Writes the scalable
# images and the PNG sizes beside this script; the PNGs are committed, so a build needs
# neither this script nor its tools (ImageMagick, rsvg-convert).
set -euo pipefail
cd "$(dirname "$0")"

app=io.github.tessaline.Tessaline
mime=application-x-tessaline-taons

# Dot centres for a canvas of side $1: six on a ring, lime first at the top, then clockwise.
dots() {
  awk -v side="$1" -v ring="$2" 'BEGIN {
    split("#00ff00 #ff0000 #00ffff #00ff00 #ff0000 #00ffff", colour, " ")
    c = side / 2
    for (k = 0; k < 6; k++) {
      a = (-90 + 60 * k) * 3.14159265358979 / 180
      printf "%s %.2f %.2f\n", colour[k + 1], c + ring * side * cos(a), c + ring * side * sin(a)
    }
    printf "#ffffff %.2f %.2f\n", c, c
  }'
}

svg_dots() {
  dots 256 0.31 | while read -r colour x y; do
    printf '  <circle cx="%s" cy="%s" r="%s" fill="%s"/>\n' "$x" "$y" "$1" "$colour"
  done
}

{
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">'
  echo '  <rect width="256" height="256" rx="24" fill="#000000"/>'
  svg_dots 26
  echo '</svg>'
} >"$app.svg"

# The file icon: a sheet with a folded corner, the seven taons smaller on its black face.
{
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">'
  echo '  <path d="M40 8 H176 L224 56 V248 H40 Z" fill="#000000" stroke="#c0c0c0" stroke-width="8"/>'
  echo '  <path d="M176 8 V56 H224" fill="#808080" stroke="#c0c0c0" stroke-width="8"/>'
  echo '  <g transform="translate(132 152) scale(0.62) translate(-128 -128)">'
  svg_dots 26
  echo '  </g>'
  echo '</svg>'
} >"$mime.svg"

for size in 48 256; do
  rsvg-convert -w "$size" -h "$size" "$app.svg" -o "$app-$size.png"
  rsvg-convert -w "$size" -h "$size" "$mime.svg" -o "$mime-$size.png"
done

# The window's own icon: 32 x 32 in a palette of 16 colours, drawn without smoothing so that
# every pixel is one of the taons' colours or black.
draw=()
while read -r colour x y; do
  draw+=(-fill "$colour" -draw "circle $x,$y $(awk -v x="$x" 'BEGIN { print x + 3.2 }'),$y")
done < <(dots 32 0.31)
convert -size 32x32 xc:black +antialias "${draw[@]}" \
  -colors 16 -define png:bit-depth=4 -define png:color-type=3 -define png:exclude-chunk=date,time \
  "PNG8:$app-32.png"
