#pragma once
// Opt-in present counters for the wall benchmark. With HV_STATS_INTERVAL_S=N
// (seconds, > 0) in the environment the GUI thread logs
//   "[gui] stats: presented=<n> dropped=<n> replaced=<n> late=<n> oldest_ms=<n>"
// at most once every N seconds, totals since start: presented counts decoded
// frames that reached the screen, dropped counts frames that were uploaded to
// a cell and replaced (or forgotten) before they were ever presented, replaced
// counts frames replaced by a newer one while waiting for the frame clock,
// late counts presented frames older than 80 ms (from the moment the core
// posted them to the swap that showed them) and oldest_ms is the oldest frame
// presented since the previous line.
// Then "[gui] stats ages: <n> <n> ..." counts the presented frames by age
// since start, in buckets 5 ms wide below 500 ms, 50 ms wide below 2 s,
// 500 ms wide below 10 s, and one last bucket for older ones.
// After it, one line per camera seen:
//   "[gui] stats camera <c>: presented=<n> replaced=<n>"
// (presented here: frames handed to the cell's presenter).
// Without the variable nothing is counted or logged. Any thread.
#include <chrono>

// posted: when the frame reached the GUI side; empty: its age is not counted.
void presentStatsFramePresented(std::chrono::steady_clock::time_point posted = {});
void presentStatsFrameDropped();
// The camera's totals so far (kept for the next line).
void presentStatsCamera(int camera, unsigned long long presented, unsigned long long replaced);
