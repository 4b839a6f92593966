#pragma once
// Opt-in frame counters of a stream for the wall benchmark. With
// HV_STATS_INTERVAL_S=N (seconds, > 0) in the environment the stream thread
// logs "[stream] stats: camera <c> submitted=<n> refused=<n> shed=<n>
// pool_misses=<n> decode=<level> levels=<full>/<nonref>/<prefix>/<keyonly>
// lag_ms=<n> keep=<all|n> skipped=<n> broken=<n>" at most once every N
// seconds (totals of the stream): submitted frames went to the GUI (whole
// pictures only), refused frames were decoded but not posted because every
// frame slot was out, shed frames were decoded but not converted, skipped
// frames were not decoded (the tail of a GOP read too late, or past what the
// cell shows, or after a picture that came in pieces), broken frames were
// decoded but flagged broken by the decoder and not shown; decode is what this
// stream's decoder skips and levels counts the streams of the program at each
// level; lag_ms is how far the last packet was read behind the camera and keep
// how many frames after each key frame are decoded. Without the variable
// nothing is logged. Stream thread only.
#include <cstdint>

#include "core/connection/decode_lag.h"
#include "core/connection/decode_shedding.h"

struct StreamState;

// The decode level of one attempt, counted program-wide while it lives.
class DecodeLevelCount {
public:
    DecodeLevelCount();
    ~DecodeLevelCount();
    DecodeLevelCount(const DecodeLevelCount&) = delete;
    DecodeLevelCount& operator=(const DecodeLevelCount&) = delete;

    DecodeLevel level() const { return level_; }
    void set(DecodeLevel level);

private:
    DecodeLevel level_ = DecodeLevel::Full;
};

// lastLogMs: the caller's own stamp (monotonic ms, 0 before the first line).
void streamStatsLogWhenDue(const StreamState* s, int64_t& lastLogMs, DecodeLevel level, const DecodeLag& lag);
