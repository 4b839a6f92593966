#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build (GCC);
# the whole tree built with clang, checking the lock annotations, under
# AddressSanitizer + UndefinedBehaviorSanitizer, with the window tests labelled
# gui_san in the real window and the program started and closed once;
# ThreadSanitizer (clang) for the concurrency tests; the normal build installed into a
# temporary prefix and started and closed from there; the fuzzers for a bounded
# time. Each configuration is built once. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh --test

JOBS=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
# Tests use only loopback; keep PulseAudio out so ALSA tests use their own config.
unset PULSE_SERVER || true

source scripts/xvfb.sh
start_xvfb

phase() { echo "== $1 (at ${SECONDS}s)"; }
phase "normal build"
# The benchmarks are built by the clang phase below, which builds the whole tree; nothing here runs them.
cmake -S . -B build/test -G Ninja -DHV_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DHV_BUILD_BENCH=OFF >/dev/null
cmake --build build/test -j"$JOBS"
ctest --test-dir build/test -j"$JOBS" --output-on-failure -LE gui | tee build/test/ctest-summary.log
# The programs in a real window run last and two at a time: X input timing suffers under full load.
ctest --test-dir build/test -j2 --output-on-failure -L gui --repeat until-pass:2 | tee -a build/test/ctest-summary.log

phase "clang with address + undefined behaviour sanitizers: the whole tree, lock analysis (-Wthread-safety)"
# One clang build serves two checks: everything (program, tests, benchmarks) compiles with clang's
# -Wthread-safety as an error (the lock annotations, see platform/thread_annotations.h), and the
# tests run under AddressSanitizer + UndefinedBehaviorSanitizer. At full parallel load under the
# sanitizers a stream test against the RTSP test server failed once in several runs (one picture off
# after the server's loop) and never when run alone; such a test gets one more run (a real fault
# fails both).
CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DHV_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
  -DHV_SANITIZE=address,undefined -DHV_BUILD_GUI=ON -DHV_BUILD_TESTS=ON -DHV_BUILD_BENCH=ON >/dev/null
cmake --build build/asan -j"$JOBS"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The sanitizers make decoding 5-15 times dearer: at their usual nice 10 the stream threads would then
# lose to the other test programs ctest runs beside them, and the stream tests would measure the
# scheduler. The priority itself is measured by the wall benchmark; these phases check memory and races.
export HV_STREAM_NICE=0
ctest --test-dir build/asan -j"$JOBS" --output-on-failure -LE nosan --repeat until-pass:2 \
  | tee -a build/test/ctest-summary.log
# The real window under the sanitizers: cameras, snapshots, recordings, layout editing, and the
# close both ways (Alt+F4, File > Exit); two at a time like the window tests above. The render
# threads set up slowly in this build (their first pictures show seconds after the frames' hand-over):
# the tests wait for the pictures on the screen.
ctest --test-dir build/asan -j2 --output-on-failure -L gui_san --repeat until-pass:2 \
  | tee -a build/test/ctest-summary.log
# The clang-built program once more on its own: started with a fresh data folder and closed; it must
# end by itself with status 0 and no sanitizer report.
./scripts/start-and-close.sh build/asan/gui/halvorine-vivuvoz
unset ASAN_OPTIONS UBSAN_OPTIONS

phase "thread sanitizer (concurrency tests)"
# With clang, like the phase above: the test programs share its precompiled header, which makes this
# build about a quarter of GCC's on a small machine.
CC=clang CXX=clang++ cmake -S . -B build/tsan-clang -G Ninja -DHV_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
  -DHV_SANITIZE=thread -DHV_BUILD_GUI=OFF -DHV_BUILD_BENCH=OFF >/dev/null
# Only the programs labelled for it are built here (the names of a second run of a program are no
# build targets and are left out).
build_targets_of() {
  local dir=$1; shift
  comm -12 <(ctest --test-dir "$dir" -N "$@" | awk '/Test +#/ {print $3}' | sort -u) \
    <(ninja -C "$dir" -t targets all | sed 's/:.*//' | sort -u)
}
cmake --build build/tsan-clang -j"$JOBS" --target $(build_targets_of build/tsan-clang -L tsan)
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan-clang -j"$JOBS" --output-on-failure -L tsan \
  | tee -a build/test/ctest-summary.log
unset HV_STREAM_NICE

phase "install"
# The normal build installed into a temporary prefix: desktop entry, icons and AppStream file
# checked, and the installed program started and closed from there.
./scripts/check-install.sh build/test

if [ -d tests/fuzz ]; then
  phase "fuzzers"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DHV_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHV_FUZZ=ON \
    -DHV_BUILD_GUI=OFF -DHV_BUILD_BENCH=OFF -DHV_BUILD_TESTS=ON >/dev/null
  cmake --build build/fuzz -j"$JOBS" --target hv_fuzzers
  ./scripts/run-fuzzers.sh build/fuzz | tee -a build/test/ctest-summary.log
fi
total=0; failed=0
while read -r line; do
  total=$((total + $(echo "$line" | sed -E 's/.* out of ([0-9]+).*/\1/')))
  failed=$((failed + $(echo "$line" | sed -E 's/.*, ([0-9]+) tests failed.*/\1/')))
done < <(grep -E '^[0-9]+% tests passed' build/test/ctest-summary.log)
# Each fuzzer that ran its time without a crash counts as one passed test.
fuzzed=$(grep -c '^fuzzer passed: ' build/test/ctest-summary.log || true)
total=$((total + fuzzed))
echo "== all tests passed (in ${SECONDS}s)"
echo "tests: $((total - failed)) passed, $failed failed"
