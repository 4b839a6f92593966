/*
 * Keeps a program-wide count of live decode attempts at each decode level and logs a stream's
 * stats line when the interval set in the environment has passed. Each DecodeLevelCount adds one
 * to its level's counter when made, moves that one on set() and takes it away when destroyed.
 * streamStatsLogWhenDue reads those counters together with the stream's atomic totals.
 */
#include "core/connection/stream_stats.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/connection/stream_engine.h"
#include "core/core_log.h"
#include "core/runtime_records.h"
#include "platform/env_knobs.h"

namespace {
// The logging interval in ms; 0 when off.
int64_t statsIntervalMs() {
    // Worked out once, on the first call: 2.5 s gives 2500 ms, and a result of 0 or less turns
    // logging off.
    static const int64_t interval = static_cast<int64_t>(statsIntervalSeconds() * 1000);
    return interval;
}

// Attempts at each decode level, program-wide.
std::atomic<int> levelCounts[DECODE_LEVEL_COUNT];

std::atomic<int>& countOf(DecodeLevel level) { return levelCounts[static_cast<int>(level)]; }
}  // namespace

DecodeLevelCount::DecodeLevelCount() { countOf(level_).fetch_add(1); }

DecodeLevelCount::~DecodeLevelCount() { countOf(level_).fetch_sub(1); }

void DecodeLevelCount::set(DecodeLevel level) {
    // Moving to the same level would change nothing, so it returns early.
    if (level == level_) return;
    countOf(level).fetch_add(1);
    countOf(level_).fetch_sub(1);
    level_ = level;
}

void streamStatsLogWhenDue(const StreamState* s, int64_t& lastLogMs, DecodeLevel level, const DecodeLag& lag) {
    const int64_t interval = statsIntervalMs();
    if (interval <= 0) return;
    const int64_t now = monotonicMs();
    // A zero stamp logs at once; with a 5000 ms interval, a call 3000 ms after the last line
    // returns.
    if (lastLogMs != 0 && now - lastLogMs < interval) return;
    lastLogMs = now;
    char keep[16] = "all";
    // The smaller keep is shown; a 32-bit number has at most ten digits, so it fits in keep.
    const uint32_t kept = std::min(lag.keep, lag.shedKeep);
    if (kept != DECODE_KEEP_ALL) std::snprintf(keep, sizeof keep, "%u", kept);
    coreLog("[stream] stats: camera %d submitted=%llu refused=%llu shed=%llu pool_misses=%llu decode=%s levels=%d/%d/%d/%d "
            "lag_ms=%lld keep=%s skipped=%llu broken=%llu",
            s->camera, static_cast<unsigned long long>(s->frames_submitted.load()),
            static_cast<unsigned long long>(s->frames_refused.load()),
            static_cast<unsigned long long>(s->frames_shed.load()),
            static_cast<unsigned long long>(s->pool_misses.load()), decodeLevelName(level),
            countOf(DecodeLevel::Full).load(), countOf(DecodeLevel::NonRef).load(),
            countOf(DecodeLevel::Prefix).load(), countOf(DecodeLevel::KeyOnly).load(),
            static_cast<long long>(lag.lagMs), keep,
            static_cast<unsigned long long>(s->frames_skipped.load()),
            static_cast<unsigned long long>(s->frames_broken.load()));
}
