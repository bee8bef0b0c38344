#!/bin/bash
# The dock-wide benchmark, run by hand (it asserts nothing): the dock's idle wake-ups and CPU, the
# private memory of dock + guard + island, and the time from start to the dock's first frame, each
# beside a plain window idling in GetMessage in the same prefix, as the median of several runs.
# Figures come from the Linux processes that run the programs (/proc: CPU time from schedstat,
# voluntary context switches, Private_* of smaps_rollup), which agree with the system's own
# accounting where GetProcessTimes under Wine does not.
#   tools/dock-wide-bench.sh            (after scripts/build.sh)
# Environment: VELMORAN_BENCH_RUNS (3), VELMORAN_BENCH_IDLE (seconds measured, 20),
# VELMORAN_BENCH_SETTLE (seconds left for start-up work first, 8), VELMORAN_BENCH_D2D (the program
# that draws one Direct2D frame and idles; default build/testbin/island_reference_frame.exe).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORAN_BUILD_DIR:-$root/build}"
runs="${VELMORAN_BENCH_RUNS:-3}"
idle="${VELMORAN_BENCH_IDLE:-20}"
settle="${VELMORAN_BENCH_SETTLE:-8}"
d2d="${VELMORAN_BENCH_D2D:-$build/testbin/island_reference_frame.exe}"
launch="$build/testbin/wide_bench_launch.exe"
[ -f "$launch" ] || { echo "dock-wide-bench: build first (scripts/build.sh)" >&2; exit 1; }

# A prefix of its own (the dock writes the registry) and a private display.
export WINEPREFIX="$build/wine/bench" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
export VELMORAN_BIN_DIR="$build/bin"
# The island's web requests go to a closed loopback port: nothing reaches the network.
export VELMORAN_TEST_WEB="http://127.0.0.1:9"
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

# One run of one program: fills first, cpu (ms per s), wake (per s), mem (kB of each role).
measure() {
  local kind="$1" log="$out/${1##*\\}.log"
  : >"$log"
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
  c0=$(cpu_ns "${main[@]}"); v0=$(vcsw "${main[@]}"); t0=$(date +%s%N)
  sleep "$idle"
  c1=$(cpu_ns "${main[@]}"); v1=$(vcsw "${main[@]}"); t1=$(date +%s%N)
  cpu=$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN {printf "%.3f", c / t * 1000}')
  wake=$(awk -v v=$((v1 - v0)) -v t=$((t1 - t0)) 'BEGIN {printf "%.2f", v / t * 1e9}')
  mem=$(priv_kb "${all[@]}")
  mem_roles=""
  [ "$kind" = dock ] && mem_roles="$(priv_kb "${main[@]}") $(priv_kb "${guard[@]}") $(priv_kb "${island[@]}")"
  touch "$out/stop"
  wait "$launcher"
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {if (NR == 0) print "n/a"; else print a[int((NR + 1) / 2)]}'; }

declare -a p_first p_cpu p_wake p_mem d_first d_cpu d_wake d_mem d_dock d_guard d_island r_mem
have_d2d=0
[ -f "$d2d" ] && have_d2d=1
for ((r = 1; r <= runs; r++)); do
  echo "dock-wide-bench: run $r of $runs" >&2
  measure plain
  p_first+=("$first"); p_cpu+=("$cpu"); p_wake+=("$wake"); p_mem+=("$mem")
  measure dock
  d_first+=("$first"); d_cpu+=("$cpu"); d_wake+=("$wake"); d_mem+=("$mem")
  read -r a b c <<<"$mem_roles"
  d_dock+=("${a:-0}"); d_guard+=("${b:-0}"); d_island+=("${c:-0}")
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
