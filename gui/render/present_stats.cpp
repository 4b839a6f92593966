/*
 * Keeps process-wide present counters in one lazily created object behind a mutex; the interval
 * knob switches it on once. The GUI and render threads add to it, and whichever call finds the
 * interval has elapsed writes the log lines while it holds the lock. With the interval at 0, every
 * entry point returns before locking, so nothing is counted.
 */
#include "gui/render/present_stats.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "gui/diag/gui_log.h"
#include "gui/render/age_buckets.h"
#include "platform/mutex.h"
#include "platform/env_knobs.h"

namespace {
using Clock = std::chrono::steady_clock;
// A presented frame older than this counts as late.
constexpr auto LATE = std::chrono::milliseconds(80);

// Counted on the GUI thread and on the render threads.
struct PresentStats {
    double intervalSeconds = 0;  // 0: off; set once at the first call, read-only after
    Mutex mu;
    uint64_t presented GUARDED_BY(mu) = 0;
    uint64_t dropped GUARDED_BY(mu) = 0;
    uint64_t late GUARDED_BY(mu) = 0;      // presented frames older than LATE
    double oldestMs GUARDED_BY(mu) = 0;    // since the previous line
    std::array<uint64_t, AGE_BUCKETS> ages GUARDED_BY(mu){};  // presented frames by age bucket, since start
    std::map<int, std::pair<unsigned long long, unsigned long long>> cameras GUARDED_BY(mu);  // camera -> presented, replaced
    Clock::time_point lastLog GUARDED_BY(mu) = Clock::now();
};

PresentStats& stats() {
    static PresentStats s;
    static std::once_flag once;
    // call_once sets the interval before any caller reads it, so the later reads of
    // intervalSeconds without the lock see a value that no thread writes again.
    std::call_once(once, [] {
        const double seconds = statsIntervalSeconds();
        if (seconds > 0) s.intervalSeconds = seconds;
    });
    return s;
}

void logWhenDue(PresentStats& s) REQUIRES(s.mu) {
    const Clock::time_point now = Clock::now();
    // lastLog starts when the object is created, so the first line comes no earlier than one
    // interval after the first call; the check runs under mu, so only one caller logs per
    // interval.
    if (std::chrono::duration<double>(now - s.lastLog).count() < s.intervalSeconds) return;
    s.lastLog = now;
    unsigned long long replaced = 0;
    // The replaced total is the sum of each camera's latest reported count, not a counter of its
    // own.
    for (const auto& [camera, counts] : s.cameras) replaced += counts.second;
    guiLog("[gui] stats: presented=%llu dropped=%llu replaced=%llu late=%llu oldest_ms=%.0f\n",
           static_cast<unsigned long long>(s.presented), static_cast<unsigned long long>(s.dropped), replaced,
           static_cast<unsigned long long>(s.late), s.oldestMs);
    // Only oldestMs is reset for each line; the other counters and the age buckets keep running
    // from the start.
    s.oldestMs = 0;
    std::string ages;
    for (uint64_t n : s.ages) ages += " " + std::to_string(n);
    guiLog("[gui] stats ages:%s\n", ages.c_str());
    for (const auto& [camera, counts] : s.cameras)
        guiLog("[gui] stats camera %d: presented=%llu replaced=%llu\n", camera, counts.first, counts.second);
}
}  // namespace

void presentStatsFramePresented(Clock::time_point posted) {
    PresentStats& s = stats();
    if (s.intervalSeconds <= 0) return;
    // An empty posted time counts as age zero: the frame still adds to presented but is never late
    // and skips the age buckets.
    const Clock::duration age = posted == Clock::time_point{} ? Clock::duration::zero() : Clock::now() - posted;
    MutexLock lock(s.mu);
    ++s.presented;
    if (age > LATE) ++s.late;
    const double ms = std::chrono::duration<double, std::milli>(age).count();
    s.oldestMs = std::max(s.oldestMs, ms);
    if (posted != Clock::time_point{}) ++s.ages[static_cast<size_t>(ageBucket(ms))];
    logWhenDue(s);
}

void presentStatsCamera(int camera, unsigned long long presented, unsigned long long replaced) {
    PresentStats& s = stats();
    if (s.intervalSeconds <= 0) return;
    MutexLock lock(s.mu);
    // Assigns rather than adds, because callers pass running totals; the camera's line then shows
    // its latest report.
    s.cameras[camera] = {presented, replaced};
}

void presentStatsFrameDropped() {
    PresentStats& s = stats();
    if (s.intervalSeconds <= 0) return;
    MutexLock lock(s.mu);
    ++s.dropped;
    logWhenDue(s);
}
