#!/bin/bash
# The test command: installs what is missing, builds, and runs every test under Wine/Xvfb, then
# the fuzz stage (tests/fuzz/run.sh: every fuzz target over its corpus, then for
# VELMORAN_FUZZ_SECONDS each, default 20). Each parallel slot gets a copy of the template
# prefix, its own Xvfb and a warm wineserver. Fails when either stage fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORAN_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh" || exit 1
bash "$root/scripts/build.sh" || exit 1

wine_root="$build/wine"
bash "$root/scripts/wine-prefix.sh" "$wine_root/template" || exit 1

jobs="${VELMORAN_TEST_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}"
[ "$jobs" -lt 2 ] && jobs=2

pids=()
cleanup() {
  for ((i = 0; i < jobs; i++)); do
    WINEPREFIX="$wine_root/slot-$i" wineserver -k 2>/dev/null || true
  done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -f "$wine_root"/slot-*.display "$wine_root"/slot-*.lock "$wine_root"/slot-*.xvfb "$wine_root"/slot-*.anchor
  # Each slot is a 700 MB copy of the template, made afresh by every run: free the disk.
  for ((i = 0; i < jobs; i++)); do rm -rf "$wine_root/slot-$i"; done
}
trap cleanup EXIT

rm -f "$wine_root"/slot-*.display "$wine_root"/leftovers.log
for ((i = 0; i < jobs; i++)); do
  slot="$wine_root/slot-$i"
  rm -rf "$slot"
  cp -a "$wine_root/template" "$slot"
  Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp >"$slot.xvfb" 2>/dev/null &
  pids+=($!)
done
for ((i = 0; i < jobs; i++)); do
  slot="$wine_root/slot-$i"
  for _ in $(seq 100); do [ -s "$slot.xvfb" ] && break; sleep 0.1; done
  display=":$(head -n1 "$slot.xvfb")"
  # A persistent server per slot keeps every test from paying for its start-up.
  ( export WINEPREFIX="$slot" WINEDEBUG=-all DISPLAY="$display"
    wineserver -p
    wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
    # Wine closes a desktop a second after its last program leaves and makes a new one for the
    # next, so a test starting after a pause met a desktop closing or starting (and could end
    # before its first line): one program stays in each slot's desktop until the run ends
    # (wineserver -k ends it; the slot cleanup never sees it, it names no slot).
    env -u VELMORAN_HELD_SLOT wine "$build/testbin/slot_anchor.exe" </dev/null >"$slot.anchor" 2>/dev/null &
  ) </dev/null >/dev/null 2>&1
done
# A slot takes tests only once its anchor has joined the desktop: a test that started before
# met the desktop closing a second after the warm-up and could end before its first line.
for ((i = 0; i < jobs; i++)); do
  slot="$wine_root/slot-$i"
  for _ in $(seq 600); do grep -q joined "$slot.anchor" 2>/dev/null && break; sleep 0.1; done
  grep -q joined "$slot.anchor" 2>/dev/null || echo "test: slot $i's desktop anchor did not start within 60 s"
  echo "$(head -n1 "$slot.xvfb" | sed 's/^/:/')" >"$slot.display"
done

# Islands the tests start send their web requests (weather, lookups) to a closed loopback port
# unless a test points them at its own bench: nothing reaches the network.
export VELMORAN_TEST_WEB="${VELMORAN_TEST_WEB:-http://127.0.0.1:9}"
# A test that fails on a loaded machine gets two more tries; a real fault fails all three
# (VELMORAN_TEST_REPEAT, e.g. until-fail:20, runs a test again and again to catch a rare fault).
repeat="${VELMORAN_TEST_REPEAT:-until-pass:3}"
log="$build/ctest-output.log"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 --repeat "$repeat" "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
# Every try prints a result line "Test #N: name ... Passed|***Failed"; a name seen more than once
# needed another try. A retry that passed hides a race: this list is what to look into.
if [[ "$repeat" == until-pass:* ]]; then
  retried=$(awk '/Test +#[0-9]+: / {
                   name = $0; sub(/.*Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
                   tries[name]++; last[name] = ($0 ~ / Passed /) ? "passed" : "failed"
                 }
                 END { for (t in tries) if (tries[t] > 1) printf "  %s: %d tries, %s\n", t, tries[t], last[t] }' "$log" | sort)
  if [ -n "$retried" ]; then
    echo "Tests that needed more than one try in this run:"
    echo "$retried"
  else
    echo "No test needed a second try."
  fi
fi
if [ -s "$wine_root/leftovers.log" ]; then
  echo "Programs the tests left running (ended after their test):"
  sort "$wine_root/leftovers.log" | uniq -c
fi

# The fuzz targets run natively and need none of the slots.
cleanup
trap - EXIT
VELMORAN_FUZZ_BUILD_DIR="$build/fuzz" bash "$root/tests/fuzz/run.sh" "${VELMORAN_FUZZ_SECONDS:-20}"
fuzz_rc=$?
[ $rc -eq 0 ] && rc=$fuzz_rc
exit $rc
