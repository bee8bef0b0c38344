#!/bin/bash
# The run command: installs what is missing, builds, and runs the dock (which starts the
# island) under Wine in a virtual desktop with a taskbar. Without a display, a private Xvfb
# is started and three screenshots are written: build/velmoran-screen.png at rest,
# build/velmoran-screen-island.png with the pointer in the island's wake area (the island
# shown) and build/velmoran-screen-dock.png with the pointer on the dock (icons magnified).
# Ctrl+C stops it.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORAN_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh" || exit 1
bash "$root/scripts/build.sh" || exit 1
bash "$root/scripts/wine-prefix.sh" "$build/wine/run" || exit 1

export WINEPREFIX="$build/wine/run" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  fifo="$(mktemp)"
  Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp >"$fifo" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$fifo" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$fifo")"
  rm -f "$fifo"
  echo "run: private display $DISPLAY"
fi

stop() {
  echo "run: stopping the dock"
  wine "$build/bin/velmoran.exe" --quit >/dev/null 2>&1 || true
  sleep 2
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  exit 0
}
trap stop INT TERM

cd "$build/bin"
wine explorer /desktop=shell,1920x1080 "$build/bin/velmoran.exe" &
dock_pid=$!
sleep "${VELMORAN_RUN_SHOT_AFTER:-15}"
shot() {
  import -display "$DISPLAY" -window root "$build/$1" 2>/dev/null && echo "run: screenshot in $build/$1"
}
if command -v import >/dev/null; then
  shot velmoran-screen.png
  # The pointer is moved only on the private display, never on the user's own.
  if [ -n "$xvfb_pid" ] && command -v xdotool >/dev/null; then
    # The island hides itself when idle: the pointer in its wake area at the top centre wakes
    # it, and over the pill keeps it shown.
    xdotool mousemove --sync 960 20 2>/dev/null
    sleep 0.3
    xdotool mousemove --sync 964 24 2>/dev/null
    sleep 1.5
    shot velmoran-screen-island.png
    # On the dock the icons under the pointer grow.
    xdotool mousemove --sync 960 1050 2>/dev/null
    sleep 3
    shot velmoran-screen-dock.png
    xdotool mousemove --sync 1900 500 2>/dev/null
  fi
fi
if pgrep -f velmoran-island.exe >/dev/null; then echo "run: the island is running"; else echo "run: the island is not running"; fi
echo "run: the dock is running; Ctrl+C stops it"
wait "$dock_pid"
stop
