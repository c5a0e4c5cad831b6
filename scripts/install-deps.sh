#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tessaline need,
# and only those that are missing. Uses sudo when not run as root.
# --cross adds what the arm64 cross build needs (make test and scripts/cross-test.sh ask for it);
# --window asks only for what building and running the window needs (make run);
# --list prints what is missing, one package a line, and installs nothing.
set -euo pipefail

cross=false
list=false
window=false
for argument in "$@"; do
  case $argument in
    --cross) cross=true ;;
    --list) list=true ;;
    --window) window=true ;;
    *) echo "install-deps.sh: unknown option $argument (give --cross, --window, --list or nothing)" >&2; exit 2 ;;
  esac
done

packages=(
  cmake g++ make ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libmpfr-dev
  libpng-dev libfreetype-dev
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev ffmpeg
  fonts-liberation2 locales
  xvfb xdotool x11-apps x11-utils openbox imagemagick
  desktop-file-utils appstream libxml2-utils shared-mime-info man-db groff-base
  dpkg-dev file librsvg2-bin
  clang libclang-rt-14-dev
  slurm-wlm munge parallel python3
  pybind11-dev python3-dev python3-numpy python3-pytest python3-matplotlib mypy python3-setuptools python3-venv python3-build python3-pip
  python3-markdown jupyter-nbconvert python3-ipykernel
  qemu-user
  emscripten nodejs chromium
)

# The window alone, as make run builds it: no tests, no runner, no sweep, no module.
window_packages=(
  cmake g++ make ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libpng-dev libfreetype-dev fonts-liberation2
  python3 python3-markdown
)
if $window; then
  packages=("${window_packages[@]}")
fi

# The arm64 cross build that scripts/cross-test.sh tests under qemu-aarch64: the cross compiler
# and, through Debian's multiarch, the arm64 libraries that the core, its tests and the runner
# link, and those their programs load under qemu.
cross_architecture=arm64
cross_packages=(
  g++-aarch64-linux-gnu
  libc6:arm64 libstdc++6:arm64
  libgtest-dev:arm64 libgmock-dev:arm64 libmpfr-dev:arm64 qt6-base-dev:arm64
  libpng-dev:arm64 libfreetype-dev:arm64
)
if ! $cross || [ "$(dpkg --print-architecture)" != amd64 ]; then
  cross_packages=()
fi

# Prints the names given that are not installed. A name without an architecture means the
# machine's own (or an architecture-independent package), never a foreign one of that name.
missing_packages() {
  local native installed name
  native=$(dpkg --print-architecture)
  installed=$(dpkg-query -W -f='${binary:Package} ${db:Status-Abbrev}\n' 2>/dev/null |
    awk '$2 == "ii" { print $1 }')
  for name in "$@"; do
    if [[ $name == *:* ]]; then
      grep -qxF "$name" <<<"$installed" || echo "$name"
    else
      grep -qxF -e "$name" -e "$name:$native" <<<"$installed" || echo "$name"
    fi
  done
}

# Whether a package of a foreign architecture is asked for that dpkg does not know yet.
architecture_missing() {
  [ ${#cross_missing[@]} -gt 0 ] &&
    ! dpkg --print-foreign-architectures | grep -qxF "$cross_architecture"
}

mapfile -t missing < <(missing_packages "${packages[@]}")
# The web page's tests install their npm packages with npm, which Debian's nodejs leaves to a
# package of its own; another nodejs (nodesource's) brings its own npm, and conflicts with it.
if ! $window && ! command -v npm >/dev/null; then
  missing+=(npm)
fi
cross_missing=()
if [ ${#cross_packages[@]} -gt 0 ]; then
  mapfile -t cross_missing < <(missing_packages "${cross_packages[@]}")
fi

if $list; then
  if [ ${#missing[@]} -gt 0 ]; then printf '%s\n' "${missing[@]}"; fi
  if [ ${#cross_missing[@]} -gt 0 ]; then printf '%s\n' "${cross_missing[@]}"; fi
  exit 0
fi

if [ ${#missing[@]} -eq 0 ] && [ ${#cross_missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

if architecture_missing; then
  echo "Adding the package architecture $cross_architecture"
  $sudo dpkg --add-architecture "$cross_architecture"
fi
export DEBIAN_FRONTEND=noninteractive
# Another install that holds the package manager's lock is waited for, up to ten minutes,
# instead of failing at once.
apt_options=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${apt_options[@]}" update -q
if [ ${#missing[@]} -gt 0 ]; then
  if $window; then
    echo "Installing what the window needs: ${missing[*]}"
  else
    echo "Installing: ${missing[*]}"
  fi
  $sudo apt-get "${apt_options[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi
# On their own, so that a mirror without arm64 cannot stop the machine's own packages. Without
# recommends, as above: they would add GTK and more that the cross build does not link.
if [ ${#cross_missing[@]} -gt 0 ]; then
  echo "Installing for the arm64 cross build: ${cross_missing[*]}"
  if ! $sudo apt-get "${apt_options[@]}" install -y -q --no-install-recommends "${cross_missing[@]}"; then
    echo "install-deps.sh: the arm64 packages could not be installed; the cross build needs" \
      "them (does the package source offer arm64?)" >&2
    exit 1
  fi
fi
