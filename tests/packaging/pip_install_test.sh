#!/usr/bin/env bash
# The Python package as pip and python3 -m build make it from the source tree, with Debian's
# setuptools and nothing downloaded, and what the package says when numpy is missing.
#
#   pip_install_test.sh install SOURCE_DIR PYTHON MODULE_PATH
#     copies the source tree into a scratch folder, pip-installs it into a virtual environment
#     made with --system-site-packages from PYTHON and checks that the venv's python imports
#     it from there and runs a preset to the same bytes as the build tree's module (on
#     MODULE_PATH); then builds a wheel from the same copy, reusing that copy's build, checks
#     what the wheel holds and installs it into a second venv.
#   pip_install_test.sh without-numpy PYTHON MODULE_PATH VERSION
#     imports the package from MODULE_PATH with numpy hidden and checks the error's words.
set -euo pipefail
mode=$1
shift

# The state after a run of a preset, as bytes, so two copies of the module can be compared.
run_preset='
import sys, tessaline
state = tessaline.State.preset("Rocket")
state.step(3000)
print(tessaline.__file__)
print(b"".join(getattr(state, row).tobytes() for row in ("a", "b", "c", "d", "x", "y", "speed_x", "speed_y")).hex())'

if [ "$mode" = without-numpy ]; then
  python=$1 module_path=$2 version=$3
  # numpy is hidden as an import that fails, as in a venv without the system's packages.
  out=$(cd / && PYTHONPATH=$module_path "$python" -c '
import sys
sys.modules["numpy"] = None
try:
    import tessaline
except ImportError as error:
    print(error)
else:
    print("imported without numpy")') || true
  expected="tessaline needs numpy (python3-numpy), which this python ($("$python" -c 'import sys; print(sys.executable)')) cannot import; the module was built for Python $version"
  [ "$out" = "$expected" ] || { printf 'expected: %s\n     got: %s\n' "$expected" "$out"; exit 1; }
  exit 0
fi

[ "$mode" = install ] || { echo "pip_install_test.sh: give install or without-numpy" >&2; exit 2; }
source_dir=$1 python=$2 module_path=$3
for module in venv ensurepip pip build setuptools wheel; do
  "$python" -c "import $module" 2>/dev/null \
    || { echo "skipped: $python has no $module (scripts/install-deps.sh installs it)"; exit 77; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Nothing may come from an index: every requirement is a Debian package.
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1

# The tree as a clone has it: no build folders, nothing that pip or build left before.
tree=$scratch/tessaline
mkdir "$tree"
tar -C "$source_dir" --exclude='./build*' --exclude=./.git --exclude=./dist \
  --exclude='./*.egg-info' --exclude=./.pytest_cache -cf - . | tar -C "$tree" -xf -

quietly() {
  "$@" >"$scratch/log" 2>&1 || { cat "$scratch/log"; echo "failed: $*"; exit 1; }
}

expected=$(cd "$scratch" && PYTHONPATH=$module_path "$python" -c "$run_preset" | tail -n 1)

# Checks that the python of the venv $1 imports the package from its own site-packages, and
# runs the preset to the build tree's bytes.
check_venv() {
  local out site
  out=$(cd "$scratch" && "$1/bin/python" -I -c "$run_preset")
  site=$("$1/bin/python" -I -c 'import sysconfig; print(sysconfig.get_path("purelib"))')
  [ "$(head -n 1 <<<"$out")" = "$site/tessaline/__init__.py" ] \
    || { echo "$out"; echo "not imported from $site"; exit 1; }
  [ "$(tail -n 1 <<<"$out")" = "$expected" ] \
    || { echo "the venv's module runs Rocket to other bytes than the build tree's"; exit 1; }
}

"$python" -m venv --system-site-packages "$scratch/env"
start=$SECONDS
(cd "$tree" && quietly "$scratch/env/bin/pip" install --no-build-isolation .)
echo "pip install: $((SECONDS - start)) s"
check_venv "$scratch/env"

# The wheel, from the same copy: CMake's build from pip's step is reused.
start=$SECONDS
(cd "$tree" && quietly "$python" -m build --no-isolation --wheel)
echo "python3 -m build --wheel: $((SECONDS - start)) s"
wheels=("$tree"/dist/tessaline-*.whl)
[ ${#wheels[@]} -eq 1 ] && [ -f "${wheels[0]}" ] || { ls -l "$tree/dist"; echo "not one wheel"; exit 1; }
listed=$("$python" -c '
import re, sys, zipfile
for name in sorted(zipfile.ZipFile(sys.argv[1]).namelist()):
    if not name.startswith("tessaline-"):
        print(re.sub(r"\.cpython-[0-9]+-[a-z0-9_]+-linux-gnu\.so$", ".ABI.so", name))' "${wheels[0]}")
[ "$listed" = "$(printf '%s\n' tessaline/__init__.py tessaline/_errors.py \
    tessaline/_tessaline.ABI.so tessaline/_tessaline.pyi tessaline/py.typed)" ] \
  || { echo "$listed"; echo "the wheel does not hold the package folder alone, whole"; exit 1; }
# The module is stripped, as in the Debian package: no debug information.
mkdir "$scratch/unpacked"
"$python" -m zipfile -e "${wheels[0]}" "$scratch/unpacked"
extension=("$scratch"/unpacked/tessaline/_tessaline.*.so)
if readelf -S "${extension[0]}" | grep -qF .debug_; then
  echo "the wheel's module keeps its debug information"; exit 1
fi

"$python" -m venv --system-site-packages "$scratch/env2"
quietly "$scratch/env2/bin/pip" install "${wheels[0]}"
check_venv "$scratch/env2"
