#pragma once
// The program's one clock for timers, deadlines and watchdogs: monotonic
// milliseconds (steady_clock), so nothing jumps when the wall clock is set.
#include <chrono>
#include <cstdint>

inline int64_t monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
