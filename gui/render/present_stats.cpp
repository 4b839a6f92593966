#include "gui/render/present_stats.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "gui/diag/gui_log.h"

namespace {
using Clock = std::chrono::steady_clock;

struct PresentStats {
    double intervalSeconds = 0;  // 0: off
    uint64_t presented = 0;
    uint64_t dropped = 0;
    Clock::time_point lastLog = Clock::now();
};

PresentStats& stats() {
    static PresentStats s = [] {
        PresentStats init;
        const char* text = std::getenv("HV_STATS_INTERVAL_S");
        const double seconds = text ? std::atof(text) : 0;
        if (seconds > 0 && seconds < 86400) init.intervalSeconds = seconds;
        return init;
    }();
    return s;
}

void logWhenDue(PresentStats& s) {
    const Clock::time_point now = Clock::now();
    if (std::chrono::duration<double>(now - s.lastLog).count() < s.intervalSeconds) return;
    s.lastLog = now;
    guiLog("[gui] stats: presented=%llu dropped=%llu\n", static_cast<unsigned long long>(s.presented),
           static_cast<unsigned long long>(s.dropped));
}
}  // namespace

void presentStatsFramePresented() {
    PresentStats& s = stats();
    if (s.intervalSeconds <= 0) return;
    ++s.presented;
    logWhenDue(s);
}

void presentStatsFrameDropped() {
    PresentStats& s = stats();
    if (s.intervalSeconds <= 0) return;
    ++s.dropped;
    logWhenDue(s);
}
