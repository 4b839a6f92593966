// The audio output with a fake device, both on a clock the test steps: what
// the device ends up with follows from the code, however busy the machine.
#include "gui/audio/audio_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "gui/audio/audio_log.h"
#include "gui/diag/log_file.h"
#include "gui/diag/standard_error_log.h"
#include "tests/audio/fake_audio_device.h"
#include "tests/audio/stepped_audio_clock.h"
#include "tests/audio/tone_analysis.h"
#include "tests/support/child_process.h"

namespace {
using namespace std::chrono_literals;

// Log lines go to a temporary folder; the observer keeps the audio lines.
std::mutex linesMutex;
std::vector<std::string> lines;
void keepLine(const char* line) {
    std::lock_guard<std::mutex> lock(linesMutex);
    if (std::string(line).rfind("[audio]", 0) == 0) lines.emplace_back(line);
}
int linesWith(const std::string& text) {
    std::lock_guard<std::mutex> lock(linesMutex);
    int n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
}
void clearLines() {
    std::lock_guard<std::mutex> lock(linesMutex);
    lines.clear();
}
class TempLogFolder : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = new TempDir;
        setenv("APPDATA", dir_->path().c_str(), 1);
        setLogLineObserver(keepLine);
    }
    void TearDown() override {
        setLogLineObserver(nullptr);
        delete dir_;
    }

private:
    TempDir* dir_ = nullptr;
};
const auto* env = ::testing::AddGlobalTestEnvironment(new TempLogFolder);

// A 48 kHz stereo tone handed over in 10 ms blocks, one per 10 ms step of the
// clock, its phase running on across calls.
class Tone {
public:
    Tone(double hz, float level) : hz_(hz), level_(level) {}
    std::vector<float> block(int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i, ++n_) {
            const float v = level_ * static_cast<float>(std::sin(2 * M_PI * hz_ * static_cast<double>(n_) / 48000));
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
        return out;
    }
    // Pushes `ahead` at once, then `speed` x 10 ms per 10 ms of the clock for
    // `time`; false when the render thread did not settle after a step.
    bool play(AudioOutput& out, SteppedAudioClock& clock, uint32_t camera, std::chrono::milliseconds time,
              std::chrono::milliseconds ahead = 0ms, double speed = 1.0) {
        if (ahead.count() > 0) {
            std::vector<float> b = block(static_cast<int>(ahead.count() * 48));
            out.push(camera, b.data(), static_cast<int>(b.size() / 2));
        }
        for (auto played = 0ms; played < time; played += 10ms) {
            std::vector<float> b = block(static_cast<int>(480 * speed));
            out.push(camera, b.data(), static_cast<int>(b.size() / 2));
            if (!clock.advance(10ms)) return false;
        }
        return true;
    }

private:
    double hz_;
    float level_;
    long n_ = 0;
};

AudioDeviceFormat deviceFormat(int rate, int channels, AudioSampleFormat sample) {
    AudioDeviceFormat f;
    f.rate = rate;
    f.channels = channels;
    f.sample = sample;
    f.tag = sample == AudioSampleFormat::Int16 ? 2 : 14;
    f.bufferFrames = rate * 30 / 1000;
    f.periodFrames = rate * 10 / 1000;
    return f;
}

struct Rig {
    explicit Rig(FakeDevicePlan plan, AudioBackoff backoff = {})
        : clock(std::make_shared<SteppedAudioClock>()),
          log(plan, clock),
          out([this] { return log.make(); }, backoff, clock) {}
    std::shared_ptr<SteppedAudioClock> clock;
    FakeDeviceLog log;
    AudioOutput out;
};
}  // namespace

TEST(AudioFormatChoice, FloatElse16BitElseConversionFromFloat) {
    struct Row {
        bool takesFloat, takesInt16;
        SampleFormatChoice want;
    };
    for (const Row& r : {Row{true, true, SampleFormatChoice::Float32}, Row{true, false, SampleFormatChoice::Float32},
                         Row{false, true, SampleFormatChoice::Int16},
                         Row{false, false, SampleFormatChoice::ConvertFromFloat}})
        EXPECT_EQ(chooseSampleFormat(r.takesFloat, r.takesInt16), r.want) << r.takesFloat << r.takesInt16;
}

TEST(AudioOutput, AudioOfACameraThatIsNotAudibleIsDroppedAndOpensNoDevice) {
    Rig rig(FakeDevicePlan{});
    rig.out.start();
    rig.out.setAudible(3);
    Tone tone(1000, 0.5f);
    std::vector<float> b = tone.block(480);
    rig.out.push(4, b.data(), 480);
    rig.out.push(200, b.data(), 480);
    rig.out.push(3, nullptr, 480);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(rig.out.buffered(4), 0u);
    EXPECT_EQ(rig.log.openAttempts().size(), 0u) << "the render thread was woken";
    EXPECT_TRUE(rig.out.stop());
}

TEST(AudioOutput, ChoosingTheSameCameraKeepsItsAudioAndAnotherEmptiesBoth) {
    FakeDevicePlan stuck;
    stuck.stuck = true;  // the device takes nothing, so the rings stay as pushed
    Rig rig(stuck);
    rig.out.start();
    std::vector<float> b = Tone(500, 0.5f).block(1000);
    rig.out.setAudible(1);
    rig.out.push(1, b.data(), 1000);
    rig.out.setAudible(1);
    EXPECT_EQ(rig.out.buffered(1), 1000u);
    rig.out.setAudible(2);
    rig.out.push(2, b.data(), 700);
    rig.out.setAudible(1);
    EXPECT_EQ(rig.out.buffered(1), 0u);
    EXPECT_EQ(rig.out.buffered(2), 0u);
    rig.out.setAudible(AUDIO_NO_CAMERA);
    rig.out.push(1, b.data(), 1000);
    EXPECT_EQ(rig.out.buffered(1), 0u);
    EXPECT_TRUE(rig.out.stop());
}

// Each device format gets the tone in its own sample format, rate and channels.
TEST(AudioOutput, TheDeviceGetsTheToneInItsOwnFormat) {
    struct Row {
        int rate, channels;
        AudioSampleFormat sample;
    };
    for (const Row& r : {Row{48000, 2, AudioSampleFormat::Float32}, Row{44100, 2, AudioSampleFormat::Float32},
                         Row{48000, 6, AudioSampleFormat::Float32}, Row{48000, 2, AudioSampleFormat::Int16},
                         Row{44100, 1, AudioSampleFormat::Int16}}) {
        SCOPED_TRACE(std::to_string(r.rate) + " Hz " + std::to_string(r.channels) + " ch " +
                     (r.sample == AudioSampleFormat::Int16 ? "s16" : "float"));
        FakeDevicePlan plan;
        plan.format = deviceFormat(r.rate, r.channels, r.sample);
        Rig rig(plan);
        rig.out.start();
        rig.out.setAudible(0);
        Tone tone(1000, 0.5f);
        ASSERT_TRUE(tone.play(rig.out, *rig.clock, 0, 600ms, 60ms));
        EXPECT_TRUE(rig.out.stop());
        const std::vector<uint8_t> bytes = rig.log.bytes();
        const size_t frameBytes = static_cast<size_t>(r.channels) * (r.sample == AudioSampleFormat::Int16 ? 2 : 4);
        EXPECT_EQ(bytes.size() % frameBytes, 0u);
        const std::vector<float> x = firstChannel(bytes, plan.format);
        ASSERT_GT(x.size(), static_cast<size_t>(r.rate / 4));
        const size_t from = static_cast<size_t>(r.rate) / 20, to = x.size() * 3 / 4;
        EXPECT_NEAR(toneFrequency(x, from, to, r.rate), 1000.0, 5.0);
        // Full scale of the device's own format: a 0.5 tone is about 0.35 RMS, never 1/65536 of it.
        EXPECT_GT(rms(x, from, to), 0.2);
        EXPECT_LT(rms(x, from, to), 0.5);
        for (const SilentRun& run : silentRuns(x, 2))  // the ring fills to 100 ms first; then no gap
            EXPECT_EQ(run.start, 0u) << "gap of " << run.length << " frames at " << run.start;
    }
}

// The resampler holds only a few frames however much more the stream delivers
// than the device plays; the ring keeps the newest 250 ms.
TEST(AudioOutput, ResamplerDelayStaysBoundedWhenTheStreamOutrunsTheDevice) {
    FakeDevicePlan plan;
    plan.format = deviceFormat(44100, 2, AudioSampleFormat::Float32);
    Rig rig(plan);
    rig.out.start();
    rig.out.setAudible(0);
    ASSERT_TRUE(Tone(440, 0.5f).play(rig.out, *rig.clock, 0, 1500ms, 0ms, 2.0));
    EXPECT_LE(rig.out.buffered(0), static_cast<uint64_t>(AUDIO_RING_FRAMES));
    const long held = rig.out.stats().maxHeldFrames.load();
    EXPECT_TRUE(rig.out.stop());
    EXPECT_LT(held, 200) << "canonical frames held inside the resampler";
    EXPECT_GE(rig.out.stats().framesWritten.load(), 44100u * 3 / 2) << "the device played all the time";
}

// A stream that stalls gives the device exact silence, and the tone around
// the stall has no other silent stretch and no jump (no flush, no padding).
TEST(AudioOutput, AnUnderrunGivesSilenceNotClicks) {
    for (const AudioDeviceFormat& f : {deviceFormat(44100, 2, AudioSampleFormat::Float32),
                                       deviceFormat(48000, 2, AudioSampleFormat::Float32)}) {
        SCOPED_TRACE(f.rate);
        FakeDevicePlan plan;
        plan.format = f;
        Rig rig(plan);
        rig.out.start();
        rig.out.setAudible(0);
        Tone tone(1000, 0.5f);
        ASSERT_TRUE(tone.play(rig.out, *rig.clock, 0, 700ms, 150ms));
        ASSERT_TRUE(rig.clock->advance(400ms));  // the stream stalls: the ring runs dry
        ASSERT_TRUE(tone.play(rig.out, *rig.clock, 0, 700ms, 150ms));
        ASSERT_TRUE(rig.out.stop());
        const std::vector<float> x = firstChannel(rig.log.bytes(), f);
        const std::vector<SilentRun> runs = silentRuns(x, 2);
        ASSERT_GE(runs.size(), 1u);
        // The stall, and at most the trailing silence after the last push.
        std::vector<SilentRun> inside;
        for (const SilentRun& r : runs)
            if (r.start + r.length < x.size()) inside.push_back(r);
        ASSERT_EQ(inside.size(), 1u) << "silent stretches inside the tone: " << inside.size();
        EXPECT_GT(inside[0].length, static_cast<size_t>(f.rate / 10));
        // The stall less what the ring and the device held when it began.
        EXPECT_LT(inside[0].length, static_cast<size_t>(f.rate * 4 / 10));
        // A 0.5 tone at 1 kHz moves at most 0.5 x 2 pi x 1000 / rate between samples.
        EXPECT_LT(largestStep(x), 0.5 * 2 * M_PI * 1000 / f.rate * 1.3);
    }
}

// Stop ends the render thread from every state it can be in. The clock
// stands still meanwhile: no sleep ends by itself, only by the stop.
TEST(AudioOutput, StopAlwaysEndsTheThread) {
    struct Row {
        const char* name;
        FakeDevicePlan plan;
        bool push;
    };
    FakeDevicePlan normal, failing, stuck, lost, noConverter;
    failing.failOpens = 1000000;
    stuck.stuck = true;
    lost.loseAfterFrames = 0;
    lost.failOpensAfterLoss = 1000000;
    noConverter.format = deviceFormat(44100, 0, AudioSampleFormat::Float32);
    for (const Row& r : {Row{"waiting for audio", normal, false}, Row{"playing", normal, true},
                         Row{"device fails to open", failing, true}, Row{"device takes nothing", stuck, true},
                         Row{"device lost, reopening", lost, true}, Row{"device with no channels", noConverter, true}}) {
        SCOPED_TRACE(r.name);
        Rig rig(r.plan, AudioBackoff{std::chrono::milliseconds(2000), std::chrono::milliseconds(8000)});
        rig.out.start();
        rig.out.setAudible(5);
        if (r.push) {
            std::vector<float> b = Tone(1000, 0.5f).block(4800);
            rig.out.push(5, b.data(), 4800);
            ASSERT_TRUE(rig.clock->advance(100ms));
            EXPECT_FALSE(rig.log.openAttempts().empty());
        }
        EXPECT_TRUE(rig.out.stop());
    }
}

// A device that disappears is opened again with growing pauses, the loss is
// logged once however many attempts fail, and the new device plays.
TEST(AudioOutput, ALostDeviceIsReopenedWithBackOffAndLoggedOnce) {
    FakeDevicePlan plan;
    plan.loseAfterFrames = 48000 / 4;
    plan.failOpensAfterLoss = 4;
    clearLines();
    Rig rig(plan, AudioBackoff{std::chrono::milliseconds(40), std::chrono::milliseconds(1000)});
    rig.out.start();
    rig.out.setAudible(0);
    Tone tone(1000, 0.5f);
    ASSERT_TRUE(tone.play(rig.out, *rig.clock, 0, 2500ms, 50ms));
    ASSERT_TRUE(rig.out.stop());
    ASSERT_EQ(rig.log.devicesOpened(), 2);
    const auto attempts = rig.log.openAttempts();
    ASSERT_EQ(attempts.size(), 6u);
    // attempts[0] opened the first device; attempts[1..5] follow the loss,
    // each after the pause the back-off asked for.
    for (size_t k = 2; k < 6; ++k)
        EXPECT_EQ(attempts[k] - attempts[k - 1], std::chrono::milliseconds(40) * (1 << (k - 1))) << k;
    EXPECT_EQ(linesWith("[audio] device lost"), 1);
    EXPECT_EQ(linesWith("fake open failed after loss"), 0);
    const std::vector<float> x = firstChannel(rig.log.bytes(1), plan.format);
    EXPECT_NEAR(toneFrequency(x, 0, x.size(), 48000), 1000.0, 5.0);
}

TEST(AudioLog, LinesGoToStandardErrorAndTheLogCutTo511Bytes) {
    std::string longText(600, 'z');
    ASSERT_TRUE(settleStandardError(std::chrono::seconds(20)));  // earlier tests' lines are out first
    testing::internal::CaptureStderr();
    audioLog("[audio] mend check %s", longText.c_str());
    ASSERT_TRUE(settleStandardError(std::chrono::seconds(20)));  // written by the standard error's own thread
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string cut = "[audio] mend check " + std::string(511 - 19, 'z');
    EXPECT_EQ(err, cut + "\n");
    EXPECT_EQ(linesWith(cut + "\n"), 1);
    EXPECT_EQ(linesWith(cut + "z"), 0);
}
