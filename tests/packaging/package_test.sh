#!/usr/bin/env bash
# Builds the Debian package from this build tree into a scratch folder, checks that it
# holds every installed file and takes its library dependencies from dpkg-shlibdeps, then
# unpacks it into a scratch root and runs the batch runner from there. With the Python module
# built, the same for python3-tessaline, whose module is imported from the unpacked root.
set -euo pipefail
build_dir=$1
have_window=$2
have_runner=$3
have_python=${4:-0}
python=${5:-python3}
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

dpkg-deb -x "$deb" "$scratch/root"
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
