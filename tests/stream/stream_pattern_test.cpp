// A moving test pattern played through the engine must show the same pictures
// as FFmpeg's own decode of the file, in real time, also after the server
// loops the clip (its only keyframe is at the start), each picture once: also
// when every picture is coded in slices and each keyframe reaches the engine
// as several packets with one time stamp.
#include <chrono>
#include <cmath>
#include <mutex>
#include <ostream>

#include "core/connection/stream_engine.h"
#include "tests/stream/stream_fixture.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 180;
constexpr std::size_t LUMA = static_cast<std::size_t>(WIDTH) * HEIGHT;

// Luma planes of FFmpeg's decode of a clip (raw 4:2:0 pictures), one per frame.
std::vector<std::vector<uint8_t>> loadReference(const std::string& yuv) {
    std::string data = readWholeFile(mediaFile(yuv));
    std::vector<std::vector<uint8_t>> frames;
    for (std::size_t at = 0; at + LUMA * 3 / 2 <= data.size(); at += LUMA * 3 / 2)
        frames.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                            data.begin() + static_cast<std::ptrdiff_t>(at + LUMA));
    return frames;
}

double lumaPsnr(const uint8_t* a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    if (sum == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(b.size()) / sum);
}

// Matches each posted frame to the reference frame it looks most like.
class PatternMatcher {
public:
    explicit PatternMatcher(std::vector<std::vector<uint8_t>> reference) : reference_(std::move(reference)) {}

    void add(const BridgeFrame& f) {
        std::lock_guard<std::mutex> g(mu_);
        if (reference_.empty() || f.width != WIDTH || f.height != HEIGHT) {
            ++wrongSize_;
            return;
        }
        // The next frame is almost always the one after the last match.
        std::size_t guess = last_ < 0 ? 0 : static_cast<std::size_t>(last_ + 1) % reference_.size();
        double best = lumaPsnr(f.nv12, reference_[guess]);
        int index = static_cast<int>(guess);
        for (std::size_t i = 0; best < 60.0 && i < reference_.size(); ++i) {
            double p = lumaPsnr(f.nv12, reference_[i]);
            if (p > best) best = p, index = static_cast<int>(i);
        }
        if (last_ >= 0 && index < last_) ++loops_;
        if (last_ >= 0) {
            const int n = static_cast<int>(reference_.size());
            advanced_ += static_cast<std::size_t>((index - last_ + n) % n);
        }
        last_ = index;
        psnr_.push_back(best);
        matched_.push_back(index);
        if (psnr_.size() == TIMED_FROM) first_ = std::chrono::steady_clock::now();
        if (psnr_.size() == FRAMES_TIMED) timed_ = std::chrono::steady_clock::now() - first_;
    }

    bool done() {
        std::lock_guard<std::mutex> g(mu_);
        return loops_ >= 1 && psnr_.size() >= FRAMES_TIMED;
    }
    std::size_t count() {
        std::lock_guard<std::mutex> g(mu_);
        return psnr_.size();
    }
    // How far the pictures shown moved through the clip, in frames, from the
    // first to the last: one per picture when each is shown once.
    std::size_t advanced() {
        std::lock_guard<std::mutex> g(mu_);
        return advanced_;
    }
    int wrongSize() {
        std::lock_guard<std::mutex> g(mu_);
        return wrongSize_;
    }
    // Seconds from frame TIMED_FROM to frame FRAMES_TIMED.
    double timedSeconds() {
        std::lock_guard<std::mutex> g(mu_);
        return std::chrono::duration<double>(timed_).count();
    }
    // The first frame below the threshold as "frame n (like m): x dB", or empty.
    std::string firstBelow(double threshold) {
        std::lock_guard<std::mutex> g(mu_);
        for (std::size_t i = 0; i < psnr_.size(); ++i)
            if (psnr_[i] < threshold)
                return "frame " + std::to_string(i) + " (like " + std::to_string(matched_[i]) +
                       "): " + std::to_string(psnr_[i]) + " dB";
        return "";
    }

    // The first frames come in a burst after the stream is probed.
    static constexpr std::size_t TIMED_FROM = 25;
    static constexpr std::size_t FRAMES_TIMED = 100;  // 4 s at 25 fps: past the loop at 3 s

private:
    std::mutex mu_;
    std::vector<std::vector<uint8_t>> reference_;
    std::vector<double> psnr_;
    std::vector<int> matched_;
    int last_ = -1;
    int loops_ = 0;
    std::size_t advanced_ = 0;
    int wrongSize_ = 0;
    std::chrono::steady_clock::time_point first_;
    std::chrono::steady_clock::duration timed_{};
};

RtspTestServer* server = nullptr;

struct Clip {
    const char* mount;
    const char* reference;  // FFmpeg's decode of the clip
};

void PrintTo(const Clip& clip, std::ostream* os) { *os << clip.mount; }

class StreamPatternTest : public ::testing::TestWithParam<Clip> {
protected:
    static void SetUpTestSuite() {
        server = new RtspTestServer;
        ASSERT_TRUE(server->start({"/aud=pattern_320x180.h264", "/noaud=pattern_noaud_320x180.h264",
                                   "/sliced=pattern_sliced_320x180.h264"}));
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        RecordingBridge::instance().reset();
        installReleaseCallbacks();
    }
    void TearDown() override { RecordingBridge::instance().reset(); }
};

TEST_P(StreamPatternTest, MatchesReferenceDecodeInRealTimeAcrossLoops) {
    ASSERT_NE(server, nullptr);
    PatternMatcher matcher(loadReference(GetParam().reference));
    RecordingBridge::instance().frameObserver = [&](const BridgeFrame& f) {
        matcher.add(f);
        return true;
    };
    uint64_t lost = 0;
    uint64_t broken = 0;
    {
        EngineRun run(5);
        ASSERT_TRUE(run.start(server->url(GetParam().mount)));
        EXPECT_TRUE(waitUntil([&] { return matcher.done(); }, 15s)) << "frames: " << matcher.count();
        run.stop();
        const StreamState& s = run.state();
        lost = s.frames_skipped.load() + s.frames_refused.load() + s.frames_shed.load();
        broken = s.frames_broken.load();
    }
    EXPECT_EQ(matcher.wrongSize(), 0);
    EXPECT_EQ(matcher.firstBelow(40.0), "") << "of " << matcher.count() << " frames";
    // 75 frames of a 25 fps clip take about 3 s as the server sends them; an
    // engine that ran through a backlog at decoding speed would take a small
    // part of that. A busy machine only delays frames (the wait above bounds
    // that), and a late engine catching up shortens the time a little.
    EXPECT_GT(matcher.timedSeconds(), 1.0);
    // One picture shown per frame the camera sent: none twice, none in
    // pieces, none missing but those the engine counted as left out.
    const std::size_t steps = matcher.count() - 1;
    EXPECT_GE(matcher.advanced(), steps) << "more pictures than the camera sent";
    EXPECT_LE(matcher.advanced(), steps + lost) << "pictures missing";
    EXPECT_EQ(broken, 0u) << "the decoder saw incomplete pictures";
    EXPECT_FALSE(RecordingBridge::instance().hasLog("not joined"));
}

INSTANTIATE_TEST_SUITE_P(Clips, StreamPatternTest,
                         ::testing::Values(Clip{"/aud", "pattern_320x180.yuv"},
                                           Clip{"/noaud", "pattern_320x180.yuv"},
                                           Clip{"/sliced", "pattern_sliced_320x180.yuv"}),
                         [](const auto& info) { return std::string(info.param.mount + 1); });

}  // namespace
