#pragma once
// Opt-in frame counters of a stream for the wall benchmark. With
// HV_STATS_INTERVAL_S=N (seconds, > 0) in the environment the stream thread
// logs "[stream] stats: camera <c> submitted=<n> refused=<n>" at most once
// every N seconds (totals of the stream): submitted frames went to the GUI,
// refused frames were decoded but not posted because every frame slot was
// out. Without the variable nothing is logged. Stream thread only.
#include <cstdint>

struct StreamState;

// lastLogMs: the caller's own stamp (monotonic ms, 0 before the first line).
void streamStatsLogWhenDue(const StreamState* s, int64_t& lastLogMs);
