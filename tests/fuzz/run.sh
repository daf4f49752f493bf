#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time from its seed corpus.
#   GM_FUZZ_SECONDS  seconds per target (default 60)
#   GM_FUZZ_BUILD    build folder (default build-fuzz at the top of the tree)
#   GM_FUZZ_JOBS     build jobs, and targets run at once, each for its full time (default: the
#                    number of processors)
#   GM_FUZZ_TARGETS  targets to run (default: numbers grids mif shp)
# A target that finds a crash, a sanitizer report, a timeout or memory past the limits leaves
# its input in <build>/artifacts and the script exits 1. The seed corpora are not changed: each
# run grows a scratch copy.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${GM_FUZZ_SECONDS:-60}"
build="${GM_FUZZ_BUILD:-$root/build-fuzz}"
jobs="${GM_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"
targets="${GM_FUZZ_TARGETS:-numbers grids mif shp}"

if ! command -v clang++ >/dev/null; then
  echo "ERROR - clang++ is not installed (scripts/setup.sh installs it)." >&2
  exit 1
fi
cmake -S "$here" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

mkdir -p "$build/artifacts"

# Runs one target from a scratch copy of its corpus; its log in <build>/fuzz_<target>.log.
fuzz() {
  local t=$1 work
  work="$(mktemp -d)"
  cp -r "$here/corpus/$t/." "$work/"
  local dict=()
  if [ -f "$here/$t.dict" ]; then dict=(-dict="$here/$t.dict"); fi
  # Sizes that are not checked before allocation show as findings: an RSS limit of 2 GB and a
  # limit of 256 MB on any single allocation (inputs are at most 64 KB).
  local status=0
  ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=256 \
      -timeout=20 -max_len=65536 -print_final_stats=1 "${dict[@]}" \
      -artifact_prefix="$build/artifacts/$t-" "$work" >"$build/fuzz_$t.log" 2>&1 || status=$?
  rm -rf "$work"
  return "$status"
}

# As many targets at once as there are build jobs, each for its full time; then each one's end,
# in order.
declare -A pid
running=0
for t in $targets; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "== fuzz_$t: ${seconds} s"
  fuzz "$t" &
  pid[$t]=$!
  running=$((running + 1))
done
passed=0
failed=0
for t in $targets; do
  if wait "${pid[$t]}"; then
    passed=$((passed + 1))
    echo "fuzz_$t:"
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$build/fuzz_$t.log" | tail -2 || true
  else
    failed=$((failed + 1))
    echo "fuzz_$t FAILED: see $build/fuzz_$t.log and $build/artifacts/"
    grep -E "ERROR|FINDING|SUMMARY|runtime error" "$build/fuzz_$t.log" | head -20 || true
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
