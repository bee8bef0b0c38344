#!/bin/bash
# The closing-flight benchmark, run by hand (it asserts nothing): the real dock with a notepad
# closed in front of it, in a prefix and display of its own, beside the bare flight (its floor).
# Prints each run and the median: the time from the close to the first moving frame, frames per
# second and the flight's length from its window's appearance, with the machine's load.
#   bash tests/dock/flight/flight_bench.sh [runs]      (after scripts/build.sh; 3 runs)
set -uo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${VELMORAN_BUILD_DIR:-$root/build}"
bench="$build/testbin/flight_bench.exe"
[ -f "$bench" ] || { echo "flight_bench: build first (scripts/build.sh)" >&2; exit 1; }
export WINEPREFIX="$build/wine/flight-bench" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
export VELMORAN_BIN_DIR="$build/bin"
bash "$root/scripts/wine-prefix.sh" "$WINEPREFIX" || exit 1
fifo="$(mktemp)"
Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp >"$fifo" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$fifo" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$fifo")"
rm -f "$fifo"
trap 'wineserver -k 2>/dev/null; kill "$xvfb_pid" 2>/dev/null' EXIT
echo "load before: $(uptime)"
wine "$bench" "${1:-3}"
rc=$?
echo "load after: $(uptime)"
exit $rc
