#pragma once
// A stand-in for the default audio device: it takes frames at its rate by the
// audio clock it is given (like a real card), sleeps by that clock, records
// every byte written, and can fail to open, get stuck or disappear on request.
// Instances made by one factory share a log.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "gui/audio/audio_clock.h"
#include "platform/audio_device.h"

struct FakeDevicePlan {
    AudioDeviceFormat format{48000, 2, AudioSampleFormat::Float32, false, 14, 1440, 480};
    int failOpens = 0;              // the first opens fail
    int failOpensAfterLoss = 0;     // opens that fail after a device was lost
    long loseAfterFrames = -1;      // the device disappears after this many frames (first device only)
    bool stuck = false;             // never any room; waits sleep their whole time
};

class FakeDeviceLog {
public:
    FakeDeviceLog(FakeDevicePlan plan, std::shared_ptr<AudioClock> clock) : plan_(plan), clock_(std::move(clock)) {}
    std::unique_ptr<AudioDevice> make();

    // Under the log's lock.
    std::vector<uint8_t> bytes(int device = -1);  // all devices' bytes, or one device's
    std::vector<std::chrono::microseconds> openAttempts();  // by the clock
    int devicesOpened();
    const FakeDevicePlan& plan() const { return plan_; }

private:
    friend class FakeDevice;
    FakeDevicePlan plan_;
    std::shared_ptr<AudioClock> clock_;
    std::mutex mu_;
    std::vector<std::vector<uint8_t>> written_;  // per opened device
    std::vector<std::chrono::microseconds> attempts_;
    int failedOpens_ = 0;
    bool lost_ = false;
    int failedAfterLoss_ = 0;
};

// Samples of channel 0 as floats (16-bit scaled to -1..1) from a device's bytes.
std::vector<float> firstChannel(const std::vector<uint8_t>& bytes, const AudioDeviceFormat& format);
