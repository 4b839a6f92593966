// The audio output on the real ALSA layer, its "default" PCM pointed at a
// capture file: what a device would play, byte for byte. The rate, format and
// pacing checks run on a clock the test steps; one test plays in real time
// and checks only what a busy machine still guarantees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "gui/audio/audio_output.h"
#include "tests/audio/alsa_capture.h"
#include "tests/audio/stepped_audio_clock.h"
#include "tests/audio/tone_analysis.h"
#include "tests/support/child_process.h"

namespace {
using namespace std::chrono_literals;

// Both channels of the capture as floats.
void splitStereo(const std::string& bytes, std::vector<float>& left, std::vector<float>& right) {
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        float l, r;
        std::memcpy(&l, bytes.data() + at, 4);
        std::memcpy(&r, bytes.data() + at + 4, 4);
        left.push_back(l);
        right.push_back(r);
    }
}

size_t firstSound(const std::vector<float>& x) {
    size_t first = 0;
    while (first < x.size() && x[first] == 0.0f) ++first;
    return first;
}

// Points this process's ALSA at the configuration: no sound server, no system configuration.
void useAlsaConfig(const std::string& path, const std::string& text) {
    ASSERT_TRUE(writeWholeFile(path, text));
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    unsetenv("PULSE_SERVER");
}

// 2 s of a 750 Hz tone (right channel inverted) in 20 ms blocks.
constexpr int BLOCKS = 100;
constexpr int BLOCK_FRAMES = 960;
std::vector<float> toneBlock(int k) {
    std::vector<float> block(BLOCK_FRAMES * 2);
    for (int i = 0; i < BLOCK_FRAMES; ++i) {
        const double n = static_cast<double>(k) * BLOCK_FRAMES + i;
        const float v = 0.5f * static_cast<float>(std::sin(2 * M_PI * 750.0 * n / 48000));
        block[2 * static_cast<size_t>(i)] = v;
        block[2 * static_cast<size_t>(i) + 1] = -v;
    }
    return block;
}

struct Played {
    bool settled = true;  // the render thread slept again after every step
    bool stopped = false;
    uint64_t framesWritten = 0;
};

// A block per 20 ms step of the test's clock.
Played playByClock(const std::shared_ptr<SteppedAudioClock>& clock) {
    Played p;
    AudioOutput out(makeDefaultAudioDevice, {}, clock);
    out.start();
    out.setAudible(7);
    for (int k = 0; k < BLOCKS && p.settled; ++k) {
        const std::vector<float> block = toneBlock(k);
        out.push(7, block.data(), BLOCK_FRAMES);
        p.settled = clock->advance(20ms);
    }
    p.stopped = out.stop();
    p.framesWritten = out.stats().framesWritten.load();
    return p;
}

// A block per 20 ms of the steady clock, as a stream thread would.
bool playInRealTime() {
    AudioOutput out(makeDefaultAudioDevice);
    out.start();
    out.setAudible(7);
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < BLOCKS; ++k) {
        const std::vector<float> block = toneBlock(k);
        out.push(7, block.data(), BLOCK_FRAMES);
        std::this_thread::sleep_until(start + (k + 1) * 20ms);
    }
    return out.stop();
}
}  // namespace

// A device that takes integer formats only gets 16-bit samples, which ALSA
// widens to its 32 bits: full scale, not 16-bit values in a 32-bit word.
TEST(AudioAlsa, ADeviceWithoutFloatGets16BitSamplesAtFullScale) {
    TempDir dir;
    const std::string capture = dir.path() + "/capture.raw";
    useAlsaConfig(dir.path() + "/asound.conf", alsaInt32CaptureConfig(capture));
    const Played played = playByClock(std::make_shared<SteppedAudioClock>());
    ASSERT_TRUE(played.settled);
    ASSERT_TRUE(played.stopped);
    const std::string bytes = readWholeFile(capture);
    ASSERT_EQ(bytes.size() % 8, 0u) << "stereo 32-bit frames";
    std::vector<float> x;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        x.push_back(static_cast<float>(v / 2147483648.0));
    }
    ASSERT_GT(x.size(), 48000u);
    const size_t first = firstSound(x);
    EXPECT_NEAR(toneFrequency(x, first, x.size(), 48000), 750.0, 2.0);
    EXPECT_NEAR(rms(x, first, first + 48000), 0.5 / std::sqrt(2.0), 0.02);
    for (const SilentRun& run : silentRuns(x, 2))
        EXPECT_TRUE(run.start < first || run.start + run.length == x.size())
            << "gap of " << run.length << " frames at " << run.start;
}

// The file plugin takes any amount at once; the output holds its writes to
// the clock: what the clock let play, plus at most the device's buffer.
TEST(AudioAlsa, TheDefaultDeviceGetsTheToneAt48kHzStereoFloatPacedByTheClock) {
    TempDir dir;
    const std::string capture = dir.path() + "/capture.raw";
    useAlsaConfig(dir.path() + "/asound.conf", alsaFileCaptureConfig(capture));
    const auto clock = std::make_shared<SteppedAudioClock>();
    const Played played = playByClock(clock);
    ASSERT_TRUE(played.settled);
    ASSERT_TRUE(played.stopped);

    const std::string bytes = readWholeFile(capture);
    ASSERT_EQ(bytes.size() % 8, 0u) << "stereo float frames";
    std::vector<float> x, right;
    splitStereo(bytes, x, right);
    ASSERT_EQ(x.size(), played.framesWritten);
    // The clock ran from the first push to the stop; the device was opened
    // at the first push, its buffer (near 30 ms) filled at once.
    const long byClock = static_cast<long>(clock->now().count() * 48000 / 1000000);
    EXPECT_GE(static_cast<long>(x.size()), byClock);
    EXPECT_LE(static_cast<long>(x.size()), byClock + 48000 * 40 / 1000);
    const size_t first = firstSound(x);
    EXPECT_LE(first, 48000u / 10 + 48000u * 20 / 1000) << "the ring fills to 100 ms first, in 20 ms blocks";
    EXPECT_NEAR(toneFrequency(x, first, x.size(), 48000), 750.0, 2.0);
    for (const SilentRun& run : silentRuns(x, 2))
        EXPECT_TRUE(run.start < first || run.start + run.length == x.size())
            << "gap of " << run.length << " frames at " << run.start;
    // The right channel is the left one inverted: the frames are stereo, not two mono samples.
    for (size_t i = first; i < x.size(); ++i) ASSERT_EQ(x[i], -right[i]) << "frame " << i;
}

// Real time on a machine that may be starved: the device gets full-scale
// stereo float frames of the tone. A late stream thread or render thread
// leaves gaps of silence; they are counted and reported, and only a capture
// that is mostly gaps fails. Rate and pacing are checked on the test's clock
// above.
TEST(AudioAlsa, TheToneReachesTheDefaultDeviceInRealTime) {
    TempDir dir;
    const std::string capture = dir.path() + "/capture.raw";
    useAlsaConfig(dir.path() + "/asound.conf", alsaFileCaptureConfig(capture));
    ASSERT_TRUE(playInRealTime());

    const std::string bytes = readWholeFile(capture);
    ASSERT_EQ(bytes.size() % 8, 0u) << "stereo float frames";
    std::vector<float> x, right;
    splitStereo(bytes, x, right);
    const size_t first = firstSound(x);
    ASSERT_LT(first, x.size()) << "no sound at all";
    size_t gapFrames = 0, gaps = 0;
    for (const SilentRun& run : silentRuns(x, 2))
        if (run.start > first && run.start + run.length < x.size()) gapFrames += run.length, ++gaps;
    std::cout << "[ gaps     ] " << gaps << " gaps, " << gapFrames << " of " << x.size() - first
              << " frames after the tone began\n";
    RecordProperty("gaps", static_cast<int>(gaps));
    RecordProperty("gap_frames", static_cast<int>(gapFrames));
    size_t sound = 0;
    double energy = 0;
    for (size_t i = first; i < x.size(); ++i) {
        ASSERT_EQ(x[i], -right[i]) << "frame " << i << ": stereo, the right channel the left one inverted";
        if (x[i] != 0.0f) ++sound, energy += static_cast<double>(x[i]) * x[i];
    }
    // A starved render thread may also lose tone to the ring's 250 ms limit
    // (latency stays bounded); gaps beyond half the capture are a fault.
    EXPECT_LT(gapFrames, (x.size() - first) / 2) << "mostly gaps";
    // Full scale of float samples: a 0.5 tone is 0.354 RMS.
    EXPECT_NEAR(std::sqrt(energy / static_cast<double>(sound)), 0.5 / std::sqrt(2.0), 0.02);
}
