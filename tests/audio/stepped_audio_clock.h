#pragma once
// An audio clock the test moves on by hand. Its time stands still until the
// test steps it; a step waits until the render thread has done all that the
// new time lets it do and sleeps again, so what the device gets depends on the
// code alone, however slowly the machine runs the thread.

#include <chrono>
#include <condition_variable>
#include <vector>

#include "gui/audio/audio_clock.h"
#include "platform/mutex.h"

class SteppedAudioClock final : public AudioClock {
public:
    std::chrono::microseconds now() override;
    bool sleepFor(std::chrono::microseconds time) override;
    void interrupt() override;
    void resume() override;

    // Moves the time on by `step`, stopping at each time a sleeper asked to
    // wake at and waiting there as settle() does: the thread wakes when it
    // asked to, as it would on an idle machine. False when the thread did
    // not settle within SETTLE_LIMIT of real time (it is busy without
    // sleeping, or blocked elsewhere).
    bool advance(std::chrono::microseconds step);
    // Waits until a thread sleeps on the clock past the present time.
    bool settle();

    // Real time a settle may take on a starved machine before it counts as a fault.
    static constexpr std::chrono::seconds SETTLE_LIMIT{60};

private:
    bool settled() REQUIRES(mu_);

    Mutex mu_;
    std::condition_variable changed_;  // waited on with mu_: time moved, a sleep began or ended
    std::chrono::microseconds now_ GUARDED_BY(mu_){0};
    bool interrupted_ GUARDED_BY(mu_) = false;
    std::vector<std::chrono::microseconds> wakeAt_ GUARDED_BY(mu_);  // one per sleeping thread
};
