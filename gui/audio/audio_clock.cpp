/*
 * Implements the steady AudioClock. now() reads the steady clock. Sleeps are condition-variable
 * waits that end early when the interrupted flag is set. The flag stays set after interrupt, so
 * later sleeps return false at once until resume clears it.
 */
#include "gui/audio/audio_clock.h"

#include <condition_variable>

#include "platform/mutex.h"

namespace {
class SteadyAudioClock final : public AudioClock {
public:
    std::chrono::microseconds now() override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }

    bool sleepFor(std::chrono::microseconds time) override {
        UniqueLock lock(mu_);
        // wait_for returns the predicate's value, so a sleep that runs its full time yields true.
        return !wake_.wait_for(lock.native(), time, [this]() REQUIRES(mu_) { return interrupted_; });
    }

    void interrupt() override {
        MutexLock lock(mu_);
        interrupted_ = true;
        wake_.notify_all();
    }

    void resume() override {
        MutexLock lock(mu_);
        interrupted_ = false;
    }

private:
    Mutex mu_;
    std::condition_variable wake_;  // waited on with mu_
    bool interrupted_ GUARDED_BY(mu_) = false;
};
}  // namespace

std::shared_ptr<AudioClock> makeSteadyAudioClock() { return std::make_shared<SteadyAudioClock>(); }
