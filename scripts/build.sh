#!/bin/bash
# Configures and builds everything (programs and tests) into build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORAN_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" "$@"
fi
cmake --build "$build" --parallel "$(nproc)"
