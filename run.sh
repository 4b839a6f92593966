#!/usr/bin/env bash
# Installs what is missing, builds a release build in build/release and starts the program.
#   ./run.sh [-j N] [program arguments...]
# The build uses N jobs, else $CMAKE_BUILD_PARALLEL_LEVEL, else every core.
set -euo pipefail
cd "$(dirname "$0")"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
case "${1:-}" in
  -j) jobs="${2:?-j needs a number}"; shift 2 ;;
  -j*) jobs="${1#-j}"; shift ;;
esac
case "$jobs" in
  '' | *[!0-9]* | 0) echo "run.sh: the job count must be a positive number, not '$jobs'" >&2; exit 2 ;;
esac
./scripts/install-deps.sh
# -O2: GCC 12 reports false -Wrestrict errors on some std::string code at -O3.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DHV_BUILD_TESTS=OFF -DHV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$jobs" --target halvorine-vivuvoz
exec build/release/gui/halvorine-vivuvoz "$@"
