#!/usr/bin/env bash
# Every icon file has the size its folder name promises; the window's 32 x 32 icon is drawn
# in a palette of 16 colours; the scalable ones are well-formed SVG; and the window's Qt
# resource file names only files that exist (rcc fails on a missing one).
set -euo pipefail
packaging=$1
rcc=$2
cd "$packaging/icons"

expect_png() {  # file, width, description file(1) must contain
  local info
  info=$(file -b "$1")
  grep -q "^PNG image data, $2 x $2, $3" <<<"$info" || { echo "$1: $info, expected $2 x $2, $3"; exit 1; }
}
for name in io.github.tessaline.Tessaline application-x-tessaline-taons; do
  xmllint --noout "$name.svg"
  for size in 48 256; do expect_png "$name-$size.png" "$size" ""; done
done
expect_png io.github.tessaline.Tessaline-32.png 32 "4-bit colormap"

listed=$("$rcc" --list "$packaging/tessaline.qrc")
echo "$listed"
grep -q 'io.github.tessaline.Tessaline-32.png$' <<<"$listed" || { echo "the qrc lacks the 32 x 32 icon"; exit 1; }
