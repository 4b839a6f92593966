#!/usr/bin/env bash
# Runs every fuzzer of BUILD_DIR (built with -DHV_FUZZ=ON, target hv_fuzzers)
# for a bounded time on a copy of its seed corpus, all at once. Fails if any crashes.
# Usage: scripts/run-fuzzers.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:?usage: run-fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
targets=(xml_scanner config_reader nv12_convert)
# The fuzzers run side by side: each for its time of the clock, so the phase takes SECONDS
# however many there are (on a small machine each then runs fewer inputs).
declare -A pids
for target in "${targets[@]}"; do
  bin="$build/tests/fuzz/fuzz_$target"
  [ -x "$bin" ] || { echo "missing fuzzer $bin" >&2; exit 1; }
  mkdir -p "$work/$target"
  cp "$root/tests/fuzz/corpus/$target/"* "$work/$target/"
  echo "== fuzz $target for ${seconds}s"
  "$bin" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/$target-" "$work/$target" >"$work/$target.log" 2>&1 &
  pids[$target]=$!
done
failed=0
for target in "${targets[@]}"; do
  if ! wait "${pids[$target]}"; then
    tail -60 "$work/$target.log" >&2
    for crash in "$work/$target"-*; do
      [ -e "$crash" ] && cp "$crash" "$build/" && echo "crash input kept: $build/$(basename "$crash")" >&2
    done
    echo "FUZZER FAILED: $target" >&2
    failed=1
    continue
  fi
  grep -E "^Done|stat::number_of_executed_units" "$work/$target.log" | tail -1 || true
  echo "fuzzer passed: $target"
done
[ "$failed" = 0 ] || exit 1
echo "fuzzers passed"
