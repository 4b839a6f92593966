#pragma once
// The command worker's clock: monotonic milliseconds (steady_clock), so no
// timer of the worker jumps when the wall clock is set.
#include <chrono>
#include <cstdint>

inline int64_t controlNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
