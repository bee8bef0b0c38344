#!/bin/bash
# The dock-wide benchmark, run by hand (it asserts nothing): the dock's idle wake-ups and CPU, the
# private memory of dock + guard + island, and the time from start to the dock's first frame, each
# beside a plain window idling in GetMessage in the same prefix, as the median of several runs.
# Figures come from the Linux processes that run the programs (/proc: CPU time from schedstat,
# voluntary context switches, Private_* of smaps_rollup), which agree with the system's own
# accounting where GetProcessTimes under Wine does not.
# Then, in each run, magnifying: the pointer (xdotool) sweeps the bar from end to end and back
# every 2 s at 60 moves a second while the CPU of the dock's processes and of the prefix's
# wineserver is read, with the bar's frames on screen per second; then its floor, the bare present
# loop present_floor.exe at the dock's own visual-window size and present rate, alone in the same
# prefix while the pointer sweeps over it the same way, showing what a magnifying dock shows (a bar and a row of rounded icons a sweeping bump
# grows, the rest transparent, only changed icons presented); and the ratio of the two (dock +
# wineserver over floor + wineserver). Beside it the same loop with a fixed outline (a band moving
# along an opaque picture) and with a band whose transparent outline jumps every frame, and the icons
# floor with a name bubble above the bump's peak moving with it ("icons bubble"), with the dock's
# ratio against it too. Last, in a
# pass of its own with Wine's event trace on (tracing costs CPU, so no CPU figure comes from it),
# the X exposes per frame the dock, the icons floor and the bubble floor meet while swept: each one makes Wine rescan
# and reshape the whole surface of the window on its thread.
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
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    cmd="$( { tr '\0' ' ' <"$f"; } 2>/dev/null )" || continue
    case "$cmd" in *wide_bench_launch*) continue ;; esac
    case "$cmd" in *"$scope"*"$1"*) ;; *) continue ;; esac
    if [ "${2:-}" = -x ]; then case "$cmd" in *"$3"*) continue ;; esac
    elif [ -n "${2:-}" ]; then case "$cmd" in *"$2"*) ;; *) continue ;; esac
    fi
    echo "${p#/proc/}"
  done
}
# CPU nanoseconds and voluntary context switches of every thread of the given processes; private kB.
cpu_ns() { local p f a s=0; for p in "$@"; do for f in /proc/"$p"/task/*/schedstat; do read -r a _ <"$f" 2>/dev/null && s=$((s + a)); done; done; echo "$s"; }
vcsw() { local p; for p in "$@"; do cat /proc/"$p"/task/*/status 2>/dev/null; done | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'; }
priv_kb() { local p; for p in "$@"; do cat /proc/"$p"/smaps_rollup 2>/dev/null; done | awk '/^Private_(Clean|Dirty|Hugetlb)/ {s += $2} END {print s + 0}'; }
# This prefix's wineserver.
wineserver_pid() {
  local f p
  for f in /proc/[0-9]*/comm; do
    p="${f%/comm}"
    case "$(cat "$f" 2>/dev/null)" in wineserver*) ;; *) continue ;; esac
    [ -O "$p" ] || continue
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "${p#/proc/}"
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

# Magnifying, while the dock of measure() runs: fills m_cpu (dock processes, ms per s), m_main (the
# dock's own process), m_ws (wineserver), m_wake (per s, dock processes), m_rate (frames on screen
# per s), m_size ("left top width height" of the visual window), m_sweep (the pointer's "x0 x1 y")
# and m_threads.
measure_magnify() {
  local log="$1"; shift
  local all=("$@") ws vis bar
  m_sweep=""
  ws=($(wineserver_pid))
  vis=($(tr -d '\r' <"$log" | awk '/^visual/ {print $2, $3, $4, $5}'))
  bar=($(tr -d '\r' <"$log" | awk '/^bar/ {print $2, $3, $4, $5}'))
  if [ ${#vis[@]} -ne 4 ] || [ ${#bar[@]} -ne 4 ] || [ ${#ws[@]} -eq 0 ]; then
    echo "dock-wide-bench: magnify: no dock windows or wineserver found" >&2
    m_cpu=0 m_main=0 m_ws=0 m_wake=0 m_rate=0 m_size="" m_threads=""
    return
  fi
  m_size="${vis[*]}"
  # End to end of the bar at rest, through the middle of its icons.
  local x0=$((bar[0] + 12)) x1=$((bar[2] - 12)) y=$(((bar[1] + bar[3]) / 2))
  m_sweep="$x0 $x1 $y"
  sweep_pointer "$x0" "$x1" "$y" $((sweep + 4)) &
  local mover=$!
  sleep 2  # the icons grow and the first pass settles
  local main=("${all[0]}") c0 m0 w0 s0 v0 t0 f0 c1 m1 w1 s1 v1 t1 f1 th0 th1
  # The frames are counted on the launcher's clock, so its answer may take its time.
  read -r f0 fms0 <<<"$(frames_now "$log")"
  th0="$(thread_table "${main[@]}")"
  c0=$(cpu_ns "${all[@]}"); m0=$(cpu_ns "${main[@]}"); s0=$(cpu_ns "${ws[@]}"); v0=$(vcsw "${all[@]}"); t0=$(date +%s%N)
  sleep "$sweep"
  c1=$(cpu_ns "${all[@]}"); m1=$(cpu_ns "${main[@]}"); s1=$(cpu_ns "${ws[@]}"); v1=$(vcsw "${all[@]}"); t1=$(date +%s%N)
  th1="$(thread_table "${main[@]}")"
  read -r f1 fms1 <<<"$(frames_now "$log")"
  wait "$mover"
  local dt=$((t1 - t0))
  m_cpu=$(awk -v c=$((c1 - c0)) -v t=$dt 'BEGIN {printf "%.1f", c / t * 1000}')
  m_main=$(awk -v c=$((m1 - m0)) -v t=$dt 'BEGIN {printf "%.1f", c / t * 1000}')
  m_ws=$(awk -v c=$((s1 - s0)) -v t=$dt 'BEGIN {printf "%.1f", c / t * 1000}')
  m_wake=$(awk -v v=$((v1 - v0)) -v t=$dt 'BEGIN {printf "%.0f", v / t * 1e9}')
  m_rate=$(awk -v f=$((f1 - f0)) -v a="$fms0" -v b="$fms1" 'BEGIN {if (b > a) printf "%.1f", f / (b - a) * 1000; else print 0}')
  # The dock's busiest threads over the sweep: ms of CPU and switches per second.
  m_threads="$(join <(sort <<<"$th0") <(sort <<<"$th1") | awk -v t=$dt \
    '{printf "%s %.1f %.0f %s\n", $1, ($5 - $2) / t * 1000, ($6 - $3) / t * 1e9, $7}' | sort -k2 -g -r | head -n 4)"
}

# The bare present loop at the dock's size and rate, alone: fills f_cpu, f_ws, f_wake, f_rate.
# A sixth argument is its picture: "icons" (a magnifying bar; "icons bubble" with the name bubble,
# "icons bubble-window" with the bubble in a window of its own), "outline" (a band, the rest
# transparent, so its outline jumps), none (a band over an opaque picture).
measure_floor() {
  local l t w h rate="$5" mode="${6:-}" log="$out/floor.log"
  l="$1" t="$2" w="$3" h="$4"
  rm -f "$out/floor_stop"
  wine "$(winepath -w "$floor")" "$l" "$t" "$w" "$h" "$rate" "$(winepath -w "$out/floor_stop")" $mode >"$log" 2>"$out/floor.err" &
  local runner=$! pid=() ws
  for _ in $(seq 100); do pid=($(pids_of 'present_floor.exe')); [ ${#pid[@]} -gt 0 ] && break; sleep 0.1; done
  ws=($(wineserver_pid))
  if [ ${#pid[@]} -eq 0 ] || [ ${#ws[@]} -eq 0 ]; then
    echo "dock-wide-bench: floor: no process found" >&2
    f_cpu=0 f_ws=0 f_wake=0 f_rate=0
    touch "$out/floor_stop"; wait "$runner"; return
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
}

# X exposes per frame, from Wine's event trace (+event: one "Expose for hwnd/window" line each)
# in a pass of its own, since tracing costs CPU: the dock swept as in measure_magnify (fills
# x_dock), then the icons floor at the dock's size and rate, swept the same way (fills x_floor).
# Each expose of a layered window makes Wine rescan and reshape its whole surface on the window's
# thread.
# The exposes per frame of one floor picture ($@: its mode words), swept as the dock was in
# expose_pass (x0, x1, y and secs from there).
floor_exposes() {
  local flog="$out/xfloor.log" ferr="$out/xfloor.err" n0 n1
  rm -f "$out/floor_stop"
  WINEDEBUG=-all,+event wine "$(winepath -w "$floor")" "${vis[@]}" "$(median "${m_rates[@]}")" "$(winepath -w "$out/floor_stop")" "$@" >"$flog" 2>"$ferr" &
  local runner=$!
  sweep_pointer "$x0" "$x1" "$y" $((secs + 2)) &
  local mover=$!
  sleep 2
  n0=$(count_exposes "$ferr")
  sleep "$secs"
  n1=$(count_exposes "$ferr")
  wait "$mover"
  touch "$out/floor_stop"
  wait "$runner"
  # The floor presents on a fixed grid at the rate asked: its presents over the counted seconds.
  tr -d '\r' <"$flog" | awk -v n=$((n1 - n0)) -v s="$secs" '/^presents/ {p = $2} /^seconds/ {t = $2} END {if (p > 0 && t > 0) printf "%.2f", n / (p / t * s); else print "n/a"}'
}

expose_pass() {
  local log="$out/xdock.log" err="$out/xdock.err" n0 n1 f0 f1 fms0 fms1 vis bar x0 x1 y secs
  x_dock=n/a x_floor=n/a x_bubble=n/a
  count_exposes() { grep -a -c ' Expose for hwnd' "$1" 2>/dev/null || true; }
  command -v xdotool >/dev/null && xdotool mousemove 120 480 >/dev/null 2>&1
  : >"$log"
  rm -f "$out/stop"
  WINEDEBUG=-all,+event wine "$launch" dock "$(winepath -w "$out/stop")" >"$log" 2>"$err" &
  local launcher=$!
  for _ in $(seq 1200); do grep -q '^ready' "$log" && break; sleep 0.1; done
  sleep "$settle"
  vis=($(tr -d '\r' <"$log" | awk '/^visual/ {print $2, $3, $4, $5}'))
  bar=($(tr -d '\r' <"$log" | awk '/^bar/ {print $2, $3, $4, $5}'))
  if [ ${#vis[@]} -eq 4 ] && [ ${#bar[@]} -eq 4 ]; then
    x0=$((bar[0] + 12)) x1=$((bar[2] - 12)) y=$(((bar[1] + bar[3]) / 2)) secs=6
    sweep_pointer "$x0" "$x1" "$y" $((secs + 4)) &
    local mover=$!
    sleep 2
    read -r f0 fms0 <<<"$(frames_now "$log")"; n0=$(count_exposes "$err")
    sleep "$secs"
    read -r f1 fms1 <<<"$(frames_now "$log")"; n1=$(count_exposes "$err")
    wait "$mover"
    x_dock=$(awk -v n=$((n1 - n0)) -v f=$((f1 - f0)) 'BEGIN {if (f > 0) printf "%.2f", n / f; else print "n/a"}')
  fi
  touch "$out/stop"
  wait "$launcher"
  [ ${#vis[@]} -eq 4 ] && [ -n "${x0:-}" ] || return
  x_floor="$(floor_exposes icons)"
  x_bubble="$(floor_exposes icons bubble)"
}

# One run of one program: fills first, cpu (ms per s), wake (per s), mem (kB of each role).
measure() {
  local kind="$1" log="$out/${1##*\\}.log"
  : >"$log"
  # Idle is the dock at rest: the pointer a run's sweep left on the bar goes away from the dock
  # and the island's wake area first.
  command -v xdotool >/dev/null && xdotool mousemove 120 480 >/dev/null 2>&1
  rm -f "$out/stop"
  wine "$launch" "$kind" "$(winepath -w "$out/stop")" >"$log" 2>"${log%.log}.err" &
  local launcher=$!
  for _ in $(seq 1200); do grep -q '^ready' "$log" && break; sleep 0.1; done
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
    echo "dock-wide-bench: $kind: no process found" >&2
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
  [ "$kind" = dock ] && [ "$do_magnify" = 1 ] && measure_magnify "$log" "${main[@]}" "${guard[@]}" "${island[@]}"
  touch "$out/stop"
  wait "$launcher"
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {if (NR == 0) print "n/a"; else print a[int((NR + 1) / 2)]}'; }

declare -a p_first p_cpu p_wake p_mem d_first d_cpu d_wake d_mem d_dock d_guard d_island r_mem
declare -a u_totals u_ratios o_totals b_totals m_cpus m_mains m_wss m_wakes m_rates f_cpus f_wss f_wakes f_rates ratios
w_totals=()  # only with VELMORAN_BENCH_BUBBLE_WINDOW
have_d2d=0
[ -f "$d2d" ] && [ "$do_idle" = 1 ] && have_d2d=1
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= runs; r++)); do
  echo "dock-wide-bench: run $r of $runs" >&2
  if [ "$do_idle" = 1 ]; then
    measure plain
    p_first+=("$first"); p_cpu+=("$cpu"); p_wake+=("$wake"); p_mem+=("$mem")
  fi
  measure dock
  d_first+=("$first"); d_cpu+=("$cpu"); d_wake+=("$wake"); d_mem+=("$mem")
  read -r a b c <<<"$mem_roles"
  d_dock+=("${a:-0}"); d_guard+=("${b:-0}"); d_island+=("${c:-0}")
  if [ "$do_magnify" = 1 ] && [ -n "$m_size" ] && awk -v r="$m_rate" 'BEGIN {exit !(r <= 1)}'; then
    # A dock that showed no frame while swept did not magnify: its tiny ratio would pass for the
    # best run of all in the median.
    echo "dock-wide-bench: run $r: the dock showed no frame while the pointer swept the bar ($m_cpu ms/s); left out" >&2
    m_size=""
  fi
  if [ "$do_magnify" = 1 ] && [ -n "$m_size" ]; then
    read -r vl vt vw vh <<<"$m_size"
    frate=$(awk -v r="$m_rate" 'BEGIN {printf "%.1f", r}')
    measure_floor "$vl" "$vt" "$vw" "$vh" "$frate" outline
    o_totals+=("$(awk -v a="$f_cpu" -v b="$f_ws" 'BEGIN {printf "%.1f", a + b}')")
    measure_floor "$vl" "$vt" "$vw" "$vh" "$frate"
    b_totals+=("$(awk -v a="$f_cpu" -v b="$f_ws" 'BEGIN {printf "%.1f", a + b}')")
    measure_floor "$vl" "$vt" "$vw" "$vh" "$frate" "icons bubble"
    u_totals+=("$(awk -v a="$f_cpu" -v b="$f_ws" 'BEGIN {printf "%.1f", a + b}')")
    u_ratios+=("$(awk -v a="$m_cpu" -v b="$m_ws" -v c="${u_totals[-1]}" 'BEGIN {if (c > 0) printf "%.2f", (a + b) / c; else print 0}')")
    if [ -n "${VELMORAN_BENCH_BUBBLE_WINDOW:-}" ]; then
      measure_floor "$vl" "$vt" "$vw" "$vh" "$frate" "icons bubble-window"
      w_totals+=("$(awk -v a="$f_cpu" -v b="$f_ws" 'BEGIN {printf "%.1f", a + b}')")
    fi
    measure_floor "$vl" "$vt" "$vw" "$vh" "$frate" icons
    m_cpus+=("$m_cpu"); m_mains+=("$m_main"); m_wss+=("$m_ws"); m_wakes+=("$m_wake"); m_rates+=("$m_rate")
    f_cpus+=("$f_cpu"); f_wss+=("$f_ws"); f_wakes+=("$f_wake"); f_rates+=("$f_rate")
    ratios+=("$(awk -v a="$m_cpu" -v b="$m_ws" -v c="$f_cpu" -v d="$f_ws" 'BEGIN {if (c + d > 0) printf "%.2f", (a + b) / (c + d); else print 0}')")
    echo "dock-wide-bench: magnifying $m_cpu ms/s (dock alone $m_main) + wineserver $m_ws, $m_wake wake-ups/s, $m_rate frames/s on ${vw}x${vh}; floor (icons) $f_cpu + $f_ws, $f_wake wake-ups/s, $f_rate presents/s; x ${ratios[-1]}; with a name bubble ${u_totals[-1]}, x ${u_ratios[-1]}${w_totals:+ (its bubble in a window of its own ${w_totals[-1]})}; fixed-outline floor ${b_totals[-1]}, jumping-outline floor ${o_totals[-1]}" >&2
    echo "dock-wide-bench: the dock's busiest threads (tid, ms/s, switches/s, name):" >&2
    sed 's/^/  /' <<<"$m_threads" >&2
  fi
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

x_dock=n/a x_floor=n/a x_bubble=n/a
if [ "$do_magnify" = 1 ] && [ ${#ratios[@]} -gt 0 ]; then
  echo "dock-wide-bench: exposes per frame (a traced pass)" >&2
  expose_pass
fi

mb() { awk -v k="$1" 'BEGIN {if (k == "n/a") print "n/a"; else printf "%.1f", k / 1024}'; }
pf=$(median "${p_first[@]}"); df=$(median "${d_first[@]}")
pc=$(median "${p_cpu[@]}"); dc=$(median "${d_cpu[@]}")
pw=$(median "${p_wake[@]}"); dw=$(median "${d_wake[@]}")
dm=$(median "${d_mem[@]}"); pm=$(median "${p_mem[@]}")
rm_=$([ "$have_d2d" = 1 ] && median "${r_mem[@]}" || echo n/a)
above_cpu=$(awk -v a="$dc" -v b="$pc" 'BEGIN {printf "%.3f", a - b}')
above_wake=$(awk -v a="$dw" -v b="$pw" 'BEGIN {printf "%.2f", a - b}')
ratio=$(awk -v a="$df" -v b="$pf" 'BEGIN {if (b > 0 && a > 0) printf "%.2f", a / b; else print "n/a"}')
above_mem=$([ "$rm_" = n/a ] && echo n/a || awk -v a="$dm" -v b="$rm_" 'BEGIN {printf "%.1f", (a - b) / 1024}')

echo
echo "load (1, 5, 15 min) before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$do_magnify" = 1 ] && [ ${#ratios[@]} -gt 0 ]; then
  echo "magnifying, median of ${#ratios[@]} runs ($sweep s each; pointer end to end and back every 2 s, 60 moves a second), visual window ${vw}x${vh}"
  echo "floor: present_floor.exe icons, a bar and rounded icons magnified by a bump sweeping as the pointer does"
  printf '%-52s %12s %12s %14s  %s\n' "figure" "floor" "dock" "dock / floor" "goal"
  mc=$(median "${m_cpus[@]}"); mw=$(median "${m_wss[@]}"); fc=$(median "${f_cpus[@]}"); fw=$(median "${f_wss[@]}")
  printf '%-52s %12s %12s\n' "CPU ms per s of the programs (dock: all its processes)" "$fc" "$mc"
  printf '%-52s %12s %12s\n' "  of which the dock's own process" "" "$(median "${m_mains[@]}")"
  printf '%-52s %12s %12s\n' "CPU ms per s of the prefix's wineserver" "$fw" "$mw"
  printf '%-52s %12s %12s\n' "wake-ups per s (voluntary switches, all threads)" "$(median "${f_wakes[@]}")" "$(median "${m_wakes[@]}")"
  printf '%-52s %12s %12s %14s  %s\n' "presents per s (dock: frames on screen)" "$(median "${f_rates[@]}")" "$(median "${m_rates[@]}")" "" ">= 50"
  printf '%-52s %12s %12s %14s  %s\n' "CPU ms per s, programs + wineserver" \
    "$(awk -v a="$fc" -v b="$fw" 'BEGIN {printf "%.1f", a + b}')" "$(awk -v a="$mc" -v b="$mw" 'BEGIN {printf "%.1f", a + b}')" \
    "x $(median "${ratios[@]}")" "<= 1.25x the floor (median of the runs' ratios)"
  printf '%-52s %12s %12s\n' "X exposes per frame (a pass with Wine's event trace)" "$x_floor" "$x_dock"
  printf '%-52s %12s %12s %14s\n' "floor with a name bubble: CPU, programs + wineserver" "$(median "${u_totals[@]}")" "" \
    "x $(median "${u_ratios[@]}")"
  printf '%-52s %12s\n' "  its X exposes per frame" "$x_bubble"
  [ ${#w_totals[@]} -gt 0 ] && printf '%-52s %12s\n' "  the bubble in a window of its own: CPU" "$(median "${w_totals[@]}")"
  printf '%-52s %12s\n' "  floor with a fixed outline (a band over a picture)" "$(median "${b_totals[@]}")"
  printf '%-52s %12s\n' "  floor whose outline jumps (a band, the rest clear)" "$(median "${o_totals[@]}")"
fi
[ "$do_idle" = 1 ] || exit 0
echo
echo "dock-wide figures, median of $runs runs ($idle s idle each, after $settle s of start-up), Wine $(wine --version 2>/dev/null)"
printf '%-52s %12s %12s %14s  %s\n' "figure" "plain window" "dock" "dock - plain" "goal"
printf '%-52s %12s %12s %14s  %s\n' "idle wake-ups per s (voluntary switches, all threads)" "$pw" "$dw" "$above_wake" "<= 2 per s"
printf '%-52s %12s %12s %14s  %s\n' "idle CPU ms per s" "$pc" "$dc" "$above_cpu" "< 0.3 above the plain window"
printf '%-52s %12s %12s %14s  %s\n' "start to first frame ms" "$pf" "$df" "x $ratio" "< 2x the plain window"
printf '%-52s %12s %12s\n' "private MB (plain; dock + guard + island)" "$(mb "$pm")" "$(mb "$dm")"
printf '%-52s %12s %12s %12s\n' "  of which dock / guard / island" "$(mb "$(median "${d_dock[@]}")")" \
  "$(mb "$(median "${d_guard[@]}")")" "$(mb "$(median "${d_island[@]}")")"
if [ "$rm_" = n/a ]; then
  echo "private MB of two one-Direct2D-frame processes: n/a ($d2d not built); goal: dock + guard + island under 60 MB above them"
else
  printf '%-52s %12s %12s %14s  %s\n' "private MB above two one-Direct2D-frame processes" "$(mb "$rm_")" "$(mb "$dm")" "$above_mem" "< 60 MB"
fi
