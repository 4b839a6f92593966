#include "core/connection/stream_stats.h"

#include "core/connection/stream_engine.h"
#include "core/core_log.h"
#include "core/runtime_records.h"
#include "platform/env_knobs.h"

namespace {
// The logging interval in ms; 0 when off.
int64_t statsIntervalMs() {
    static const int64_t interval = static_cast<int64_t>(statsIntervalSeconds() * 1000);
    return interval;
}
}  // namespace

void streamStatsLogWhenDue(const StreamState* s, int64_t& lastLogMs) {
    const int64_t interval = statsIntervalMs();
    if (interval <= 0) return;
    const int64_t now = monotonicMs();
    if (lastLogMs != 0 && now - lastLogMs < interval) return;
    lastLogMs = now;
    coreLog("[stream] stats: camera %d submitted=%llu refused=%llu shed=%llu pool_misses=%llu", s->camera,
            static_cast<unsigned long long>(s->frames_submitted.load()),
            static_cast<unsigned long long>(s->frames_refused.load()),
            static_cast<unsigned long long>(s->frames_shed.load()),
            static_cast<unsigned long long>(s->pool_misses.load()));
}
