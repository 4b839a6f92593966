#pragma once
// The audio output: one ring per camera, audio accepted only for the audible
// camera, played on the default device by a render thread of its own. The
// device is opened when the first audio arrives; a device that goes away is
// opened again with back-off. The render thread keeps time and sleeps by an
// AudioClock: the steady clock unless one is given.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include "platform/threads.h"

#include "boundary/limits.h"
#include "gui/audio/audio_clock.h"
#include "gui/audio/audio_render.h"
#include "gui/audio/audio_ring.h"
#include "platform/mutex.h"
#include "platform/audio_device.h"

constexpr uint32_t AUDIO_NO_CAMERA = 0xFFFFFFFFu;

using AudioDeviceFactory = std::function<std::unique_ptr<AudioDevice>()>;

struct AudioBackoff {
    std::chrono::milliseconds first{250};
    std::chrono::milliseconds longest{8000};
};

class AudioOutput {
public:
    explicit AudioOutput(AudioDeviceFactory factory, AudioBackoff backoff = {},
                         std::shared_ptr<AudioClock> clock = makeSteadyAudioClock());
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts the render thread; only the first call acts.
    void start();
    // Tells the render thread to end and waits up to `wait` for it; true when
    // it ended (a thread that does not end in time is left behind).
    bool stop(std::chrono::milliseconds wait = std::chrono::milliseconds(10000));
    // Any thread: audio for a camera; kept only for the audible camera.
    void push(uint32_t camera, const float* frames, int count);
    // The camera whose audio plays (AUDIO_NO_CAMERA or any value above 127: none).
    void setAudible(uint32_t camera);
    uint32_t audible() const { return audible_.load(); }

    const AudioRenderStats& stats() const { return stats_; }
    // Frames buffered for a camera (tests).
    uint64_t buffered(uint32_t camera);

private:
    class Source;
    void renderThread();
    void playUntilStopped();
    bool waitForDataOrStop();
    bool sleepUnlessStopped(std::chrono::microseconds time);
    int takeAudible(float* dst, int maxFrames);

    AudioDeviceFactory factory_;
    AudioBackoff backoff_;
    std::shared_ptr<AudioClock> clock_;  // set at construction; interrupted by stop, resumed by start
    AudioRenderStats stats_;
    std::atomic<uint32_t> audible_{AUDIO_NO_CAMERA};  // exchanged by the GUI thread, read by all
    std::atomic<bool> running_{false};                // set by start, cleared by stop (GUI thread)

    Mutex audioMutex_;
    std::array<AudioRing, MAX_CAMERAS> rings_ GUARDED_BY(audioMutex_);

    Mutex signalMutex_;  // waited on through signal_
    std::condition_variable signal_;
    bool stopRequested_ GUARDED_BY(signalMutex_) = false;
    bool dataArrived_ GUARDED_BY(signalMutex_) = false;
    bool threadEnded_ GUARDED_BY(signalMutex_) = false;
    ThreadHandle thread_;  // started and joined on the GUI thread
};
