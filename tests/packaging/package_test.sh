#!/usr/bin/env bash
# Builds the Debian package from this build tree into a scratch folder, checks that it
# holds every installed file and takes its library dependencies from dpkg-shlibdeps, then
# unpacks it into a scratch root and runs the batch runner from there.
set -euo pipefail
build_dir=$1
have_window=$2
have_runner=$3
if [ "$have_window" != 1 ] || [ "$have_runner" != 1 ]; then
  echo "skipped: the package needs both tessaline and tessaline-run targets"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; exit 1; }
debs=("$scratch"/out/tessaline_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { ls -l "$scratch/out"; echo "expected one tessaline_*.deb"; exit 1; }
deb=${debs[0]}

id=io.github.tessaline.Tessaline
mime_icon=application-x-tessaline-taons
hicolor=./usr/share/icons/hicolor
expected=(
  ./usr/bin/tessaline
  ./usr/bin/tessaline-run
  ./usr/share/applications/$id.desktop
  ./usr/share/metainfo/$id.metainfo.xml
  ./usr/share/mime/packages/$id.xml
  $hicolor/32x32/apps/$id.png
  $hicolor/48x48/apps/$id.png
  $hicolor/256x256/apps/$id.png
  $hicolor/scalable/apps/$id.svg
  $hicolor/48x48/mimetypes/$mime_icon.png
  $hicolor/256x256/mimetypes/$mime_icon.png
  $hicolor/scalable/mimetypes/$mime_icon.svg
  ./usr/share/man/man1/tessaline.1.gz
  ./usr/share/man/man1/tessaline-run.1.gz
  ./usr/share/doc/tessaline/copyright
)
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
missing=0
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || { echo "missing from the package: $path"; missing=1; }
done
[ $missing -eq 0 ] || { echo "$contents"; exit 1; }

fields=$(dpkg-deb -f "$deb" Package Section Depends)
echo "$fields"
grep -qx 'Section: science' <<<"$fields" || { echo "section is not science"; exit 1; }
# Found by dpkg-shlibdeps from the programs' own links, not written by hand.
grep -q 'libc6' <<<"$fields" && grep -q 'libqt6widgets6' <<<"$fields" \
  || { echo "Depends lacks what dpkg-shlibdeps finds"; exit 1; }
# The fonts that the window's layout is measured in.
grep -qE '^Depends:.*\bfonts-liberation2\b' <<<"$fields" || { echo "Depends lacks fonts-liberation2"; exit 1; }

dpkg-deb -x "$deb" "$scratch/root"

# The copyright file is machine-readable (DEP-5): its format line, a Files paragraph that
# covers everything, and a stand-alone paragraph for each licence it names.
copyright="$scratch/root/usr/share/doc/tessaline/copyright"
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || { echo "the copyright file lacks the DEP-5 format line"; exit 1; }
grep -qx 'Files: \*' "$copyright" || { echo "no Files: * paragraph in the copyright file"; exit 1; }
for licence in $(sed -n 's/^License: //p' "$copyright" | sort -u); do
  awk -v l="License: $licence" '$0 == l { getline; if ($0 ~ /^ /) found = 1 } END { exit !found }' "$copyright" \
    || { echo "the licence $licence has no text paragraph"; exit 1; }
done
# The metainfo file's own licence, the one it declares, has a Files paragraph of its own.
metadata_licence=$(sed -n 's:.*<metadata_license>\(.*\)</metadata_license>.*:\1:p' \
  "$scratch/root/usr/share/metainfo/$id.metainfo.xml")
awk -v l="License: $metadata_licence" -v f="$id.metainfo.xml" \
  '/^Files:/ { covers = index($0, f) > 0 } covers && $0 == l { found = 1 } END { exit !found }' \
  "$copyright" || { echo "no Files paragraph gives the metainfo file $metadata_licence"; exit 1; }
"$scratch/root/usr/bin/tessaline-run" --help >"$scratch/help.txt" \
  || { echo "tessaline-run --help failed from the installed path"; cat "$scratch/help.txt"; exit 1; }
grep -q -- "--preset" "$scratch/help.txt" || { cat "$scratch/help.txt"; echo "--help does not list --preset"; exit 1; }

# The manual page documents every option that the installed runner accepts.
page="$scratch/tessaline-run.1"
gzip -dc "$scratch/root/usr/share/man/man1/tessaline-run.1.gz" >"$page"
undocumented=0
for option in $(grep -oE -- '--[a-z][a-z-]*' "$scratch/help.txt" | sort -u); do
  grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" "$page" || { echo "not in tessaline-run(1): $option"; undocumented=1; }
done
exit $undocumented
