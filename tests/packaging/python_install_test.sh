#!/usr/bin/env bash
# Installs this build tree with cmake --install into scratch copies of the prefixes /usr/local
# and /usr and imports the Python package from each as the python would find it there with no
# PYTHONPATH: the folder tessaline/ with its code, the extension, its stubs and py.typed; then
# into another prefix, whose package needs PYTHONPATH.
set -euo pipefail
build_dir=$1
python=$2
here=$(cd "$(dirname "$0")" && pwd)
version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Installs into $scratch/root$1 and checks that the package is in $2 there, whole, and that
# nothing of it lies beside it.
install_into() {
  local prefix=$scratch/root$1
  cmake --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" 2>&1 \
    || { cat "$scratch/install.log"; exit 1; }
  local listed
  listed=$(cd "$prefix/$2" && find . -type f | sort | sed -E 's/\.cpython-[0-9]+-[a-z0-9_]+-linux-gnu\.so$/.ABI.so/')
  [ "$listed" = "$(printf '%s\n' ./tessaline/__init__.py ./tessaline/_errors.py \
      ./tessaline/_tessaline.ABI.so ./tessaline/_tessaline.pyi ./tessaline/py.typed)" ] \
    || { find "$scratch/root"; echo "not the package alone in $prefix/$2"; exit 1; }
}

check_output() {
  echo "$1"
  [ "$(head -n 1 <<<"$1")" = "$2/tessaline/__init__.py" ] || { echo "imported another package"; exit 1; }
  grep -qF -- '-3.66' <<<"$1" || { echo "the Rocket preset's x is not printed"; exit 1; }
}

for prefix_and_site in "/usr/local lib/python$version/dist-packages" "/usr lib/python3/dist-packages"; do
  read -r prefix site <<<"$prefix_and_site"
  install_into "$prefix" "$site"
  out=$(cd "$scratch" && "$python" -I "$here/import_from_root.py" "$scratch/root")
  check_output "$out" "$scratch/root$prefix/$site"
  rm -rf "$scratch/root"
done

# Another prefix: the python's local layout under it, found through PYTHONPATH.
site=lib/python$version/dist-packages
install_into /opt/tessaline "$site"
out=$(cd "$scratch" && PYTHONPATH="$scratch/root/opt/tessaline/$site" "$python" -c \
  "import tessaline; print(tessaline.__file__); print(tessaline.State.preset('Rocket').x)")
check_output "$out" "$scratch/root/opt/tessaline/$site"
