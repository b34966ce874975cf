#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the program need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang lld libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri glslang-tools
  libopenal-dev libopenal1 libasound2-dev
  libpng-dev libturbojpeg0-dev libjpeg62-turbo-dev zlib1g-dev
  libvorbis-dev libogg-dev
  libfreetype-dev fonts-dejavu-core librsvg2-dev libcairo2-dev
  libpcre2-dev libpugixml-dev libsimdjson-dev nlohmann-json3-dev liblz4-dev lz4
  lua5.4 desktop-file-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}"
fi
