#!/bin/bash
# Benchmark, run by hand: the island's cost as Linux counts it for the Wine processes (Wine's
# own process times of another process read far too high, and Z:\proc cannot be listed).
#   1. island_frame_benchmark.exe: at each of its "@begin"/"@end" phase marks, the CPU of all
#      threads (utime + stime) and the context switches of all threads (wake-ups).
#   2. The shipped velmoran-island.exe with its idle pill beside island_reference_frame.exe
#      (one Direct2D frame, then only GetMessage): CPU and wake-ups per second, three runs and
#      their median, and private memory (Private_Clean + Private_Dirty) of each.
# Usage: bash tests/island/core/island_bench.sh [build folder]
set -u
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${1:-$root/build}"
run="$build/wine-run.sh"
work="$(mktemp -d)"
children=()
cleanup() {
    for pid in "${children[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)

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
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {s += $2} END {print s + 0}'; }
private_kb() { cat "/proc/$1/smaps_rollup" 2>/dev/null | awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s + 0}'; }
now() { date +%s.%N; }
rate() { awk -v a="$1" -v b="$2" -v t="$3" -v k="${4:-1}" 'BEGIN {printf "%.1f", (b - a) * k / t}'; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR + 1) / 2)]}'; }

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
            c0=$(cpu_ticks "$pid"); w0=$(switches "$pid"); t0=$(now) ;;
        "@end "*)
            t=$(awk -v a="$t0" -v b="$(now)" 'BEGIN {print b - a}')
            printf '%-22s linux: cpu ms/s %s  wake-ups/s %s  private %s MB\n' "${line#@end }" \
                "$(rate "$c0" "$(cpu_ticks "$pid")" "$t" "$((1000 / hz))")" "$(rate "$w0" "$(switches "$pid")" "$t")" \
                "$(( $(private_kb "$pid") / 1024 ))" ;;
        *) echo "$line" ;;
    esac
done
exec 3<&-
wait "$job"

echo "== shipped island (idle pill) beside the one-frame Direct2D program"
mkdir -p "$work/appdata/Velmoran"
printf '[Settings]\r\nModules.Weather=0\r\n' > "$work/appdata/Velmoran/island.ini"
# Wine sets APPDATA itself for a program started from Linux; one started by cmd keeps cmd's.
appdata="Z:${work//\//\\}\\appdata"
island_exe="Z:${build//\//\\}\\bin\\velmoran-island.exe"
env -u VELMORAN_PARENT_PID "$run" cmd.exe /c "set APPDATA=$appdata&& $island_exe" > /dev/null 2>&1 &
island_job=$!
children+=("$island_job")
"$run" "$build/testbin/island_reference_frame.exe" 90 > /dev/null 2>&1 &
ref_job=$!
children+=("$ref_job")
island=$(pid_by_path "$island_exe") || { echo "the island did not start"; exit 1; }
ref=$(wine_pid "$ref_job" island_reference_frame.exe) || { echo "the reference program did not start"; exit 1; }
children+=("$island" "$ref")
sleep 15  # start-up, the first frames and the first polls
[ -d "/proc/$island" ] || { echo "the island ended at once (is another one running in this Wine prefix?)"; exit 1; }
ic=(); iw=(); rc=(); rw=()
for n in 1 2 3; do
    a=$(cpu_ticks "$island"); b=$(switches "$island"); c=$(cpu_ticks "$ref"); d=$(switches "$ref"); t0=$(now)
    sleep 5
    t=$(awk -v a="$t0" -v b="$(now)" 'BEGIN {print b - a}')
    ic+=("$(rate "$a" "$(cpu_ticks "$island")" "$t" "$((1000 / hz))")"); iw+=("$(rate "$b" "$(switches "$island")" "$t")")
    rc+=("$(rate "$c" "$(cpu_ticks "$ref")" "$t" "$((1000 / hz))")"); rw+=("$(rate "$d" "$(switches "$ref")" "$t")")
    echo "run $n: island cpu ms/s ${ic[-1]} wake-ups/s ${iw[-1]}; reference cpu ms/s ${rc[-1]} wake-ups/s ${rw[-1]}"
done
ip=$(private_kb "$island"); rp=$(private_kb "$ref")
echo "island idle pill     cpu ms/s $(median "${ic[@]}")  wake-ups/s $(median "${iw[@]}")  (median of 3)"
echo "reference (1 frame)  cpu ms/s $(median "${rc[@]}")  wake-ups/s $(median "${rw[@]}")  (median of 3)"
echo "private memory       island $((ip / 1024)) MB  reference $((rp / 1024)) MB  island above reference $(((ip - rp) / 1024)) MB"
