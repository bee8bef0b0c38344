#!/bin/bash
# Installs what the build and the tests need on Debian 12, when it is missing. Idempotent.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  cmake ninja-build wine wine64 xvfb xauth x11-apps imagemagick xdotool
  googletest libz-mingw-w64-dev libbrotli-dev libwine-dev gcc g++ fonts-dejavu-core fonts-liberation
  nodejs chromium
  clang-14 libclang-rt-14-dev llvm-14 zlib1g-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm comes with some Node.js builds; take Debian's only when there is none.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -x "$here/node-deps.sh" ]; then
  "$here/node-deps.sh"
fi
