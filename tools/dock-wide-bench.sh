#!/bin/bash
# The dock-wide benchmark, run by hand: the dock's idle wake-ups and CPU, the private memory of
# dock + guard + island, and the time from start to the dock's first frame, each beside a plain
# window idling in GetMessage in the same prefix, in each of several runs. Every run is printed
# and the worst one is judged; a run that finds no dock to measure, or whose floor (the plain
# window, a present loop) measured nothing, says why and that program is started again (three
# tries, then the run counts as failed and has no figures). It exits 1 when the worst magnifying
# run misses its goal or any run failed.
# Figures come from the Linux processes that run the programs (/proc: CPU time from schedstat,
# voluntary context switches, Private_* of smaps_rollup), which agree with the system's own
# accounting where GetProcessTimes under Wine does not.
# Then, in each run, magnifying: the pointer (xdotool) sweeps the bar from end to end and back
# every 2 s at 60 moves a second while the CPU of the dock's processes and of the prefix's
# wineserver is read, with the bar's frames on screen per second; then its floor, the bare present
# loop present_floor.exe at the dock's own visual-window size and present rate, alone in the same
# prefix while the pointer sweeps over it the same way, showing what a magnifying dock shows (a bar
# and a row of rounded icons a sweeping bump grows, the rest transparent, only changed icons
# presented); and the ratio of the two (dock + wineserver over floor + wineserver). Beside it the
# same loop with a fixed outline (a band moving along an opaque picture) and with a band whose
# transparent outline jumps every frame, and the icons floor with a name bubble above the bump's
# peak moving with it ("icons bubble"), with the dock's ratio against it too. The goal is judged
# against the icons floor that also does the work the dock may not leave out while the pointer
# moves ("icons input hook"): an input window under the picture that takes each move (the dock's
# input window) and a thread holding a low-level mouse hook that only passes each event on (the
# island holds one while it has hidden itself, and every move waits for it); the ratio against
# the icons floor alone is printed beside it. Last in each run, a
# pass of its own with Wine's traces on (tracing costs CPU, so no CPU figure comes from it): per
# frame, the X exposes the dock's windows meet while swept (each one makes Wine rescan and reshape
# the whole surface of the window on its thread), the restacks Wine asks X for and the
# SetWindowPos calls of the visual window and of the name bubble's window, and the bubble's
# pictures shown; and the exposes and restacks per present of the icons floor and the bubble
# floor.
#   tools/dock-wide-bench.sh            (after scripts/build.sh)
# Environment: VELMORAN_BENCH_RUNS (3), VELMORAN_BENCH_IDLE (seconds measured, 20),
# VELMORAN_BENCH_SETTLE (seconds left for start-up work first, 8), VELMORAN_BENCH_D2D (the program
# that draws one Direct2D frame and idles; default build/testbin/island_reference_frame.exe),
# VELMORAN_BENCH_SWEEP (seconds of magnifying measured, and of its floor, 10),
# VELMORAN_BENCH_PARTS ("idle magnify" by default; "magnify" alone skips the plain window, the
# Direct2D pair and the dock's idle figures), VELMORAN_BENCH_BUBBLE_WINDOW (set: also the bubble
# floor with its bubble in a layered window of its own, moved each frame).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORAN_BUILD_DIR:-$root/build}"
runs="${VELMORAN_BENCH_RUNS:-3}"
idle="${VELMORAN_BENCH_IDLE:-20}"
settle="${VELMORAN_BENCH_SETTLE:-8}"
d2d="${VELMORAN_BENCH_D2D:-$build/testbin/island_reference_frame.exe}"
sweep="${VELMORAN_BENCH_SWEEP:-10}"
parts="${VELMORAN_BENCH_PARTS:-idle magnify}"
launch="$build/testbin/wide_bench_launch.exe"
floor="$build/testbin/present_floor.exe"
[ -f "$launch" ] && [ -f "$floor" ] || { echo "dock-wide-bench: build first (scripts/build.sh)" >&2; exit 1; }
do_idle=0 do_magnify=0
case " $parts " in *" idle "*) do_idle=1 ;; esac
case " $parts " in *" magnify "*) do_magnify=1 ;; esac
command -v xdotool >/dev/null || do_magnify=0

# A prefix of its own (the dock writes the registry) and a private display.
export WINEPREFIX="$build/wine/bench" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
export VELMORAN_BIN_DIR="$build/bin"
# The island's web requests go to a closed loopback port: nothing reaches the network.
export VELMORAN_TEST_WEB="http://127.0.0.1:9"
# The dock answers the launcher's question for its frames on screen.
export VELMORAN_TEST_FRAME_COUNT=1
bash "$root/scripts/wine-prefix.sh" "$WINEPREFIX" || exit 1
fifo="$(mktemp)"
Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp >"$fifo" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$fifo" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$fifo")"
rm -f "$fifo"
out="$(mktemp -d)"
finish() {
  wineserver -k 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  rm -rf "$out"
}
trap finish EXIT
wineserver -p
wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1

# Linux processes of this build whose command line holds $1 and, when given, $2 ("-x" before it:
# not $2). Wine gives each process its Windows command line; the build's own path tells ours apart
# (do not run this build's tests meanwhile); the prefix tells this run's apart.
scope="$(winepath -w "$build" 2>/dev/null)"
pids_of() {
  local f p cmd
  for f in $(grep -a -l -F -- "${scope:-$1}" /proc/[0-9]*/cmdline 2>/dev/null); do
    p="${f%/cmdline}"
    [ -O "$p" ] || continue
    # Only this prefix's processes: another build's dock may run its tests meanwhile.
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    cmd="$( { tr '\0' ' ' <"$f"; } 2>/dev/null )" || continue
    case "$cmd" in *wide_bench_launch*) continue ;; esac
    case "$cmd" in *"$scope"*"$1"*) ;; *) continue ;; esac
    if [ "${2:-}" = -x ]; then case "$cmd" in *"$3"*) continue ;; esac
    elif [ -n "${2:-}" ]; then case "$cmd" in *"$2"*) ;; *) continue ;; esac
    fi
    echo "${p#/proc/}"
  done
}
# Processes of this build's dock or island still running in this prefix (from an earlier run, or
# a dock a guard brought back): they would be counted as this run's dock, or keep its dock from
# starting at all. Waits up to 30 s for them to end, then ends them; says so either way (fills
# leftover, empty when there were none).
end_leftovers() {
  local left=($(pids_of 'bin\velmoran')) p what=""
  leftover=""
  [ ${#left[@]} -eq 0 ] && return
  for p in "${left[@]}"; do what+=" $p ($( { tr '\0' ' ' <"/proc/$p/cmdline"; } 2>/dev/null | sed 's/ *$//; s/.*\\//'))"; done
  for _ in $(seq 300); do
    left=($(pids_of 'bin\velmoran'))
    [ ${#left[@]} -eq 0 ] && break
    sleep 0.1
  done
  if [ ${#left[@]} -eq 0 ]; then leftover="still running before the dock started, ended within 30 s:$what"
  else
    kill "${left[@]}" 2>/dev/null
    leftover="still running before the dock started, ended by the benchmark after 30 s:$what"
  fi
  echo "dock-wide-bench: $leftover" >&2
}
# CPU nanoseconds and voluntary context switches of every thread of the given processes; private kB.
cpu_ns() { local p f a s=0; for p in "$@"; do for f in /proc/"$p"/task/*/schedstat; do { read -r a _ <"$f"; } 2>/dev/null && s=$((s + a)); done; done; echo "$s"; }
vcsw() { local p; for p in "$@"; do cat /proc/"$p"/task/*/status 2>/dev/null; done | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'; }
priv_kb() { local p; for p in "$@"; do cat /proc/"$p"/smaps_rollup 2>/dev/null; done | awk '/^Private_(Clean|Dirty|Hugetlb)/ {s += $2} END {print s + 0}'; }
# This prefix's wineserver.
wineserver_pid() {
  local f p
  for f in /proc/[0-9]*/comm; do
    p="${f%/comm}"
    case "$(cat "$f" 2>/dev/null)" in wineserver*) ;; *) continue ;; esac
    [ -O "$p" ] || continue
    # A process gone meanwhile is not this prefix's.
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "${p#/proc/}"
  done
}
# Per thread of the given processes: "tid cpu_ns switches name", one a line.
thread_table() {
  local p t a v
  for p in "$@"; do for t in /proc/"$p"/task/*; do
    read -r a _ <"$t/schedstat" 2>/dev/null || continue
    v=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status" 2>/dev/null)
    echo "${t##*/} $a ${v:-0} $(cat "$t/comm" 2>/dev/null)"
  done; done
}
# The dock's frames on screen so far: "frames ms" from the launcher, asked through a file.
frames_now() {
  local log="$1" n
  n=$(grep -c '^frames' <(tr -d '\r' <"$log"))
  touch "$out/stop.frames"
  for _ in $(seq 100); do
    [ "$(grep -c '^frames' <(tr -d '\r' <"$log"))" -gt "$n" ] && break
    sleep 0.05
  done
  tr -d '\r' <"$log" | awk '/^frames/ {f = $2; t = $3} END {print f + 0, t + 0}'
}
# The pointer from x0 to x1 and back at y, 60 moves a second (each way in 1 s), for $4 seconds:
# one xdotool command, so no process is started per move.
sweep_pointer() {
  local x0="$1" x1="$2" y="$3" secs="$4" args=() i k x
  for ((k = 0; k < secs; k += 2)); do
    for ((i = 0; i < 60; i++)); do x=$((x0 + (x1 - x0) * i / 59)); args+=(mousemove "$x" "$y" sleep 0.0166); done
    for ((i = 59; i >= 0; i--)); do x=$((x0 + (x1 - x0) * i / 59)); args+=(mousemove "$x" "$y" sleep 0.0166); done
  done
  xdotool "${args[@]}" >/dev/null 2>&1
}

# Why the launcher in log $1 gave no dock windows to sweep (empty when it gave them).
windows_missing() {
  local log="$1" why
  why="$(tr -d '\r' <"$log" | awk '/^missing/ {sub(/^missing /, ""); print; exit}')"
  if [ -n "$why" ]; then echo "$why"
  elif ! tr -d '\r' <"$log" | grep -q '^ready'; then
    echo "the launcher was not ready after 200 s ($(tr -d '\r' <"$log" | grep -c . ) lines from it)"
  elif ! tr -d '\r' <"$log" | grep -q '^visual' || ! tr -d '\r' <"$log" | grep -q '^bar'; then
    echo "the launcher printed no dock windows ($(tr -d '\r' <"$log" | grep -c . ) lines from it)"
  fi
}

# Magnifying, while the dock of measure() runs (its processes in mg_main, mg_guard, mg_island):
# fills m_cpu (dock processes, ms per s), m_main (the dock's own process), m_island (the island's),
# m_ws (wineserver), m_wake (per s, dock processes), m_main_wake, m_island_wake, m_rate (frames on
# screen per s), m_size ("left top width height" of the visual window; empty with m_why saying why
# when there was nothing to sweep), m_sweep (the pointer's "x0 x1 y") and m_threads.
measure_magnify() {
  local log="$1"
  local all=("${mg_main[@]}" "${mg_guard[@]}" "${mg_island[@]}") ws vis bar
  m_sweep="" m_why=""
  ws=($(wineserver_pid))
  vis=($(tr -d '\r' <"$log" | awk '/^visual/ {print $2, $3, $4, $5}'))
  bar=($(tr -d '\r' <"$log" | awk '/^bar/ {print $2, $3, $4, $5}'))
  if [ ${#vis[@]} -ne 4 ] || [ ${#bar[@]} -ne 4 ] || [ ${#ws[@]} -eq 0 ]; then
    m_why="$(windows_missing "$log")"
    [ ${#ws[@]} -eq 0 ] && m_why="${m_why:+$m_why; }no wineserver of this prefix found"
    echo "dock-wide-bench: magnify: nothing to sweep: $m_why" >&2
    m_cpu=0 m_main=0 m_island=0 m_ws=0 m_wake=0 m_main_wake=0 m_island_wake=0 m_rate=0 m_size="" m_threads=""
    return
  fi
  m_size="${vis[*]}"
  # End to end of the bar at rest, through the middle of its icons.
  local x0=$((bar[0] + 12)) x1=$((bar[2] - 12)) y=$(((bar[1] + bar[3]) / 2))
  m_sweep="$x0 $x1 $y"
  sweep_pointer "$x0" "$x1" "$y" $((sweep + 4)) &
  local mover=$!
  sleep 2  # the icons grow and the first pass settles
  local main=("${mg_main[@]}") island=("${mg_island[@]}") c0 m0 i0 s0 v0 vm0 vi0 t0 f0 c1 m1 i1 s1 v1 vm1 vi1 t1 f1 th0 th1
  # The frames are counted on the launcher's clock, so its answer may take its time.
  read -r f0 fms0 <<<"$(frames_now "$log")"
  th0="$(thread_table "${main[@]}")"
  c0=$(cpu_ns "${all[@]}"); m0=$(cpu_ns "${main[@]}"); i0=$(cpu_ns "${island[@]}"); s0=$(cpu_ns "${ws[@]}")
  v0=$(vcsw "${all[@]}"); vm0=$(vcsw "${main[@]}"); vi0=$(vcsw "${island[@]}"); t0=$(date +%s%N)
  sleep "$sweep"
  c1=$(cpu_ns "${all[@]}"); m1=$(cpu_ns "${main[@]}"); i1=$(cpu_ns "${island[@]}"); s1=$(cpu_ns "${ws[@]}")
  v1=$(vcsw "${all[@]}"); vm1=$(vcsw "${main[@]}"); vi1=$(vcsw "${island[@]}"); t1=$(date +%s%N)
  th1="$(thread_table "${main[@]}")"
  read -r f1 fms1 <<<"$(frames_now "$log")"
  wait "$mover"
  local dt=$((t1 - t0))
  m_cpu=$(awk -v c=$((c1 - c0)) -v t=$dt 'BEGIN {printf "%.1f", c / t * 1000}')
  m_main=$(awk -v c=$((m1 - m0)) -v t=$dt 'BEGIN {printf "%.1f", c / t * 1000}')
  m_ws=$(awk -v c=$((s1 - s0)) -v t=$dt 'BEGIN {printf "%.1f", c / t * 1000}')
  m_island=$(awk -v c=$((i1 - i0)) -v t=$dt 'BEGIN {printf "%.1f", c / t * 1000}')
  m_wake=$(awk -v v=$((v1 - v0)) -v t=$dt 'BEGIN {printf "%.0f", v / t * 1e9}')
  m_main_wake=$(awk -v v=$((vm1 - vm0)) -v t=$dt 'BEGIN {printf "%.0f", v / t * 1e9}')
  m_island_wake=$(awk -v v=$((vi1 - vi0)) -v t=$dt 'BEGIN {printf "%.0f", v / t * 1e9}')
  m_rate=$(awk -v f=$((f1 - f0)) -v a="$fms0" -v b="$fms1" 'BEGIN {if (b > a) printf "%.1f", f / (b - a) * 1000; else print 0}')
  # The dock's busiest threads over the sweep: ms of CPU and switches per second.
  m_threads="$(join <(sort <<<"$th0") <(sort <<<"$th1") | awk -v t=$dt \
    '{printf "%s %.1f %.0f %s\n", $1, ($5 - $2) / t * 1000, ($6 - $3) / t * 1e9, $7}' | sort -k2 -g -r | head -n 4)"
}

# The bare present loop at the dock's size and rate, alone: fills f_cpu, f_ws, f_wake, f_rate.
# A sixth argument is its picture: "icons" (a magnifying bar; "icons bubble" with the name bubble,
# "icons bubble-window" with the bubble in a window of its own), "outline" (a band, the rest
# transparent, so its outline jumps), none (a band over an opaque picture). One try: f_why says why
# when it measured nothing.
measure_floor_once() {
  local l t w h rate="$5" mode="${6:-}" log="$out/floor.log"
  l="$1" t="$2" w="$3" h="$4"
  f_why=""
  rm -f "$out/floor_stop"
  wine "$(winepath -w "$floor")" "$l" "$t" "$w" "$h" "$rate" "$(winepath -w "$out/floor_stop")" $mode >"$log" 2>"$out/floor.err" &
  local runner=$! pid=() ws
  for _ in $(seq 100); do pid=($(pids_of 'present_floor.exe')); [ ${#pid[@]} -gt 0 ] && break; sleep 0.1; done
  ws=($(wineserver_pid))
  if [ ${#pid[@]} -eq 0 ] || [ ${#ws[@]} -eq 0 ]; then
    f_cpu=0 f_ws=0 f_wake=0 f_rate=0
    touch "$out/floor_stop"; wait "$runner"
    local code=$? said
    said="$(tr -d '\r' <"$out/floor.err" | grep -m1 .)"
    if [ ${#pid[@]} -eq 0 ]; then f_why="no process of it found within 10 s (exit code $code${said:+: $said})"
    else f_why="no wineserver of this prefix found"; fi
    return
  fi
  # The pointer sweeps over the floor as it swept over the dock: moving it over a window has a
  # cost of its own under Wine (each motion event is mapped, hit-tested and queued through the
  # server), paid by whatever window lies under it.
  local mover=""
  if [ -n "$m_sweep" ]; then sweep_pointer $m_sweep $((sweep + 4)) & mover=$!; fi
  sleep 2
  local c0 s0 v0 t0 c1 s1 v1 t1
  c0=$(cpu_ns "${pid[@]}"); s0=$(cpu_ns "${ws[@]}"); v0=$(vcsw "${pid[@]}"); t0=$(date +%s%N)
  sleep "$sweep"
  c1=$(cpu_ns "${pid[@]}"); s1=$(cpu_ns "${ws[@]}"); v1=$(vcsw "${pid[@]}"); t1=$(date +%s%N)
  [ -n "$mover" ] && wait "$mover"
  touch "$out/floor_stop"
  wait "$runner"
  local dt=$((t1 - t0))
  f_cpu=$(awk -v c=$((c1 - c0)) -v t=$dt 'BEGIN {printf "%.1f", c / t * 1000}')
  f_ws=$(awk -v c=$((s1 - s0)) -v t=$dt 'BEGIN {printf "%.1f", c / t * 1000}')
  f_wake=$(awk -v v=$((v1 - v0)) -v t=$dt 'BEGIN {printf "%.0f", v / t * 1e9}')
  f_rate=$(tr -d '\r' <"$log" | awk '/^presents/ {n = $2} /^seconds/ {s = $2} END {if (s > 0) printf "%.1f", n / s; else print 0}')
  if awk -v c=$((c1 - c0)) 'BEGIN {exit !(c <= 0)}'; then f_why="it used no CPU in the $sweep s measured"
  elif awk -v p="$f_rate" 'BEGIN {exit !(p <= 0)}'; then f_why="it reported no presents"; fi
}

# A floor measured as measure_floor_once does; one that measured nothing is started again, three
# tries as for a dock that was not found, and then fails the run (floor_why says which and why): a
# ratio against nothing measured would pass any dock.
measure_floor() {
  local k what="present_floor.exe ${6:-band}"
  for ((k = 1; k <= tries; k++)); do
    measure_floor_once "$@"
    [ -z "$f_why" ] && return
    restarts+=("run $r, floor $what, try $k: $f_why")
    if [ "$k" -lt "$tries" ]; then echo "dock-wide-bench: run $r: floor $what: $f_why; started again" >&2
    else echo "dock-wide-bench: run $r: floor $what: $f_why, $tries times; the run counts as failed" >&2; fi
  done
  f_cpu=n/a f_ws=n/a f_wake=n/a f_rate=n/a
  floor_why="${floor_why:+$floor_why; }floor $what measured nothing in $tries tries ($f_why)"
}

# The traced pass, a pass of its own since tracing costs CPU (no CPU figure comes from it): the
# dock swept as in measure_magnify, then the icons floor and the bubble floor at the dock's size
# and rate, swept the same way, each with Wine's traces on. They count what each window asks of
# X and meets from it, as Wine itself sees it: +event prints an "Expose for hwnd/window" line per
# X expose (each makes Wine rescan and reshape the whole surface of a layered window on its
# thread), +x11drv a "sync_window_position win <hwnd>/<X window> ... changes=<mask>" line per
# configure request it sends X (a restack when the mask holds CWStackMode, 0x40), +win an
# "NtUserSetWindowPos hwnd <hwnd>," line per SetWindowPos call and an "NtUserUpdateLayeredWindow
# window <hwnd>" line per picture shown.
trace_channels="-all,+event,+x11drv,+win"
# "exposes restacks setwindowpos pictures" in lines $2+1..$3 of trace $1, of window $4 (all when
# empty).
trace_counts() {
  tr -d '\r' <"$1" | awk -v a="$2" -v b="$3" -v h="${4:-}" '
    NR <= a || NR > b { next }
    index($0, " Expose for hwnd/window ") { if (h == "" || index($0, "window " h "/")) e++; next }
    index($0, ":sync_window_position win ") {
      if (h != "" && !index($0, "win " h "/")) next
      if (match($0, /changes=[0-9a-f]+/)) {
        m = substr($0, RSTART + 8, RLENGTH - 8)
        c = length(m) > 1 ? substr(m, length(m) - 1, 1) : "0"
        if (index("4567cdef", c)) r++
      }
      next
    }
    index($0, ":NtUserSetWindowPos hwnd ") { if (h == "" || index($0, "hwnd " h ",")) w++; next }
    index($0, ":NtUserUpdateLayeredWindow window ") { if (h == "" || index($0, "window " h " ")) u++; next }
    END { print e + 0, r + 0, w + 0, u + 0 }'
}
lines_of() { tr -d '\r' <"$1" 2>/dev/null | wc -l; }
per_frame() { awk -v n="$1" -v f="$2" 'BEGIN {if (f > 0) printf "%.2f", n / f; else print "n/a"}'; }

# The exposes and restacks per present of one floor picture ($@: its mode words), swept as the
# dock was in trace_pass (vis, x0, x1, y, secs and the rate from there): "exposes restacks".
floor_traced() {
  local flog="$out/xfloor.log" ferr="$out/xfloor.err" n0 n1 presents
  rm -f "$out/floor_stop"
  WINEDEBUG="$trace_channels" wine "$(winepath -w "$floor")" "${vis[@]}" "$rate" "$(winepath -w "$out/floor_stop")" "$@" >"$flog" 2>"$ferr" &
  local runner=$!
  sweep_pointer "$x0" "$x1" "$y" $((secs + 2)) &
  local mover=$!
  sleep 2
  n0=$(lines_of "$ferr")
  sleep "$secs"
  n1=$(lines_of "$ferr")
  wait "$mover"
  touch "$out/floor_stop"
  wait "$runner"
  # The floor presents on a fixed grid at the rate asked: its presents over the counted seconds.
  presents=$(tr -d '\r' <"$flog" | awk -v s="$secs" '/^presents/ {p = $2} /^seconds/ {t = $2} END {if (p > 0 && t > 0) printf "%.0f", p / t * s; else print 0}')
  read -r e r _ _ <<<"$(trace_counts "$ferr" "$n0" "$n1")"
  echo "$(per_frame "$e" "$presents") $(per_frame "$r" "$presents")"
}

# Fills, per frame of the dock: x_dock (X exposes, all its windows), x_visual and x_bub (those of
# the visual window and of the bubble's), x_vr and x_vw (the visual window's restacks and
# SetWindowPos calls), x_br, x_bw and x_bu (the bubble's restacks, SetWindowPos calls and pictures
# shown), x_frames (the frames counted); per present of a floor: x_floor and x_floor_r (the icons
# floor's exposes and restacks), x_bubble (the bubble floor's exposes). The dock's frame rate is
# $1 (the floors' rate).
trace_pass() {
  local log="$out/xdock.log" err="$out/xdock.err" n0 n1 f0 f1 fms0 fms1 vis bar x0 x1 y secs rate="$1" h
  x_dock=n/a x_visual=n/a x_bub=n/a x_vr=n/a x_vw=n/a x_br=n/a x_bw=n/a x_bu=n/a x_frames=0
  x_floor=n/a x_floor_r=n/a x_bubble=n/a
  command -v xdotool >/dev/null && xdotool mousemove 120 480 >/dev/null 2>&1
  : >"$log"
  rm -f "$out/stop"
  WINEDEBUG="$trace_channels" wine "$launch" dock "$(winepath -w "$out/stop")" >"$log" 2>"$err" &
  local launcher=$!
  for _ in $(seq 2000); do grep -q '^ready' "$log" && break; sleep 0.1; done
  sleep "$settle"
  vis=($(tr -d '\r' <"$log" | awk '/^visual/ {print $2, $3, $4, $5}'))
  bar=($(tr -d '\r' <"$log" | awk '/^bar/ {print $2, $3, $4, $5}'))
  if [ ${#vis[@]} -eq 4 ] && [ ${#bar[@]} -eq 4 ]; then
    x0=$((bar[0] + 12)) x1=$((bar[2] - 12)) y=$(((bar[1] + bar[3]) / 2)) secs=6
    sweep_pointer "$x0" "$x1" "$y" $((secs + 4)) &
    local mover=$!
    sleep 2
    read -r f0 fms0 <<<"$(frames_now "$log")"; n0=$(lines_of "$err")
    sleep "$secs"
    read -r f1 fms1 <<<"$(frames_now "$log")"; n1=$(lines_of "$err")
    wait "$mover"
    local f=$((f1 - f0)) e r w u
    x_frames=$f
    read -r e _ _ _ <<<"$(trace_counts "$err" "$n0" "$n1")"; x_dock=$(per_frame "$e" "$f")
    # The handles as the launcher saw them at the end of the count (the bubble's window comes
    # with the first name shown).
    read -r hv hb <<<"$(tr -d '\r' <"$log" | awk '/^windows/ {v = $2; b = $3} END {print v, b}')"
    if [ -n "${hv:-}" ] && [ "$hv" != 0x0 ]; then
      read -r e r w _ <<<"$(trace_counts "$err" "$n0" "$n1" "$hv")"
      x_visual=$(per_frame "$e" "$f") x_vr=$(per_frame "$r" "$f") x_vw=$(per_frame "$w" "$f")
    fi
    if [ -n "${hb:-}" ] && [ "$hb" != 0x0 ]; then
      read -r e r w u <<<"$(trace_counts "$err" "$n0" "$n1" "$hb")"
      x_bub=$(per_frame "$e" "$f") x_br=$(per_frame "$r" "$f") x_bw=$(per_frame "$w" "$f") x_bu=$(per_frame "$u" "$f")
    fi
  else
    echo "dock-wide-bench: traced pass: nothing to sweep: $(windows_missing "$log")" >&2
  fi
  touch "$out/stop"
  wait "$launcher"
  [ ${#vis[@]} -eq 4 ] && [ -n "${x0:-}" ] || return
  read -r x_floor x_floor_r <<<"$(floor_traced icons)"
  read -r x_bubble _ <<<"$(floor_traced icons bubble)"
}

# One run of one program: fills first, cpu (ms per s), wake (per s), mem (kB of each role).
measure() {
  local kind="$1" log="$out/${1##*\\}.log"
  : >"$log"
  # Nothing of an earlier run stands for this one's.
  m_size="" m_why="" m_sweep=""
  # Idle is the dock at rest: the pointer a run's sweep left on the bar goes away from the dock
  # and the island's wake area first.
  command -v xdotool >/dev/null && xdotool mousemove 120 480 >/dev/null 2>&1
  rm -f "$out/stop"
  wine "$launch" "$kind" "$(winepath -w "$out/stop")" >"$log" 2>"${log%.log}.err" &
  local launcher=$!
  # The launcher says "ready" once it found the dock's windows placed, or said why not: up to
  # a minute for the first frame and two more for the windows. One that ended without it (its
  # program would not start) is not waited for.
  for _ in $(seq 2000); do grep -q '^ready' "$log" && break; kill -0 "$launcher" 2>/dev/null || break; sleep 0.1; done
  first="$(tr -d '\r' <"$log" | awk '/^first_frame_ms/ {print $2}')"
  sleep "$settle"
  local main=() all=() guard=() island=()
  case "$kind" in
    dock) main=($(pids_of 'bin\velmoran.exe' -x '--guard')); guard=($(pids_of 'bin\velmoran.exe' '--guard'))
          island=($(pids_of 'velmoran-island.exe')); all=("${main[@]}" "${guard[@]}" "${island[@]}") ;;
    plain) main=($(pids_of 'plain_window.exe')); all=("${main[@]}") ;;
    *) local keep="$scope"; scope="$(winepath -w "$(dirname "$d2d")" 2>/dev/null)"; main=($(pids_of "${d2d##*/}")); scope="$keep"; all=("${main[@]}") ;;
  esac
  if [ ${#main[@]} -eq 0 ]; then
    m_why="no process of it found $settle s after the launcher's ready"
    grep -q '^ready' "$log" || m_why="the launcher ended without finding it ($(tr -d '\r' <"${log%.log}.err" | grep -m1 . || echo "it said nothing"))"
    echo "dock-wide-bench: $kind: $m_why" >&2
    cpu=0 wake=0 mem=0 mem_roles=""
    touch "$out/stop"
    wait "$launcher"
    return
  fi
  local c0 v0 t0 c1 v1 t1
  cpu=0 wake=0
  if [ "$do_idle" = 1 ]; then
    c0=$(cpu_ns "${main[@]}"); v0=$(vcsw "${main[@]}"); t0=$(date +%s%N)
    sleep "$idle"
    c1=$(cpu_ns "${main[@]}"); v1=$(vcsw "${main[@]}"); t1=$(date +%s%N)
    cpu=$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN {printf "%.3f", c / t * 1000}')
    wake=$(awk -v v=$((v1 - v0)) -v t=$((t1 - t0)) 'BEGIN {printf "%.2f", v / t * 1e9}')
  fi
  mem=$(priv_kb "${all[@]}")
  mem_roles=""
  [ "$kind" = dock ] && mem_roles="$(priv_kb "${main[@]}") $(priv_kb "${guard[@]}") $(priv_kb "${island[@]}")"
  mg_main=("${main[@]}") mg_guard=("${guard[@]}") mg_island=("${island[@]}")
  [ "$kind" = dock ] && [ "$do_magnify" = 1 ] && measure_magnify "$log"
  touch "$out/stop"
  wait "$launcher"
}

# The worst of the figures given: the largest (the smallest with "-" first), n/a when there is none.
worst() {
  local dir=max
  [ "${1:-}" = - ] && { dir=min; shift; }
  printf '%s\n' "$@" | grep -E '^-?[0-9.]+$' | sort -g | awk -v d="$dir" '{a[NR] = $1} END {if (NR == 0) print "n/a"; else print (d == "min" ? a[1] : a[NR])}'
}
fmt_ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }

# Every figure of every run, one array each (index: run - 1).
declare -a p_first p_cpu p_wake p_mem d_first d_cpu d_wake d_mem d_dock d_guard d_island r_mem loads
declare -a u_totals u_ratios o_totals b_totals w_totals m_cpus m_mains m_islands m_wss m_wakes m_main_wakes \
  m_island_wakes m_rates f_cpus f_wss f_wakes f_rates ratios g_totals g_wakes g_ratios threads_of traced_of
# Runs started again, with why; processes of an earlier run found still running.
restarts=()
leftovers=()
# Why a run failed, by index: no dock, a magnifying floor or the plain window that measured nothing.
declare -a dock_why magnify_why plain_why
tries=3
have_d2d=0
[ -f "$d2d" ] && [ "$do_idle" = 1 ] && have_d2d=1
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= runs; r++)); do
  loads[r - 1]="$(cut -d' ' -f1 /proc/loadavg)"
  echo "dock-wide-bench: run $r of $runs (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
  floor_why=""
  if [ "$do_idle" = 1 ]; then
    # The plain window is the idle figures' floor: one not found is started again like the dock.
    for ((k = 1; k <= tries; k++)); do
      measure plain
      [ -z "$m_why" ] && break
      restarts+=("run $r, plain window, try $k: $m_why")
      if [ "$k" -lt "$tries" ]; then echo "dock-wide-bench: run $r: plain window: $m_why; started again" >&2
      else echo "dock-wide-bench: run $r: plain window: $m_why, $tries times; counted as failed" >&2; fi
    done
    [ -n "$m_why" ] && plain_why[r - 1]="no plain window to measure in $tries tries ($m_why)"
    p_first+=("$first"); p_cpu+=("$cpu"); p_wake+=("$wake"); p_mem+=("$mem")
  fi
  # A run that finds no dock to measure says why and is started again: it never drops out of the
  # count unsaid, and one that never finds it fails the whole benchmark.
  why=""
  for ((k = 1; k <= tries; k++)); do
    end_leftovers
    [ -n "$leftover" ] && leftovers+=("run $r, try $k: $leftover")
    measure dock
    why="$m_why"
    if [ -z "$why" ] && [ "$do_magnify" = 1 ] && [ -n "$m_size" ] && awk -v r="$m_rate" 'BEGIN {exit !(r <= 1)}'; then
      why="the dock showed no frame while the pointer swept the bar ($m_cpu ms/s)"
    fi
    [ -z "$why" ] && break
    restarts+=("run $r, try $k: $why")
    if [ "$k" -lt "$tries" ]; then echo "dock-wide-bench: run $r: $why; started again" >&2
    else echo "dock-wide-bench: run $r: $why, $tries times; counted as failed" >&2; fi
  done
  d_first+=("$first"); d_cpu+=("$cpu"); d_wake+=("$wake"); d_mem+=("$mem")
  read -r a b c <<<"$mem_roles"
  d_dock+=("${a:-0}"); d_guard+=("${b:-0}"); d_island+=("${c:-0}")
  if [ -n "$why" ]; then
    dock_why[r - 1]="no dock to measure in $tries tries ($why)"
    m_cpus+=(n/a); m_mains+=(n/a); m_islands+=(n/a); m_wss+=(n/a); m_wakes+=(n/a); m_main_wakes+=(n/a)
    m_island_wakes+=(n/a); m_rates+=(n/a); f_cpus+=(n/a); f_wss+=(n/a); f_wakes+=(n/a); f_rates+=(n/a)
    ratios+=(n/a); u_totals+=(n/a); u_ratios+=(n/a); o_totals+=(n/a); b_totals+=(n/a); w_totals+=(n/a)
    g_totals+=(n/a); g_wakes+=(n/a); g_ratios+=(n/a)
    threads_of+=(""); traced_of+=("")
  elif [ "$do_magnify" = 1 ]; then
    read -r vl vt vw vh <<<"$m_size"
    frate=$(awk -v r="$m_rate" 'BEGIN {printf "%.1f", r}')
    measure_floor "$vl" "$vt" "$vw" "$vh" "$frate" outline
    o_totals+=("$(awk -v a="$f_cpu" -v b="$f_ws" 'BEGIN {printf "%.1f", a + b}')")
    measure_floor "$vl" "$vt" "$vw" "$vh" "$frate"
    b_totals+=("$(awk -v a="$f_cpu" -v b="$f_ws" 'BEGIN {printf "%.1f", a + b}')")
    measure_floor "$vl" "$vt" "$vw" "$vh" "$frate" "icons bubble"
    u_totals+=("$(awk -v a="$f_cpu" -v b="$f_ws" 'BEGIN {printf "%.1f", a + b}')")
    u_ratios+=("$(awk -v a="$m_cpu" -v b="$m_ws" -v c="${u_totals[-1]}" 'BEGIN {if (c > 0) printf "%.2f", (a + b) / c; else print "n/a"}')")
    if [ -n "${VELMORAN_BENCH_BUBBLE_WINDOW:-}" ]; then
      measure_floor "$vl" "$vt" "$vw" "$vh" "$frate" "icons bubble-window"
      w_totals+=("$(awk -v a="$f_cpu" -v b="$f_ws" 'BEGIN {printf "%.1f", a + b}')")
    else
      w_totals+=(n/a)
    fi
    # The floor the goal is judged against: the icons floor with the input window and the hook.
    measure_floor "$vl" "$vt" "$vw" "$vh" "$frate" "icons input hook"
    g_totals+=("$(awk -v a="$f_cpu" -v b="$f_ws" 'BEGIN {printf "%.1f", a + b}')"); g_wakes+=("$f_wake")
    g_ratios+=("$(awk -v a="$m_cpu" -v b="$m_ws" -v c="${g_totals[-1]}" 'BEGIN {if (c > 0) printf "%.2f", (a + b) / c; else print "n/a"}')")
    measure_floor "$vl" "$vt" "$vw" "$vh" "$frate" icons
    m_cpus+=("$m_cpu"); m_mains+=("$m_main"); m_islands+=("$m_island"); m_wss+=("$m_ws"); m_wakes+=("$m_wake")
    m_main_wakes+=("$m_main_wake"); m_island_wakes+=("$m_island_wake"); m_rates+=("$m_rate")
    f_cpus+=("$f_cpu"); f_wss+=("$f_ws"); f_wakes+=("$f_wake"); f_rates+=("$f_rate")
    ratios+=("$(awk -v a="$m_cpu" -v b="$m_ws" -v c="$f_cpu" -v d="$f_ws" 'BEGIN {if (c + d > 0) printf "%.2f", (a + b) / (c + d); else print "n/a"}')")
    threads_of+=("$m_threads")
    echo "dock-wide-bench: run $r: magnifying $m_cpu ms/s (dock alone $m_main, island $m_island) + wineserver $m_ws, $m_wake wake-ups/s (dock alone $m_main_wake, island $m_island_wake), $m_rate frames/s on ${vw}x${vh}; floor (icons) $f_cpu + $f_ws, $f_wake wake-ups/s, $f_rate presents/s; x ${ratios[-1]}; with its input window and mouse hook ${g_totals[-1]}, ${g_wakes[-1]} wake-ups/s, x ${g_ratios[-1]}; with a name bubble ${u_totals[-1]}, x ${u_ratios[-1]}${VELMORAN_BENCH_BUBBLE_WINDOW:+ (its bubble in a window of its own ${w_totals[-1]})}; fixed-outline floor ${b_totals[-1]}, jumping-outline floor ${o_totals[-1]}" >&2
    echo "dock-wide-bench: the dock's busiest threads (tid, ms/s, switches/s, name):" >&2
    sed 's/^/  /' <<<"$m_threads" >&2
    # Each run's own traced pass, at its own rate: a run that falls into a costly state shows
    # what its windows asked of X then.
    trace_pass "$frate"
    traced_of+=("$x_dock $x_visual $x_bub $x_vr $x_vw $x_br $x_bw $x_bu $x_floor $x_floor_r $x_bubble")
    echo "dock-wide-bench: run $r, traced ($x_frames frames): X exposes per frame $x_dock (visual window $x_visual, bubble $x_bub); restacks per frame visual window $x_vr, bubble $x_br; SetWindowPos calls per frame visual window $x_vw, bubble $x_bw; bubble pictures shown per frame $x_bu; per present: icons floor exposes $x_floor, restacks $x_floor_r, bubble floor exposes $x_bubble" >&2
  fi
  [ -n "$floor_why" ] && magnify_why[r - 1]="$floor_why"
  if [ "$have_d2d" = 1 ]; then
    # Two processes that each draw one Direct2D frame, side by side.
    rm -f "$out/stop"
    wine "$launch" "$(winepath -w "$d2d" 2>/dev/null)" "$(winepath -w "$out/stop")" >"$out/d2d2.log" 2>&1 &
    second=$!
    measure "$(winepath -w "$d2d" 2>/dev/null)"
    wait "$second"
    # measure saw both (same command line): their sum.
    r_mem+=("$mem")
  fi
done

echo
echo "load (1, 5, 15 min) before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ ${#leftovers[@]} -gt 0 ]; then
  echo "processes of an earlier run found still running (${#leftovers[@]}):"
  printf '  %s\n' "${leftovers[@]}"
fi
if [ ${#restarts[@]} -gt 0 ]; then
  echo "runs started again (${#restarts[@]}):"
  printf '  %s\n' "${restarts[@]}"
fi
verdict=0
if [ "$do_magnify" = 1 ]; then
  echo "magnifying, every run ($sweep s each; pointer end to end and back every 2 s, 60 moves a second), visual window ${vw:-?}x${vh:-?}"
  echo "floor: present_floor.exe icons, a bar and rounded icons magnified by a bump sweeping as the pointer does, at the run's rate"
  echo "forced floor: the same with the work the pointer forces (icons input hook): an input window taking each move, a low-level mouse hook passing each event on"
  echo "CPU in ms per s (programs + the prefix's wineserver); wake-ups per s (voluntary switches, all threads); goal: >= 50 frames/s and <= 1.25x the forced floor in every run"
  printf '%-4s %6s %22s %9s %8s %22s %9s %7s %12s %9s %7s %11s %11s %10s\n' run load "dock (dock, island)" wake-ups frames/s "floor (icons)" wake-ups ratio "forced floor" wake-ups ratio "bubble fl." "fixed out." "jump out."
  magnify_failed=()
  for ((i = 0; i < runs; i++)); do
    if [ -n "${dock_why[i]:-}${magnify_why[i]:-}" ]; then
      printf '%-4s %6s  failed: %s\n' $((i + 1)) "${loads[i]}" "${dock_why[i]:-${magnify_why[i]:-}}"
      magnify_failed+=($((i + 1)))
      continue
    fi
    printf '%-4s %6s %22s %9s %8s %22s %9s %7s %12s %9s %7s %11s %11s %10s\n' $((i + 1)) "${loads[i]}" \
      "${m_cpus[i]}+${m_wss[i]} (${m_mains[i]}, ${m_islands[i]})" "${m_wakes[i]}" "${m_rates[i]}" \
      "${f_cpus[i]}+${f_wss[i]}" "${f_wakes[i]}" "x ${ratios[i]}" "${g_totals[i]}" "${g_wakes[i]}" "x ${g_ratios[i]}" \
      "x ${u_ratios[i]}" "${b_totals[i]}" "${o_totals[i]}"
  done
  echo "traced pass of each run (Wine's +event, +x11drv and +win traces), per frame of the dock / per present of a floor:"
  printf '%-4s %10s %8s %8s %10s %10s %10s %10s %10s %10s %10s %10s\n' run "exposes" visual bubble "vis. rest." "vis. SWP" "bub. rest." "bub. SWP" "bub. pict." "floor exp." "floor rest." "bub.fl.exp."
  for ((i = 0; i < runs; i++)); do
    [ -n "${traced_of[i]}" ] || continue
    read -r t1 t2 t3 t4 t5 t6 t7 t8 t9 t10 t11 <<<"${traced_of[i]}"
    printf '%-4s %10s %8s %8s %10s %10s %10s %10s %10s %10s %10s %10s\n' $((i + 1)) "$t1" "$t2" "$t3" "$t4" "$t5" "$t6" "$t7" "$t8" "$t9" "$t10" "$t11"
  done
  wr=$(worst - "${m_rates[@]}"); wx=$(worst "${g_ratios[@]}")
  if [ ${#magnify_failed[@]} -gt 0 ] || [ "$wr" = n/a ]; then
    echo "worst run: ${#magnify_failed[@]} of $runs runs failed (runs ${magnify_failed[*]}): FAILED"
    verdict=1
  else
    pass=$(awk -v r="$wr" -v x="$wx" 'BEGIN {print (r >= 50 && x <= 1.25) ? "met" : "NOT met"}')
    echo "worst run: $wr frames/s (goal >= 50), x $wx the forced floor (goal <= 1.25; the icons floor alone: x $(worst "${ratios[@]}")): $pass"
    [ "$pass" = met ] || verdict=1
  fi
fi
[ "$do_idle" = 1 ] || exit "$verdict"
mb() { awk -v k="$1" 'BEGIN {if (k == "n/a") print "n/a"; else printf "%.1f", k / 1024}'; }
echo
echo "dock-wide figures, every run ($idle s idle each, after $settle s of start-up), Wine $(wine --version 2>/dev/null)"
printf '%-4s %14s %14s %14s %14s %14s %14s %12s %10s\n' run "wake-ups plain" "wake-ups dock" "CPU plain" "CPU dock" "first plain" "first dock" "private MB" "2 x D2D MB"
above_wakes=() above_cpus=() first_ratios=() above_mems=() dock_wakes=() idle_failed=()
for ((i = 0; i < runs; i++)); do
  # A run with no dock or no plain window measured has no idle figures: it counts as failed.
  if [ -n "${dock_why[i]:-}${plain_why[i]:-}" ]; then
    printf '%-4s  failed: %s\n' $((i + 1)) "${dock_why[i]:-${plain_why[i]:-}}"
    idle_failed+=($((i + 1)))
    continue
  fi
  dock_wakes+=("${d_wake[i]}")
  rm_i=$([ "$have_d2d" = 1 ] && echo "${r_mem[i]:-n/a}" || echo n/a)
  printf '%-4s %14s %14s %14s %14s %14s %14s %12s %10s\n' $((i + 1)) "${p_wake[i]}" "${d_wake[i]}" "${p_cpu[i]}" "${d_cpu[i]}" \
    "${p_first[i]}" "${d_first[i]}" "$(mb "${d_mem[i]}") ($(mb "${d_dock[i]}")/$(mb "${d_guard[i]}")/$(mb "${d_island[i]}"))" "$(mb "$rm_i")"
  above_wakes+=("$(awk -v a="${d_wake[i]}" -v b="${p_wake[i]}" 'BEGIN {printf "%.2f", a - b}')")
  above_cpus+=("$(awk -v a="${d_cpu[i]}" -v b="${p_cpu[i]}" 'BEGIN {printf "%.3f", a - b}')")
  first_ratios+=("$(awk -v a="${d_first[i]}" -v b="${p_first[i]}" 'BEGIN {if (b > 0 && a > 0) printf "%.2f", a / b; else print "n/a"}')")
  [ "$rm_i" != n/a ] && above_mems+=("$(awk -v a="${d_mem[i]}" -v b="$rm_i" 'BEGIN {printf "%.1f", (a - b) / 1024}')")
done
echo "worst run:"
printf '%-52s %14s  %s\n' "idle wake-ups per s above the plain window" "$(worst "${above_wakes[@]}")" "goal: dock <= 2 per s (dock alone: $(worst "${dock_wakes[@]}"))"
printf '%-52s %14s  %s\n' "idle CPU ms per s above the plain window" "$(worst "${above_cpus[@]}")" "< 0.3"
printf '%-52s %14s  %s\n' "start to first frame, dock / plain window" "x $(worst "${first_ratios[@]}")" "< 2x"
if [ ${#above_mems[@]} -eq 0 ]; then
  echo "private MB of two one-Direct2D-frame processes: n/a ($d2d not built); goal: dock + guard + island under 60 MB above them"
else
  printf '%-52s %14s  %s\n' "private MB above two one-Direct2D-frame processes" "$(worst "${above_mems[@]}")" "< 60 MB"
fi
if [ ${#idle_failed[@]} -gt 0 ]; then
  echo "idle: ${#idle_failed[@]} of $runs runs failed (runs ${idle_failed[*]}): FAILED"
  verdict=1
fi
exit "$verdict"
