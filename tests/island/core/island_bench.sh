#!/bin/bash
# Benchmark, run by hand: the island's cost as Linux counts it for the Wine processes (Wine's
# own process times of another process read far too high, and Z:\proc cannot be listed).
#   1. island_frame_benchmark.exe: at each of its "@begin"/"@end" phase marks, the CPU of all
#      threads (schedstat) and their voluntary context switches (wake-ups); the program itself
#      prints presents per second and the intervals between frames (also at 144 Hz).
#   2. The shipped velmoran-island.exe alone with its idle pill shown, its floor
#      island_wait_floor.exe (a thread that owns a shown layered window of the island's size and
#      only waits 16 ms at a time on an event and all input), and the same floor making the bare
#      system calls of the island's polls at the island's intervals ("polls": what the still
#      island must ask of the system, with none of its own logic), one after the other, three times:
#      CPU of all threads (schedstat) plus the CPU of the prefix's wineserver, and voluntary
#      context switches (wake-ups) per second, each run's ratios (island / floor, island / polls
#      floor, polls floor / floor) and the medians, with the
#      machine's load before and after; and the pass time of each: the wall time per pass spent
#      outside the wait, as each program sums it (the island's render loop counts it, read
#      through its live-state dump before and after the window; the floor writes its own sum at
#      its end, the polls floor too), beside the passes per second. Private memory
#      (Private_Clean + Private_Dirty) of the island beside island_reference_frame.exe (one
#      Direct2D frame, then only GetMessage).
# Everything runs in a prefix and on a display of its own (build/wine/island-bench, a private
# Xvfb, one wineserver), so the wineserver's CPU is this benchmark's alone; run none of this
# build's tests meanwhile. The machine's load is printed beside the figures.
# Usage: bash tests/island/core/island_bench.sh [build folder]
# Environment: VELMORAN_BENCH_WINDOW (seconds of each measured window of part 2, 10),
# VELMORAN_BENCH_SETTLE (seconds the island is left to start before its window, 20),
# VELMORAN_BENCH_IDLE_ONLY=1 (part 2 only).
set -u
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
for f in island_wait_floor.exe island_test_peer.exe; do
    [ -f "$build/testbin/$f" ] || { echo "island_bench: build first (scripts/build.sh)" >&2; exit 1; }
done
export WINEPREFIX="$build/wine/island-bench" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
# The island's web requests go to a closed loopback port: nothing reaches the network.
export VELMORAN_TEST_WEB="http://127.0.0.1:9"
bash "$root/scripts/wine-prefix.sh" "$WINEPREFIX" || exit 1
work="$(mktemp -d)"
Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp > "$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
children=()
cleanup() {
    for pid in "${children[@]}"; do kill "$pid" 2>/dev/null; done
    wineserver -k 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
wineserver -p
wine rundll32.exe user32.dll,GetDesktopWindow < /dev/null > /dev/null 2>&1
run=wine

# The Linux process of a Windows program started by the shell job $1.
wine_pid() {
    local job=$1 name=$2 pid args
    for _ in $(seq 1 300); do
        while read -r pid; do
            args=$(tr '\0' ' ' 2>/dev/null < "/proc/$pid/cmdline") || continue
            case "$args" in *"$name"*) case "$args" in *bash*|*/sh\ *|*xvfb-run*|*wine-run*) ;; *) echo "$pid"; return 0 ;; esac ;; esac
        done < <(ps -e -o pid=,ppid= | awk -v r="$job" '{p[$1]=$2} END {for (k in p) {x=k; while ((x in p) && x != r && x > 1) x=p[x]; if (x == r) print k}}')
        sleep 0.2
    done
    return 1
}
# The Linux process whose command line is the Windows path $1 (a program started by a Wine
# process is not a Linux child of it).
pid_by_path() {
    local f args
    for _ in $(seq 1 300); do
        for f in /proc/[0-9]*/cmdline; do
            args=$(tr '\0' ' ' 2>/dev/null < "$f") || continue
            case "$args" in "$1"*) f=${f%/cmdline}; echo "${f#/proc/}"; return 0 ;; esac
        done
        sleep 0.2
    done
    return 1
}
# CPU nanoseconds of every thread (schedstat) and voluntary context switches of process $1.
cpu_ns() { local f a s=0; for f in /proc/"$1"/task/*/schedstat; do read -r a _ < "$f" 2>/dev/null && s=$((s + a)); done; echo "$s"; }
vcsw() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'; }
private_kb() { cat "/proc/$1/smaps_rollup" 2>/dev/null | awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s + 0}'; }
now() { date +%s.%N; }
rate() { awk -v a="$1" -v b="$2" -v t="$3" -v k="${4:-1}" 'BEGIN {printf "%.2f", (b - a) * k / t}'; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR + 1) / 2)]}'; }

if [ "${VELMORAN_BENCH_IDLE_ONLY:-0}" != 1 ]; then
echo "== island_frame_benchmark (in-process island; figures from Linux)"
mkfifo "$work/out"
"$run" "$build/testbin/island_frame_benchmark.exe" > "$work/out" 2>/dev/null &
job=$!
children+=("$job")
exec 3< "$work/out"
pid=""
while IFS= read -r line <&3; do
    case "$line" in
        "@begin "*)
            [ -n "$pid" ] || pid=$(wine_pid "$job" island_frame_benchmark.exe)
            c0=$(cpu_ns "$pid"); w0=$(vcsw "$pid"); t0=$(now) ;;
        "@end "*)
            t=$(awk -v a="$t0" -v b="$(now)" 'BEGIN {print b - a}')
            printf '%-22s linux: cpu ms/s %s  wake-ups/s %s  private %s MB\n' "${line#@end }" \
                "$(rate "$c0" "$(cpu_ns "$pid")" "$t" 1e-6)" "$(rate "$w0" "$(vcsw "$pid")" "$t")" \
                "$(( $(private_kb "$pid") / 1024 ))" ;;
        *) echo "$line" ;;
    esac
done
exec 3<&-
wait "$job"
fi

echo "== shipped island (idle pill shown) beside the bare 16 ms wait (floor), interleaved"
echo "load before: $(uptime)"
mkdir -p "$work/appdata/Velmoran"
printf '[Settings]\r\nModules.Weather=0\r\nBehavior.AutoHideIdleSeconds=0\r\n' > "$work/appdata/Velmoran/island.ini"
# Wine sets APPDATA itself for a program started from Linux; one started by cmd keeps cmd's.
appdata="Z:${work//\//\\}\\appdata"
island_exe="Z:${build//\//\\}\\bin\\velmoran-island.exe"
window="${VELMORAN_BENCH_WINDOW:-10}"
# This prefix's wineserver: its working folder is named after the prefix's device and inode.
server_of_prefix() {
    local dir p
    dir="server-$(printf '%x' "$(stat -L -c '%d' "$WINEPREFIX")")-$(printf '%x' "$(stat -L -c '%i' "$WINEPREFIX")")"
    for p in $(pgrep '^wineserver'); do
        case "$(readlink "/proc/$p/cwd")" in */"$dir") echo "$p"; return 0 ;; esac
    done
    return 1
}
server=$(server_of_prefix) || { echo "no wineserver found for $WINEPREFIX"; exit 1; }
# One measured window of process $1 and its wineserver: "cpu server wakeups" per second.
measure() {
    local pid=$1 server=$2 a b c t0 t
    a=$(cpu_ns "$pid"); b=$(vcsw "$pid"); c=$(cpu_ns "$server"); t0=$(now)
    sleep "$window"
    t=$(awk -v a="$t0" -v b="$(now)" 'BEGIN {print b - a}')
    echo "$(rate "$a" "$(cpu_ns "$pid")" "$t" 1e-6) $(rate "$c" "$(cpu_ns "$server")" "$t" 1e-6) $(rate "$b" "$(vcsw "$pid")" "$t")"
}
stop_pid() { kill "$1" 2>/dev/null; for _ in $(seq 100); do [ -d "/proc/$1" ] || return 0; sleep 0.1; done; kill -9 "$1" 2>/dev/null; }

# The island's loop counters come from its live-state dump (a test switch: only answered when
# set), asked for right before and right after its measured window.
dump="$work/dump.json"
export VELMORAN_TEST_LIVE_STATE="Z:${dump//\//\\}"
# "passes busy_ns seconds" of the island's loop at this moment.
loop_counters() {
    local p b try
    for try in 1 2 3; do
        rm -f "$dump"
        "$run" "$build/testbin/island_test_peer.exe" dump > /dev/null 2>&1 || continue
        p=$(grep -o '"loopPasses":[0-9]*' "$dump" | cut -d: -f2)
        b=$(grep -o '"loopBusyNs":[0-9]*' "$dump" | cut -d: -f2)
        [ -n "$p" ] && [ -n "$b" ] && { echo "$p $b $(now)"; return; }
    done
    echo "island_bench: the island's loop counters could not be read" >&2
    echo "0 0 $(now)"
}
# Milliseconds per pass outside the wait, and passes per second, between two readings.
pass_figures() {
    awk -v p0="$1" -v b0="$2" -v t0="$3" -v p1="$4" -v b1="$5" -v t1="$6" \
        'BEGIN {n = p1 - p0; if (n <= 0 || t1 <= t0) {print "- -"; exit} printf "%.4f %.1f\n", (b1 - b0) / n / 1e6, n / (t1 - t0)}'
}

ic=(); is=(); iw=(); fc=(); fs=(); fw=(); pc=(); ps_=(); pw=(); ipass=(); fpass=(); qpass=(); ip=0; rp=0
for n in 1 2 3; do
    env -u VELMORAN_PARENT_PID "$run" cmd.exe /c "set APPDATA=$appdata&& $island_exe" > /dev/null 2>&1 &
    island_job=$!
    children+=("$island_job")
    island=$(pid_by_path "$island_exe") || { echo "the island did not start"; exit 1; }
    children+=("$island")
    if [ "$n" = 1 ]; then
        # The one-frame Direct2D program beside the first island: the floor of its memory.
        "$run" "$build/testbin/island_reference_frame.exe" 60 > /dev/null 2>&1 &
        ref_job=$!
        children+=("$ref_job")
        ref=$(wine_pid "$ref_job" island_reference_frame.exe) || { echo "the reference program did not start"; exit 1; }
        children+=("$ref")
    fi
    sleep "${VELMORAN_BENCH_SETTLE:-20}"  # start-up, the first frames and the first polls (slow on a loaded machine)
    [ -d "/proc/$island" ] || { echo "the island ended at once (is another one running in this Wine prefix?)"; exit 1; }
    # The reference's memory is read beside the first island; it ends before the measuring.
    [ "$n" = 1 ] && { ip=$(private_kb "$island"); rp=$(private_kb "$ref"); stop_pid "$ref"; wait "$ref_job" 2>/dev/null; }
    read -r p0 b0 t0 < <(loop_counters)
    read -r c s w < <(measure "$island" "$server")
    read -r p1 b1 t1 < <(loop_counters)
    ic+=("$c"); is+=("$s"); iw+=("$w")
    read -r ims irate < <(pass_figures "$p0" "$b0" "$t0" "$p1" "$b1" "$t1")
    ipass+=("$ims")
    stop_pid "$island"; wait "$island_job" 2>/dev/null

    # The floor counts its passes from its second second to its end, a little after the window.
    rm -f "$work/floor.txt" "$work/polls.txt"
    "$run" "$build/testbin/island_wait_floor.exe" $((window + 4)) 2 "Z:${work//\//\\}\\floor.txt" > /dev/null 2>&1 &
    floor_job=$!
    children+=("$floor_job")
    floor=$(wine_pid "$floor_job" island_wait_floor.exe) || { echo "the floor program did not start"; exit 1; }
    children+=("$floor")
    sleep 2
    read -r c s w < <(measure "$floor" "$server")
    fc+=("$c"); fs+=("$s"); fw+=("$w")
    wait "$floor_job" 2>/dev/null
    read -r _ fp _ fb < "$work/floor.txt" 2>/dev/null || { fp=0; fb=0; }
    read -r fms frate < <(pass_figures 0 0 0 "${fp:-0}" "${fb:-0}" $((window + 2)))
    fpass+=("$fms")

    # The floor with the polls, started as the island is (its APPDATA, so the progress file it
    # looks at is the island's).
    polls_exe="Z:${build//\//\\}\\testbin\\island_wait_floor.exe"
    env -u VELMORAN_PARENT_PID "$run" cmd.exe /c "set APPDATA=$appdata&& $polls_exe $((window + 4)) 2 Z:${work//\//\\}\\polls.txt polls" > /dev/null 2>&1 &
    polls_job=$!
    children+=("$polls_job")
    pollsp=$(pid_by_path "$polls_exe") || { echo "the polls floor did not start"; exit 1; }
    children+=("$pollsp")
    sleep 2
    read -r c s w < <(measure "$pollsp" "$server")
    pc+=("$c"); ps_+=("$s"); pw+=("$w")
    wait "$polls_job" 2>/dev/null
    for _ in $(seq 50); do [ -s "$work/polls.txt" ] && break; sleep 0.1; done
    read -r _ qp _ qb < "$work/polls.txt" 2>/dev/null || { qp=0; qb=0; }
    read -r qms qrate < <(pass_figures 0 0 0 "${qp:-0}" "${qb:-0}" $((window + 2)))
    qpass+=("$qms")
    echo "run $n: island cpu ${ic[-1]} + wineserver ${is[-1]} ms/s, wake-ups/s ${iw[-1]};" \
         "floor cpu ${fc[-1]} + wineserver ${fs[-1]} ms/s, wake-ups/s ${fw[-1]};" \
         "polls floor cpu ${pc[-1]} + wineserver ${ps_[-1]} ms/s, wake-ups/s ${pw[-1]}"
    echo "       pass outside the wait: island $ims ms at $irate passes/s; floor $fms ms at $frate passes/s;" \
         "polls floor $qms ms at $qrate passes/s"
    echo "       island / floor $(awk -v a="${ic[-1]}" -v b="${is[-1]}" -v c="${fc[-1]}" -v d="${fs[-1]}" 'BEGIN {printf "%.2f", (a + b) / (c + d)}') x;" \
         "island / polls floor $(awk -v a="${ic[-1]}" -v b="${is[-1]}" -v c="${pc[-1]}" -v d="${ps_[-1]}" 'BEGIN {printf "%.2f", (a + b) / (c + d)}') x;" \
         "polls floor / floor $(awk -v a="${pc[-1]}" -v b="${ps_[-1]}" -v c="${fc[-1]}" -v d="${fs[-1]}" 'BEGIN {printf "%.2f", (a + b) / (c + d)}') x"
done
echo "load after: $(uptime)"
mi=$(median "${ic[@]}"); ms=$(median "${is[@]}"); mw=$(median "${iw[@]}")
mf=$(median "${fc[@]}"); mfs=$(median "${fs[@]}"); mfw=$(median "${fw[@]}")
# The ratio of each run pairs the island with the floor measured right after it.
ratios=(); wratios=(); pratios=(); ppratios=()
for n in 0 1 2; do
    ratios+=("$(awk -v a="${ic[$n]}" -v b="${is[$n]}" -v c="${fc[$n]}" -v d="${fs[$n]}" 'BEGIN {printf "%.2f", (a + b) / (c + d)}')")
    wratios+=("$(awk -v a="${iw[$n]}" -v b="${fw[$n]}" 'BEGIN {printf "%.2f", a / b}')")
    pratios+=("$(awk -v a="${ic[$n]}" -v b="${is[$n]}" -v c="${pc[$n]}" -v d="${ps_[$n]}" 'BEGIN {printf "%.2f", (a + b) / (c + d)}')")
    ppratios+=("$(awk -v a="${pc[$n]}" -v b="${ps_[$n]}" -v c="${fc[$n]}" -v d="${fs[$n]}" 'BEGIN {printf "%.2f", (a + b) / (c + d)}')")
done
echo "island idle pill     cpu $mi + wineserver $ms ms/s  wake-ups/s $mw  (median of 3)"
echo "floor (16 ms wait)   cpu $mf + wineserver $mfs ms/s  wake-ups/s $mfw  (median of 3)"
echo "polls floor          cpu $(median "${pc[@]}") + wineserver $(median "${ps_[@]}") ms/s  wake-ups/s $(median "${pw[@]}")  (median of 3)"
echo "island / floor       cpu + wineserver $(median "${ratios[@]}") x  wake-ups $(median "${wratios[@]}") x  (median of the 3 runs' ratios)"
echo "island / polls floor cpu + wineserver $(median "${pratios[@]}") x;  polls floor / floor $(median "${ppratios[@]}") x  (medians)"
echo "pass outside the wait island $(median "${ipass[@]}") ms  floor $(median "${fpass[@]}") ms  polls floor $(median "${qpass[@]}") ms  (median of 3)"
echo "private memory       island $((ip / 1024)) MB  reference $((rp / 1024)) MB  island above reference $(((ip - rp) / 1024)) MB"
