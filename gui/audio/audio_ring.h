#pragma once
// One camera's audio waiting to be played: the newest 12000 frames (250 ms)
// of 48 kHz stereo float. Storage is taken on the first push and kept.

#include <cstdint>
#include <vector>

constexpr int AUDIO_RATE = 48000;
constexpr int AUDIO_CHANNELS = 2;
constexpr int AUDIO_RING_FRAMES = 12000;
// After the ring ran dry, playing resumes once this much is buffered (100 ms),
// so a stream that delivers in 20 ms blocks with some jitter plays without a
// gap at every late block; the latency stays within the ring's 250 ms.
constexpr int AUDIO_RESUME_FRAMES = 4800;

struct AudioRing {
    std::vector<float> samples;  // AUDIO_RING_FRAMES x AUDIO_CHANNELS once allocated
    uint64_t read_pos = 0;       // frame index of the oldest buffered frame
    uint64_t count = 0;          // buffered frames
    bool flowing = false;        // playing; false from a clear or a dry take until AUDIO_RESUME_FRAMES are buffered

    // Appends n frames; the oldest frames give way when the ring is full, and
    // of a push longer than the ring only its last AUDIO_RING_FRAMES stay.
    void push(const float* frames, int n);
    // Moves up to max of the oldest frames to dst; returns how many.
    int take(float* dst, int max);
    // take for the device: nothing while the ring refills after running dry.
    int play(float* dst, int max);
    void clear() {
        read_pos = 0;
        count = 0;
        flowing = false;
    }
};
