#!/usr/bin/env bash
# Installs what Auscult needs on Debian 12 (only when something is missing),
# then configures and builds the given preset (default: "default").
set -euo pipefail

preset="${1:-default}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  libsndfile1-dev libfmt-dev nlohmann-json3-dev
  libpugixml-dev libtag1-dev zlib1g-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  sox ffmpeg sndfile-programs mediainfo time parallel valgrind
  clang libclang-rt-14-dev
  desktop-file-utils appstream xvfb xauth
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "Run as root, or install sudo, to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
fi

cd "$root"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
