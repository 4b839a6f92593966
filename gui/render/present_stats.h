#pragma once
// Opt-in present counters for the wall benchmark. With HV_STATS_INTERVAL_S=N
// (seconds, > 0) in the environment the GUI thread logs
//   "[gui] stats: presented=<n> dropped=<n> replaced=<n>"
// at most once every N seconds, totals since start: presented counts decoded
// frames that reached the screen, dropped counts frames that were uploaded to
// a cell and replaced (or forgotten) before they were ever presented, replaced
// counts frames replaced by a newer one while waiting for the frame clock.
// After it, one line per camera seen:
//   "[gui] stats camera <c>: presented=<n> replaced=<n>"
// (presented here: frames handed to the cell's presenter).
// Without the variable nothing is counted or logged. Any thread.

void presentStatsFramePresented();
void presentStatsFrameDropped();
// The camera's totals so far (kept for the next line).
void presentStatsCamera(int camera, unsigned long long presented, unsigned long long replaced);
