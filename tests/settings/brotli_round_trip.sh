#!/bin/bash
# libbrotli encodes, the program's decoder (under Wine) decodes; the program's built-in streams
# go back and libbrotli decodes them to the page build's files.
set -euo pipefail
oracle="$1" wine_run="$2" check="$3" page="$4"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$oracle" encode "$dir"
"$wine_run" "$check" "Z:$dir"
"$oracle" decode "$dir" "$page"
echo "1 passed, 0 failed"
