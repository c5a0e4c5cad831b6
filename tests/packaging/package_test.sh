#!/usr/bin/env bash
# Builds the Debian packages from this build tree into a scratch folder: tessaline-cli (the
# runner and the sweep, no desktop toolkit) and tessaline (the window, over tessaline-cli).
# Checks that each holds its installed files and no other's and takes its library dependencies
# from dpkg-shlibdeps, then unpacks them into a scratch root and runs the programs from there.
# With the Python module built, the same for python3-tessaline, whose module is imported from
# the unpacked root.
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
# The one .deb of a package.
deb_of() {
  local debs=("$scratch"/out/"$1"_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { ls -l "$scratch/out" >&2; echo "expected one $1_*.deb" >&2; exit 1; }
  echo "${debs[0]}"
}
deb=$(deb_of tessaline)
cli_deb=$(deb_of tessaline-cli)

id=io.github.tessaline.Tessaline
mime_icon=application-x-tessaline-taons
hicolor=./usr/share/icons/hicolor
window_files=(
  ./usr/bin/tessaline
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
  ./usr/share/doc/tessaline/copyright
  ./usr/share/doc/tessaline/guide.html
  ./usr/share/doc/tessaline/guide/window.png
)
cli_files=(
  ./usr/bin/tessaline-run
  ./usr/bin/tessaline-sweep
  ./usr/share/man/man1/tessaline-run.1.gz
  ./usr/share/man/man1/tessaline-sweep.1.gz
  ./usr/share/doc/tessaline-cli/copyright
  ./usr/share/doc/tessaline-cli/examples/sweep-array.sh
)
# Every file of the list in the package, and none of the other list's.
check_contents() {
  local package=$1 contents=$2
  shift 2
  local missing=0 path
  for path in "$@"; do
    if [[ $path == !* ]]; then
      ! grep -qxF "${path#!}" <<<"$contents" || { echo "$package holds ${path#!}"; missing=1; }
    else
      grep -qxF "$path" <<<"$contents" || { echo "missing from $package: $path"; missing=1; }
    fi
  done
  [ $missing -eq 0 ] || { echo "$contents"; exit 1; }
}
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
cli_contents=$(dpkg-deb -c "$cli_deb" | awk '{ print $NF }')
check_contents tessaline "$contents" "${window_files[@]}" "${cli_files[@]/#/!}"
check_contents tessaline-cli "$cli_contents" "${cli_files[@]}" "${window_files[@]/#/!}"

fields=$(dpkg-deb -f "$deb" Package Section Depends)
cli_fields=$(dpkg-deb -f "$cli_deb" Package Section Depends)
echo "$fields"
echo "$cli_fields"
for f in "$fields" "$cli_fields"; do
  grep -qx 'Section: science' <<<"$f" || { echo "section is not science"; exit 1; }
done
# The programs need no python: the module has a package of its own.
if grep -q 'python' <<<"$fields$cli_fields" || grep -q 'dist-packages' <<<"$contents$cli_contents"; then
  echo "tessaline or tessaline-cli holds or needs python"; exit 1
fi
# Found by dpkg-shlibdeps from the programs' own links, not written by hand: the window's
# toolkit for the window, and no toolkit and no X library for the programs of a cluster node.
grep -q 'libc6' <<<"$fields" && grep -q 'libqt6widgets6' <<<"$fields" \
  || { echo "Depends lacks what dpkg-shlibdeps finds"; exit 1; }
grep -qE '^Depends:.*\btessaline-cli \(= ' <<<"$fields" || { echo "tessaline does not depend on tessaline-cli"; exit 1; }
grep -q 'libc6' <<<"$cli_fields" && grep -q 'libpng16' <<<"$cli_fields" \
  || { echo "tessaline-cli's Depends lacks what dpkg-shlibdeps finds"; exit 1; }
if grep -qiE 'qt|libx|libgl|xcb' <<<"$cli_fields"; then
  echo "tessaline-cli depends on a desktop toolkit or an X library"; exit 1
fi
# The fonts that the window's layout is measured in and the heat map is written in.
for f in "$fields" "$cli_fields"; do
  grep -qE '^Depends:.*\bfonts-liberation2\b' <<<"$f" || { echo "Depends lacks fonts-liberation2"; exit 1; }
done

dpkg-deb -x "$cli_deb" "$scratch/root"
dpkg-deb -x "$deb" "$scratch/root"

# The guide that F1 opens, /usr/share/doc/tessaline/guide.html, with every picture it shows.
guide="$scratch/root/usr/share/doc/tessaline/guide.html"
pictures=$(grep -oE '<img [^>]*src="[^"]+"' "$guide" | sed 's/.*src="//; s/"$//')
[ -n "$pictures" ] || { echo "the installed guide shows no picture"; exit 1; }
for picture in $pictures; do
  [ -f "$(dirname "$guide")/$picture" ] || { echo "the installed guide shows $picture, which the package lacks"; exit 1; }
done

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
  grep -qE "^$site/tessaline/_tessaline\.cpython-[0-9]+-[a-z0-9_]+-linux-gnu\.so$" <<<"$python_contents" &&
    grep -qxF "$site/tessaline/_tessaline.pyi" <<<"$python_contents" &&
    grep -qxF "$site/tessaline/py.typed" <<<"$python_contents" &&
    grep -qxF "$site/tessaline/__init__.py" <<<"$python_contents" ||
    { echo "$python_contents"; echo "python3-tessaline lacks the module or its stubs"; exit 1; }
  python_fields=$(dpkg-deb -f "${python_debs[0]}" Package Section Depends)
  echo "$python_fields"
  grep -q 'python3-numpy' <<<"$python_fields" && grep -q 'python3 (<< ' <<<"$python_fields" ||
    { echo "python3-tessaline does not depend on its python and numpy"; exit 1; }
  if grep -qiE 'qt|libx|libgl|xcb' <<<"$python_fields"; then
    echo "python3-tessaline depends on a desktop toolkit or an X library"; exit 1
  fi

  dpkg-deb -x "${python_debs[0]}" "$scratch/root"
  # As the python finds it with no PYTHONPATH, the unpacked root taken for /.
  importer=$(dirname "$(readlink -f "$0")")/import_from_root.py
  out=$(cd "$scratch" && "$python" -I "$importer" "$scratch/root")
  echo "$out"
  [[ "$(head -n 1 <<<"$out")" == "$scratch/root/usr/lib/python3/dist-packages/"* ]] || { echo "imported another module"; exit 1; }
  grep -qF -- '-3.66' <<<"$out" || { echo "the Rocket preset's x is not printed"; exit 1; }
fi
