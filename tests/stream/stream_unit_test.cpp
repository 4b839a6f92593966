// Pieces of the stream engine that need no server: the FFmpeg log bridge,
// the hardware format choice, frame slots and engine stops.
#include <algorithm>
#include <cstdarg>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "core/connection/ffmpeg_log_bridge.h"
#include "core/connection/stream_attempt.h"
#include "core/connection/stream_frames.h"
#include "core/connection/stream_switch.h"
#include "tests/stream/stream_fixture.h"

namespace {

class StreamUnitTest : public ::testing::Test {
protected:
    void SetUp() override { RecordingBridge::instance().reset(); }
    void TearDown() override { RecordingBridge::instance().reset(); }
};

void callLog(void* context, int level, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    ffmpegLogCallback(context, level, fmt, args);
    va_end(args);
}

std::vector<std::string> ffmpegLines() {
    std::vector<std::string> out;
    for (const std::string& l : RecordingBridge::instance().logLines())
        if (l.rfind("[ffmpeg] ", 0) == 0) out.push_back(l);
    return out;
}

TEST_F(StreamUnitTest, FfmpegMessagesBecomeTaggedLines) {
    struct Case {
        int level;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {AV_LOG_INFO, "chatter\n", {}},
        {AV_LOG_VERBOSE, "more chatter\n", {}},
        {AV_LOG_WARNING, "a warning\r\n", {"[ffmpeg] a warning"}},
        {AV_LOG_ERROR, "an error", {"[ffmpeg] an error"}},
        {AV_LOG_FATAL, "fatal\n\n", {"[ffmpeg] fatal"}},
        {AV_LOG_WARNING, "\n", {}},
        {AV_LOG_WARNING, "bell\x07 in it\n", {"[ffmpeg] bell? in it"}},
        {AV_LOG_WARNING, std::string(1013, 'x'), {"[ffmpeg] " + std::string(1013, 'x')}},
        {AV_LOG_WARNING, std::string(1014, 'x'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        RecordingBridge::instance().reset();
        callLog(nullptr, c.level, "%s", c.text.c_str());
        EXPECT_EQ(ffmpegLines(), c.lines);
    }
}

TEST_F(StreamUnitTest, FfmpegLinesLoseTheUserInformationOfAddresses) {
    const std::pair<std::string, std::string> cases[] = {
        {"Status 302: Redirecting to rtsp://admin:secret@10.0.0.2:554/x",
         "Status 302: Redirecting to rtsp://***@10.0.0.2:554/x"},
        {"rtsp://admin:pa/ss@host/a and rtsps://u:p%2Fq@h:322/b end", "rtsp://***@host/a and rtsps://***@h:322/b end"},
        {"url 'rtsp://a:b@c/d' quoted", "url 'rtsp://***@c/d' quoted"},
        {"<rtsp://u:p@@h/>", "<rtsp://***@h/>"},
        {"no credentials rtsp://h:554/path?x=y@", "no credentials rtsp://***@"},
        {"plain text, no address", "plain text, no address"},
        {"tcp://127.0.0.1:554?timeout=0 failed", "tcp://127.0.0.1:554?timeout=0 failed"},
        {"dangling ://", "dangling ://"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(withoutUrlCredentials(in), want) << in;
    RecordingBridge::instance().reset();
    callLog(nullptr, AV_LOG_ERROR, "Connection to %s failed\n", "rtsp://viewer:s3/cr@127.0.0.1:1/x");
    EXPECT_EQ(ffmpegLines(), std::vector<std::string>{"[ffmpeg] Connection to rtsp://***@127.0.0.1:1/x failed"});
}

TEST_F(StreamUnitTest, InstalledBridgeCarriesFfmpegsOwnPrefix) {
    installFfmpegLogBridge();
    installFfmpegLogBridge();  // once is enough; a second call changes nothing
    AVFormatContext* ctx = avformat_alloc_context();
    av_log(ctx, AV_LOG_WARNING, "from a context\n");
    av_log(ctx, AV_LOG_INFO, "not shown\n");
    avformat_free_context(ctx);
    std::vector<std::string> lines = ffmpegLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[ffmpeg] [", 0), 0u);
    EXPECT_NE(lines[0].find("] from a context"), std::string::npos);
}

TEST_F(StreamUnitTest, DecoderFormatPrefersHardwareElseFirstSoftwareFormat) {
    struct Case {
        std::vector<AVPixelFormat> offered;
        AVPixelFormat chosen;
        bool refused;
    };
    const std::vector<Case> cases = {
        {{AV_PIX_FMT_VAAPI, AV_PIX_FMT_YUV420P}, AV_PIX_FMT_VAAPI, false},
        {{AV_PIX_FMT_YUV420P, AV_PIX_FMT_VAAPI}, AV_PIX_FMT_VAAPI, false},
        {{AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12}, AV_PIX_FMT_YUV420P, true},
        {{AV_PIX_FMT_CUDA, AV_PIX_FMT_YUV444P}, AV_PIX_FMT_YUV444P, true},
        {{}, AV_PIX_FMT_NONE, true},
    };
    for (const Case& c : cases) {
        std::vector<AVPixelFormat> list = c.offered;
        list.push_back(AV_PIX_FMT_NONE);
        bool refused = false;
        EXPECT_EQ(chooseDecoderFormat(list.data(), AV_PIX_FMT_VAAPI, &refused), c.chosen);
        EXPECT_EQ(refused, c.refused);
    }
    EXPECT_EQ(chooseDecoderFormat(nullptr, AV_PIX_FMT_VAAPI, nullptr), AV_PIX_FMT_NONE);
}

TEST_F(StreamUnitTest, FrameSlotsStopAtFourAndNeverGoBelowZero) {
    StreamState s(0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(reserveFrameSlot(&s));
    EXPECT_FALSE(reserveFrameSlot(&s));
    EXPECT_EQ(s.frames_in_flight.load(), 4u);
    for (int i = 0; i < 6; ++i) notifyFrameReleased(&s);
    EXPECT_EQ(s.frames_in_flight.load(), 0u);
}

// Buffers handed back (on any thread) are kept for the stream's next frames;
// only a larger picture or more buffers out than the pool keeps cost an
// allocation.
TEST_F(StreamUnitTest, ReturnedFrameBuffersServeTheNextFrames) {
    StreamState s(0);
    std::vector<FrameBuffer*> out;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(reserveFrameSlot(&s));
        out.push_back(takeFrameBuffer(&s, 1000));
    }
    EXPECT_EQ(s.pool_misses.load(), 3u);
    std::thread gui([&] {
        for (FrameBuffer* b : out) releaseFrameBuffer(&s, b);
    });
    gui.join();
    EXPECT_EQ(s.frames_in_flight.load(), 0u);
    for (int round = 0; round < 10; ++round) {
        FrameBuffer* b = takeFrameBuffer(&s, 900);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->len, 900u);
        EXPECT_TRUE(std::find(out.begin(), out.end(), b) != out.end());
        releaseFrameBuffer(&s, b);
    }
    EXPECT_EQ(s.pool_misses.load(), 3u);
    FrameBuffer* larger = takeFrameBuffer(&s, 5000);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(larger->len, 5000u);
    EXPECT_EQ(s.pool_misses.load(), 4u);
    releaseFrameBuffer(&s, larger);  // the state's pool frees what it keeps
}

TEST_F(StreamUnitTest, TeardownWaitsForTheLastFrame) {
    StreamState s(0);
    ASSERT_TRUE(reserveFrameSlot(&s));
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        waitForFramesReturned(&s);
        done = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(done.load());
    notifyFrameReleased(&s);
    waiter.join();
    EXPECT_TRUE(done.load());
}

TEST_F(StreamUnitTest, StoppingAnIdleOrStoppedEngineIsHarmless) {
    StreamState s(0);
    stopEngine(&s);
    stopEngine(&s);
    MutexLock g(s.lock);
    EXPECT_EQ(s.state, StreamRunState::Idle);
    EXPECT_FALSE(s.thread.running());
}

TEST_F(StreamUnitTest, AnEmptyAddressNeverPlays) {
    installReleaseCallbacks();
    EngineRun run(6);
    ASSERT_TRUE(run.start(""));
    EXPECT_TRUE(RecordingBridge::instance().waitForStatus(6, "Connection lost - reconnecting...", 5s));
    run.stop();
    EXPECT_EQ(statusesOf(6).front(), "stream: NoUrl");
    EXPECT_EQ(RecordingBridge::instance().streamOpeningCount(6), 0);
}

}  // namespace
