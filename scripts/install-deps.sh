#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tessaline need,
# and only those that are missing. Uses sudo when not run as root.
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

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
