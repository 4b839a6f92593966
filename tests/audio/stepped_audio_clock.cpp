/*
 * Implements the hand-stepped clock. A sleeper records its wake time in wakeAt_ under mu_ and
 * waits on changed_. advance() moves now_ forward to the earliest recorded wake time or the
 * target, whichever comes first. Before each move it waits until no sleeper's wake time is at or
 * before now_. Sleeps, wake-ups, interrupts and time steps each notify changed_, so both sides
 * re-check their conditions.
 */
#include "tests/audio/stepped_audio_clock.h"

#include <algorithm>

using std::chrono::microseconds;

microseconds SteppedAudioClock::now() {
    MutexLock lock(mu_);
    return now_;
}

bool SteppedAudioClock::sleepFor(microseconds time) {
    UniqueLock lock(mu_);
    if (interrupted_) return false;
    // A negative duration is clamped to zero, so a sleep never asks to wake before the present
    // time.
    const microseconds wakeAt = now_ + std::max(time, microseconds(0));
    wakeAt_.push_back(wakeAt);
    // This wakes a settle() or advance() that is waiting for this thread to go to sleep.
    changed_.notify_all();
    changed_.wait(lock.native(), [&]() REQUIRES(mu_) { return interrupted_ || now_ >= wakeAt; });
    // Only one matching entry is removed. Two sleepers with the same wake time each take out one
    // copy.
    wakeAt_.erase(std::find(wakeAt_.begin(), wakeAt_.end(), wakeAt));
    changed_.notify_all();
    return !interrupted_;
}

void SteppedAudioClock::interrupt() {
    MutexLock lock(mu_);
    interrupted_ = true;
    changed_.notify_all();
}

void SteppedAudioClock::resume() {
    MutexLock lock(mu_);
    interrupted_ = false;
}

bool SteppedAudioClock::settled() {
    // This is false with no sleeper at all. It is also false while any sleeper's wake time is at
    // or before now_, because that thread has yet to wake and erase its entry. With wakeAt_ {10,
    // 30} and now_ 10, it stays false until the sleeper at 10 leaves.
    return !wakeAt_.empty() && *std::min_element(wakeAt_.begin(), wakeAt_.end()) > now_;
}

bool SteppedAudioClock::settle() {
    UniqueLock lock(mu_);
    return changed_.wait_for(lock.native(), SETTLE_LIMIT, [this]() REQUIRES(mu_) { return settled(); });
}

bool SteppedAudioClock::advance(microseconds step) {
    UniqueLock lock(mu_);
    const microseconds target = now_ + step;
    for (;;) {
        if (!changed_.wait_for(lock.native(), SETTLE_LIMIT, [this]() REQUIRES(mu_) { return settled(); }))
            return false;
        if (now_ >= target) return true;
        // Example: now_ 0, step 50, one sleeper at 20. now_ becomes 20. If that thread then sleeps
        // until 40, now_ becomes 40, then 50, and the next pass returns true.
        now_ = std::min(target, *std::min_element(wakeAt_.begin(), wakeAt_.end()));
        changed_.notify_all();
    }
}
