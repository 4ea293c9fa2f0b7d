#!/usr/bin/env bash
# Installs the Debian 12 packages a build needs, then configures and builds
# into build/. Safe to run again: present packages are kept.
#   scripts/setup.sh          everything: the plugin, the host, the OBS filter,
#                             the tests and benchmarks, and what the Windows
#                             tests need (scripts/test.sh)
#   scripts/setup.sh sample   only the plugin and the host (scripts/sample.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
case "$what" in
  all | sample) ;;
  *) echo "usage: scripts/setup.sh [all|sample]" >&2; exit 2 ;;
esac

# The plugin and the host: compiler, Mesa's headless EGL with llvmpipe, and
# the picture libraries.
packages=(
  build-essential cmake pkg-config
  libegl1-mesa-dev libgl1-mesa-dri libgl-dev
  libpng-dev libjpeg-dev nlohmann-json3-dev
)
if [ "$what" = all ]; then
  packages+=(
    # Videos through the host (ffmpeg), and the tests and benchmarks.
    libavcodec-dev libavformat-dev libavutil-dev libswscale-dev ffmpeg
    libgtest-dev libbenchmark-dev
    # The Windows build (Velvora.dll, cross-built) and its tests under Wine on a virtual display.
    g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 xvfb xauth
    # The OBS Studio filter (velvora-obs.so) and its test, which runs libobs
    # with OBS's image source on a virtual display (xvfb above).
    libobs-dev obs-studio libx11-dev
  )
  # npm fetches the published network models for the tests that compare with
  # the original graphs; a machine that already has it keeps its own.
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "velvora setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$what" = sample ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELVORA_TESTS=OFF -DVELVORA_BENCH=OFF >/dev/null
  cmake --build build -j"$(nproc)" --target Velvora velvora
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELVORA_TESTS=ON -DVELVORA_BENCH=ON >/dev/null
  cmake --build build -j"$(nproc)"
fi
