#!/usr/bin/env bash
# Builds the Debian package from this build tree into a scratch folder, checks that it
# holds every installed file and takes its library dependencies from dpkg-shlibdeps, then
# unpacks it into a scratch root and runs the batch runner from there. With the Python module
# built, the same for python3-tessaline, whose module is imported from the unpacked root.
set -euo pipefail
build_dir=$1
have_window=$2
have_runner=$3
have_sweep=$4
have_python=${5:-0}
python=${6:-python3}
if [ "$have_window" != 1 ] || [ "$have_runner" != 1 ] || [ "$have_sweep" != 1 ]; then
  echo "skipped: the package needs the tessaline, tessaline-run and tessaline-sweep targets"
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
  ./usr/bin/tessaline-sweep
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
  ./usr/share/man/man1/tessaline-sweep.1.gz
  ./usr/share/doc/tessaline/copyright
  ./usr/share/doc/tessaline/examples/sweep-array.sh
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
# The programs need no python: the module has a package of its own.
if grep -q 'python' <<<"$fields" || grep -q 'dist-packages' <<<"$contents"; then
  echo "tessaline holds or needs python"; exit 1
fi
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
# Each installed program runs from its installed path, and its manual page documents every
# option that it accepts.
undocumented=0
for program in tessaline-run tessaline-sweep; do
  help="$scratch/$program.help"
  "$scratch/root/usr/bin/$program" --help >"$help" \
    || { echo "$program --help failed from the installed path"; cat "$help"; exit 1; }
  grep -q -- "--preset" "$help" || { cat "$help"; echo "$program --help does not list --preset"; exit 1; }
  page="$scratch/$program.1"
  gzip -dc "$scratch/root/usr/share/man/man1/$program.1.gz" >"$page"
  for option in $(grep -oE -- '--[a-z][a-z-]*' "$help" | sort -u); do
    grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" "$page" || { echo "not in $program(1): $option"; undocumented=1; }
  done
done
[ $undocumented -eq 0 ] || exit 1

if [ "$have_python" = 1 ]; then
  python_debs=("$scratch"/out/python3-tessaline_*.deb)
  [ -f "${python_debs[0]}" ] || { ls -l "$scratch/out"; echo "expected python3-tessaline_*.deb"; exit 1; }
  site=./usr/lib/python3/dist-packages
  python_contents=$(dpkg-deb -c "${python_debs[0]}" | awk '{ print $NF }')
  grep -qE "^$site/tessaline\.cpython-[0-9]+-[a-z0-9_]+-linux-gnu\.so$" <<<"$python_contents" &&
    grep -qxF "$site/tessaline.pyi" <<<"$python_contents" ||
    { echo "$python_contents"; echo "python3-tessaline lacks the module or its stubs"; exit 1; }
  python_fields=$(dpkg-deb -f "${python_debs[0]}" Package Section Depends)
  echo "$python_fields"
  grep -q 'python3-numpy' <<<"$python_fields" && grep -q 'python3 (<< ' <<<"$python_fields" ||
    { echo "python3-tessaline does not depend on its python and numpy"; exit 1; }

  dpkg-deb -x "${python_debs[0]}" "$scratch/root"
  # As the python finds it with no PYTHONPATH, the unpacked root taken for /.
  importer=$(dirname "$(readlink -f "$0")")/import_from_root.py
  out=$(cd "$scratch" && "$python" -I "$importer" "$scratch/root")
  echo "$out"
  [[ "$(head -n 1 <<<"$out")" == "$scratch/root/usr/lib/python3/dist-packages/"* ]] || { echo "imported another module"; exit 1; }
  grep -qF -- '-3.66' <<<"$out" || { echo "the Rocket preset's x is not printed"; exit 1; }
fi
