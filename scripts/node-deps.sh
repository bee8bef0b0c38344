#!/bin/bash
# Installs the pinned Node build and test tools into tools/node/node_modules (never committed).
# Package scripts are never run: the page build and the brotli decoder sources need none.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="$here/tools/node"
stamp="$dir/node_modules/.velmoran-lock"
if [ -f "$stamp" ] && cmp -s "$dir/package-lock.json" "$stamp"; then
  exit 0
fi
echo "node-deps: installing the pinned tools into tools/node"
( cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error )
cp "$dir/package-lock.json" "$stamp"
