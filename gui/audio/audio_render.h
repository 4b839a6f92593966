#pragma once
// One device's playing: takes the audible camera's audio, converts it to the
// device's format and writes what the device takes now, paced by the clock
// (some outputs, like ALSA's file and null plugins, take audio at any speed).
// Every sleep of the loop is one of the clock's, so a test that steps the
// clock decides what the device gets.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "gui/audio/audio_clock.h"
#include "platform/audio_device.h"

// What the render loop needs from the audio output.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Moves up to maxFrames of the audible camera's frames to dst; 0 when none.
    virtual int take(float* dst, int maxFrames) = 0;
    virtual bool stopping() = 0;
};

// Counters for the diagnostics and the tests. Written by the render thread.
struct AudioRenderStats {
    std::atomic<long> maxHeldFrames{0};      // most canonical frames the resampler ever held
    std::atomic<uint64_t> framesWritten{0};  // device frames written
    std::atomic<uint64_t> silentFrames{0};   // device frames of silence written for want of audio
};

enum class PlayEnd { Stopped, DeviceLost, ConverterFailed };

// Longest single wait of the render loop: a stop is seen within this time.
constexpr std::chrono::milliseconds AUDIO_MAX_WAIT{20};

PlayEnd playOnDevice(AudioDevice& device, const AudioDeviceFormat& format, AudioSource& source, AudioClock& clock,
                     AudioRenderStats& stats);
