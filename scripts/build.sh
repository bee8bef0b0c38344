#!/bin/bash
# Configures and builds everything (programs and tests) into build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORAN_BUILD_DIR:-$root/build}"
# Configured every time: new folders and files are picked up by the globs.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" "$@" >/dev/null || exit 1
cmake --build "$build" --parallel "$(nproc)"
