#!/bin/bash
# The run command: installs what is missing, builds, and runs the dock (which starts the
# island) under Wine in a virtual desktop with a taskbar. Without a display, a private Xvfb
# is started and four screenshots are written: build/velmoran-screen.png at rest,
# build/velmoran-screen-island.png with the pointer in the island's wake area (the island
# shown, taken once its pill stopped moving), build/velmoran-screen-dock.png with the pointer
# on the dock (icons magnified) and build/velmoran-screen-settings.png, the settings page
# (served by velmoran-settings.exe's loopback host, as Wine has no WebView2) in headless
# Chromium at 1280 x 800. Ctrl+C stops it.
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
sleep "${VELMORAN_RUN_SHOT_AFTER:-5}"
shot() {
  import -display "$DISPLAY" -window root "$build/$1" 2>/dev/null && echo "run: screenshot in $build/$1"
}
# Waits, at most $2 half-seconds, until the part $1 of the screen (WxH+X+Y) shows something (more
# than a few colours: not the bare desktop) and then comes out the same three times in a row, so
# a picture is never taken while the dock starts or the island's pill still moves.
settle() {
  local region="$1" tries="$2" last="" same=0 now colours part="$build/run-part.png"
  for _ in $(seq "$tries"); do
    sleep 0.5
    import -display "$DISPLAY" -window root -crop "$region" +repage "$part" 2>/dev/null || continue
    colours="$(convert "$part" -format %k info: 2>/dev/null)"
    if [ "${colours:-0}" -le 20 ]; then last="" same=0; continue; fi
    now="$(md5sum <"$part")"
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last="$now"
    if [ "$same" -ge 2 ]; then rm -f "$part"; return 0; fi
  done
  rm -f "$part"
  echo "run: $region did not settle"
  return 1
}
if command -v import >/dev/null; then
  # The dock shows at the bottom centre once it has started (slow on a busy machine).
  settle 1000x120+460+960 240
  shot velmoran-screen.png
  # The pointer is moved only on the private display, never on the user's own.
  if [ -n "$xvfb_pid" ] && command -v xdotool >/dev/null; then
    # The island hides itself when idle: the pointer in its wake area at the top centre wakes
    # it, and over the pill keeps it shown.
    # The island may still be starting: the pointer moves there again until the pill shows.
    for _ in $(seq 60); do
      xdotool mousemove --sync 960 20 2>/dev/null
      sleep 0.3
      xdotool mousemove --sync 964 24 2>/dev/null
      sleep 1
      import -display "$DISPLAY" -window root -crop 1000x300+460+0 +repage "$build/run-part.png" 2>/dev/null
      [ "$(convert "$build/run-part.png" -format %k info: 2>/dev/null || echo 0)" -gt 20 ] && break
    done
    # The pill grows and its texts morph for a while: taken once it has stopped moving.
    settle 1000x300+460+0 60
    shot velmoran-screen-island.png
    # On the dock the icons under the pointer grow.
    xdotool mousemove --sync 960 1050 2>/dev/null
    sleep 1
    settle 1000x300+460+780 60
    shot velmoran-screen-dock.png
    xdotool mousemove --sync 1900 500 2>/dev/null
  fi
fi
if command -v node >/dev/null && [ -x /usr/bin/chromium ]; then
  node "$root/scripts/settings-shot.mjs" "$root/tools/node" "$build/bin/velmoran-settings.exe" \
    "$build/settings-address.txt" "$build/velmoran-screen-settings.png" ||
    echo "run: no settings screenshot"
fi
if pgrep -f velmoran-island.exe >/dev/null; then echo "run: the island is running"; else echo "run: the island is not running"; fi
echo "run: the dock is running; Ctrl+C stops it"
wait "$dock_pid"
stop
