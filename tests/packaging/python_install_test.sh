#!/usr/bin/env bash
# Installs this build tree into a scratch prefix with cmake --install and imports the Python
# module from the prefix's dist-packages, with its stubs beside it.
set -euo pipefail
build_dir=$1
site_dir=$2
python=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build_dir" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log"; exit 1; }
site="$scratch/prefix/$site_dir"
[ -f "$site/tessaline.pyi" ] || { ls -R "$scratch/prefix"; echo "no tessaline.pyi in $site"; exit 1; }
out=$(cd "$scratch" && PYTHONPATH="$site" "$python" -c \
  "import tessaline; print(tessaline.__file__); print(tessaline.State.preset('Rocket').x)")
echo "$out"
[[ "$(head -n 1 <<<"$out")" == "$site/tessaline."*".so" ]] || { echo "imported another module"; exit 1; }
grep -qF -- '-3.66' <<<"$out" || { echo "the Rocket preset's x is not printed"; exit 1; }
