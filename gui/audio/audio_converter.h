#pragma once
// Converts the canonical audio (48 kHz stereo float) to a device's own format
// with libswresample, or passes it through when the device takes it as is.
// The resampler is only ever fed what the device takes now, so the audio it
// holds stays a few frames, and it is never flushed while playing.

#include <cstdint>

#include "platform/audio_device.h"

struct SwrContext;

class AudioConverter {
public:
    AudioConverter() = default;
    ~AudioConverter();
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    // 0 on success, else libswresample's error code.
    int init(const AudioDeviceFormat& device);
    bool direct() const { return swr_ == nullptr; }
    int frameBytes() const { return frameBytes_; }
    // Canonical frames to feed so that no more than outFrames come out.
    int inputFor(long outFrames) const;
    // Converts n > 0 canonical frames into out (room for outFrames frames);
    // returns the frames written to out.
    long convert(const float* in, int n, uint8_t* out, long outFrames);
    // Canonical frames held inside the resampler.
    long heldFrames() const;

private:
    SwrContext* swr_ = nullptr;
    int rate_ = 0;
    int frameBytes_ = 0;
};
