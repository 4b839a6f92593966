// The audio output on the real ALSA layer, its "default" PCM pointed at a
// capture file: what a device would play, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "gui/audio/audio_output.h"
#include "tests/audio/alsa_capture.h"
#include "tests/audio/tone_analysis.h"
#include "tests/support/child_process.h"

namespace {
using namespace std::chrono_literals;

std::vector<float> leftChannel(const std::string& bytes) {
    std::vector<float> x;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        x.push_back(v);
    }
    return x;
}

// Points this process's ALSA at the configuration: no sound server, no system configuration.
void useAlsaConfig(const std::string& path, const std::string& text) {
    ASSERT_TRUE(writeWholeFile(path, text));
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    unsetenv("PULSE_SERVER");
}

// Plays 2 s of a 750 Hz tone (right channel inverted) in 20 ms blocks; returns the seconds it took.
double playTone(bool* stopped) {
    AudioOutput out(makeDefaultAudioDevice);
    out.start();
    out.setAudible(7);
    std::vector<float> block(960 * 2);
    long n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 1; k <= 100; ++k) {
        for (int i = 0; i < 960; ++i, ++n) {
            const float v = 0.5f * static_cast<float>(std::sin(2 * M_PI * 750.0 * static_cast<double>(n) / 48000));
            block[2 * static_cast<size_t>(i)] = v;
            block[2 * static_cast<size_t>(i) + 1] = -v;
        }
        out.push(7, block.data(), 960);
        std::this_thread::sleep_until(start + k * 20ms);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *stopped = out.stop();
    return seconds;
}
}  // namespace

// A device that takes integer formats only gets 16-bit samples, which ALSA
// widens to its 32 bits: full scale, not 16-bit values in a 32-bit word.
TEST(AudioAlsa, ADeviceWithoutFloatGets16BitSamplesAtFullScale) {
    TempDir dir;
    const std::string capture = dir.path() + "/capture.raw";
    useAlsaConfig(dir.path() + "/asound.conf", alsaInt32CaptureConfig(capture));
    bool stopped = false;
    playTone(&stopped);
    ASSERT_TRUE(stopped);
    const std::string bytes = readWholeFile(capture);
    ASSERT_EQ(bytes.size() % 8, 0u) << "stereo 32-bit frames";
    std::vector<float> x;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        x.push_back(static_cast<float>(v / 2147483648.0));
    }
    ASSERT_GT(x.size(), 48000u);
    size_t first = 0;
    while (first < x.size() && x[first] == 0.0f) ++first;
    EXPECT_NEAR(toneFrequency(x, first, x.size(), 48000), 750.0, 2.0);
    EXPECT_NEAR(rms(x, first, first + 48000), 0.5 / std::sqrt(2.0), 0.02);
}

TEST(AudioAlsa, TheToneReachesTheDefaultDeviceAt48kHzStereoFloatInRealTime) {
    TempDir dir;
    const std::string capture = dir.path() + "/capture.raw";
    useAlsaConfig(dir.path() + "/asound.conf", alsaFileCaptureConfig(capture));
    bool stopped = false;
    const double seconds = playTone(&stopped);
    ASSERT_TRUE(stopped);

    const std::string bytes = readWholeFile(capture);
    ASSERT_EQ(bytes.size() % 8, 0u) << "stereo float frames";
    const std::vector<float> x = leftChannel(bytes);
    // Paced by the clock although the file takes any amount at once.
    EXPECT_GT(x.size(), static_cast<size_t>(48000 * (seconds - 0.3)));
    EXPECT_LT(x.size(), static_cast<size_t>(48000 * (seconds + 0.3)));
    const std::vector<SilentRun> runs = silentRuns(x, 2);
    ASSERT_FALSE(x.empty());
    size_t first = 0;
    while (first < x.size() && x[first] == 0.0f) ++first;
    EXPECT_LT(first, 48000u / 5) << "the tone begins within 200 ms (100 ms are buffered first)";
    EXPECT_NEAR(toneFrequency(x, first, x.size(), 48000), 750.0, 2.0);
    for (const SilentRun& run : runs)
        EXPECT_TRUE(run.start < first || run.start + run.length == x.size())
            << "gap of " << run.length << " frames at " << run.start;
    // The right channel is the left one inverted: the frames are stereo, not two mono samples.
    float l, r;
    std::memcpy(&l, bytes.data() + (first + 100) * 8, 4);
    std::memcpy(&r, bytes.data() + (first + 100) * 8 + 4, 4);
    EXPECT_FLOAT_EQ(l, -r);
}
