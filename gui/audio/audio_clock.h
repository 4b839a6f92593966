#pragma once
// The render thread's time: what time it is and how it sleeps. The output
// plays by the steady clock; a test steps a clock of its own, so what the
// device gets follows from the code, not from how a busy machine schedules
// the render thread.

#include <chrono>
#include <memory>

class AudioClock {
public:
    virtual ~AudioClock() = default;
    // Time since some fixed point; never goes back.
    virtual std::chrono::microseconds now() = 0;
    // Sleeps for `time` of this clock; false at once, or as soon as, the
    // clock is interrupted.
    virtual bool sleepFor(std::chrono::microseconds time) = 0;
    // Ends every sleep, the present ones and those to come, until resume():
    // how a stop reaches the render thread wherever it sleeps.
    virtual void interrupt() = 0;
    virtual void resume() = 0;
};

// The steady clock, with sleeps a stop cuts short.
std::shared_ptr<AudioClock> makeSteadyAudioClock();
