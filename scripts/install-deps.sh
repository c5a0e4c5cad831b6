#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tessaline need,
# and only those that are missing. Uses sudo when not run as root.
# --list prints what is missing, one package a line, and installs nothing.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libmpfr-dev
  fonts-liberation2 locales
  xvfb xdotool x11-apps x11-utils openbox imagemagick
  desktop-file-utils appstream libxml2-utils shared-mime-info man-db groff-base
  dpkg-dev file librsvg2-bin
  clang libclang-rt-14-dev
  slurm-wlm munge parallel python3
  pybind11-dev python3-dev python3-numpy python3-pytest python3-matplotlib
  qemu-user
)

# The arm64 cross build that scripts/cross-test.sh tests under qemu-aarch64: the cross compiler
# and, through Debian's multiarch, the arm64 libraries that the core, its tests and the runner
# link, and those their programs load under qemu.
cross_architecture=arm64
cross_packages=(
  g++-aarch64-linux-gnu
  libc6:arm64 libstdc++6:arm64
  libgtest-dev:arm64 libgmock-dev:arm64 libmpfr-dev:arm64 qt6-base-dev:arm64
)
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  packages+=("${cross_packages[@]}")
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
  [[ " ${missing[*]} " == *":$cross_architecture "* ]] &&
    ! dpkg --print-foreign-architectures | grep -qxF "$cross_architecture"
}

mapfile -t missing < <(missing_packages "${packages[@]}")

if [ "${1:-}" = --list ]; then
  if architecture_missing; then echo "(dpkg --add-architecture $cross_architecture)"; fi
  if [ ${#missing[@]} -gt 0 ]; then printf '%s\n' "${missing[@]}"; fi
  exit 0
fi

if [ ${#missing[@]} -eq 0 ]; then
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
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# Without recommends: those of the arm64 Qt would bring GTK's arm64 libraries, whose install
# scripts run arm64 programs that this machine cannot execute.
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
