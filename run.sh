#!/usr/bin/env bash
# Installs what is missing, builds a release build in build/release and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# -O2: GCC 12 reports false -Wrestrict errors on some std::string code at -O3.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DHV_BUILD_TESTS=OFF -DHV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target halvorine-vivuvoz
exec build/release/gui/halvorine-vivuvoz "$@"
