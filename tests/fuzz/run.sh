#!/bin/bash
# The fuzz stage: builds every fuzz target natively (clang 14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz, runs each over its seed corpus in
# tests/fuzz/corpus/<target>/, then fuzzes it for SECONDS (default 20; 0 runs the corpus only),
# several targets at once. New inputs go to build/fuzz/corpus/<target>/, a fault's input to
# build/fuzz/artifacts/<target>/ (copy it into the seed corpus to keep it as a regression case).
# Fails on any sanitizer report, crash, hang (25 s on one input) or memory use above 2 GB.
#   bash tests/fuzz/run.sh [SECONDS] [TARGET...]
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VELMORAN_FUZZ_BUILD_DIR:-$root/build/fuzz}"
seconds="${1:-20}"
[ $# -gt 0 ] && shift
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: bash tests/fuzz/run.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
jobs="${VELMORAN_FUZZ_JOBS:-$(( $(nproc) / 2 ))}"
[ "$jobs" -lt 1 ] && jobs=1

mkdir -p "$build"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if ! cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
       "${launcher[@]}" >"$build/configure.log" 2>&1; then
  cat "$build/configure.log"
  echo "fuzz: configuring the fuzz build failed"
  exit 1
fi
if ! cmake --build "$build" --parallel "$(nproc)"; then
  echo "fuzz: building the fuzz targets failed"
  exit 1
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets <"$build/targets.txt"
fi

rm -rf "$build/results" "$build/logs"
mkdir -p "$build/results" "$build/logs"
export root build seconds
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
command -v llvm-symbolizer-14 >/dev/null 2>&1 && export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-14)"

# The first line of the log that says what went wrong.
first_fault() {
  grep -m1 -E 'runtime error|fuzz check failed|==[0-9]+==ERROR|ALARM|out-of-memory|SUMMARY' "$1" | tail -c 300
}
export -f first_fault

run_one() {
  local t="$1"
  local bin="$build/$t" seeds="$root/tests/fuzz/corpus/$t" scratch="$build/corpus/$t"
  local artifacts="$build/artifacts/$t/" log="$build/logs/$t.log" result="$build/results/$t"
  local options=(-timeout=25 -rss_limit_mb=2048 -artifact_prefix="$artifacts")
  if [ ! -x "$bin" ]; then
    echo "FAILED: no such target" >"$result"
    return
  fi
  mkdir -p "$scratch" "$artifacts"
  local inputs=() f
  if [ -d "$seeds" ]; then
    for f in "$seeds"/*; do [ -f "$f" ] && inputs+=("$f"); done
  fi
  if [ ${#inputs[@]} -eq 0 ]; then
    echo "FAILED: no seed corpus in tests/fuzz/corpus/$t" >"$result"
    return
  fi
  # Every seed and every input that once found a fault, once each.
  if ! "$bin" "${options[@]}" "${inputs[@]}" >"$log" 2>&1; then
    echo "FAILED on its corpus: $(first_fault "$log"), input $(grep -E '^Running: ' "$log" | tail -n1 | sed "s#^Running: $root/##")" >"$result"
    return
  fi
  if [ "$seconds" -gt 0 ]; then
    if ! "$bin" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "$scratch" "$seeds" >>"$log" 2>&1; then
      local crash
      crash=$(ls -t "$artifacts" 2>/dev/null | head -n1)
      echo "FAILED while fuzzing: $(first_fault "$log")${crash:+, input in ${artifacts#"$root/"}$crash}" >"$result"
      return
    fi
  fi
  local runs cov
  runs=$(grep -m1 -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$')
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -n1 | grep -oE '[0-9]+$')
  echo "passed (${#inputs[@]} corpus inputs${runs:+, $runs runs in ${seconds} s}${cov:+, coverage $cov})" >"$result"
}
export -f run_one

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}

failed=0
for t in "${targets[@]}"; do
  line=$(cat "$build/results/$t" 2>/dev/null || echo "FAILED: no result")
  echo "fuzz $t: $line"
  if [[ "$line" == FAILED* ]]; then
    failed=1
    [ -f "$build/logs/$t.log" ] && { echo "---- build/fuzz/logs/$t.log (end)"; tail -n 40 "$build/logs/$t.log"; echo "----"; }
  fi
done
exit $failed
