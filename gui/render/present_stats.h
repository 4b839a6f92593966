#pragma once
// Opt-in present counters for the wall benchmark. With HV_STATS_INTERVAL_S=N
// (seconds, > 0) in the environment the GUI thread logs
//   "[gui] stats: presented=<n> dropped=<n>"
// at most once every N seconds, totals since start: presented counts decoded
// frames that reached the screen, dropped counts frames that were uploaded to
// a cell and replaced (or forgotten) before they were ever presented.
// Without the variable nothing is counted or logged. GUI thread only.

void presentStatsFramePresented();
void presentStatsFrameDropped();
