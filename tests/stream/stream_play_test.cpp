// Playing real RTSP streams through the engine: statuses and log lines, NV12
// content, audio format and rate, frames in flight, credentials, protocols.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/connection/stream_engine.h"
#include "core/entry_points.h"
#include "tests/stream/stream_fixture.h"

namespace {

RtspTestServer* server = nullptr;

class StreamPlayTest : public StreamTest {
protected:
    static void SetUpTestSuite() {
        server = new RtspTestServer;
        ASSERT_TRUE(server->start({"/red=red_320x240.h264,tone_44k.aac", "/full=red_full_320x240.h264",
                                   "/tiny=red_full_6x24.h264", "/dot=red_1x1.h264",
                                   "/odd=red_321x241.h264", "/hevc=red_320x240.h265,tone.alaw",
                                   "/pcmu=red_320x240.h264,tone.ulaw"}));
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
};

struct Pixel {
    int y, u, v;
};

Pixel centre(const BridgeFrame& f) {
    int cx = f.width / 2 & ~1, cy = f.height / 2 & ~1;
    const uint8_t* chroma = f.nv12 + static_cast<size_t>(f.width) * f.height;
    const uint8_t* uv = chroma + static_cast<size_t>(cy / 2) * f.width + cx;
    return {f.nv12[static_cast<size_t>(cy) * f.width + cx], uv[0], uv[1]};
}

TEST_F(StreamPlayTest, SoftwareStreamReportsItsPathInOrder) {
    std::mutex mu;
    std::vector<bool> marks;
    RecordingBridge::instance().frameObserver = [&](const BridgeFrame& f) {
        std::lock_guard<std::mutex> g(mu);
        marks.push_back(f.new_stream);
        return true;
    };
    {
        EngineRun run(3);
        ASSERT_TRUE(run.start(server->url("/red")));
        ASSERT_TRUE(waitUntil([&] { return RecordingBridge::instance().framesPosted(3) >= 10; }, 10s));
        ASSERT_TRUE(RecordingBridge::instance().waitForLog("[stream] first audio frame", 5s));
    }
    EXPECT_EQ(statusesOf(3), (std::vector<std::string>{"Streaming (software decode)", "Streaming (software)"}));
    EXPECT_EQ(RecordingBridge::instance().streamOpeningCount(3), 1);
    std::vector<std::string> expected = {"[stream] playOnce",
                                         "[stream] opened input",
                                         "[stream] software decode fallback",
                                         "[stream] decoder open: h264",
                                         "[stream] audio: aac 44100 Hz -> 48 kHz stereo",
                                         "[stream] first frame submitted (cpu): 320x240"};
    std::vector<std::string> lines = RecordingBridge::instance().logLines();
    size_t at = 0;
    for (const std::string& want : expected) {
        while (at < lines.size() && lines[at].find(want) == std::string::npos) ++at;
        EXPECT_LT(at, lines.size()) << "missing or out of order: " << want;
    }
    EXPECT_EQ(countLog("[stream] first frame submitted"), 1);
    std::lock_guard<std::mutex> g(mu);
    ASSERT_GE(marks.size(), 2u);
    EXPECT_TRUE(marks[0]);
    for (size_t i = 1; i < marks.size(); ++i) EXPECT_FALSE(marks[i]);
}

struct PictureCase {
    const char* mount;
    int width, height;
};

TEST_F(StreamPlayTest, FramesAreNv12OfTheSourceColour) {
    // Red in BT.601 limited range: Y 81, Cb 90, Cr 240 (full-range, odd-sized
    // and tiny sources included: the full range is converted, the odd size
    // cropped, the tiny one converted inside its buffer).
    const PictureCase cases[] = {
        {"/red", 320, 240}, {"/full", 320, 240}, {"/odd", 320, 240}, {"/hevc", 320, 240}, {"/tiny", 6, 24}};
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.mount);
        RecordingBridge::instance().reset();
        installReleaseCallbacks();
        std::mutex mu;
        std::vector<std::pair<BridgeFrame, Pixel>> seen;
        size_t sizeSeen = 0;
        RecordingBridge::instance().frameObserver = [&](const BridgeFrame& f) {
            std::lock_guard<std::mutex> g(mu);
            seen.push_back({f, centre(f)});
            sizeSeen = static_cast<FrameBuffer*>(f.frame)->len;
            return true;
        };
        EngineRun run(1);
        ASSERT_TRUE(run.start(server->url(c.mount)));
        ASSERT_TRUE(waitUntil(
            [&] {
                std::lock_guard<std::mutex> g(mu);
                return seen.size() >= 6;
            },
            10s));
        run.stop();
        std::lock_guard<std::mutex> g(mu);
        const auto& [frame, px] = seen[5];
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(sizeSeen, static_cast<size_t>(c.width * c.height * 3 / 2));
        EXPECT_NEAR(px.y, 81, 4);
        EXPECT_NEAR(px.u, 90, 4);
        EXPECT_NEAR(px.v, 240, 4);
    }
}

// The GUI tells the core the cell's size: frames come at the cell's size until
// a snapshot asks for full-size frames, which come from then on (marked) until
// the GUI ends the request.
// A 1 x 1 picture cannot be shown: one log line with its size, and the
// cell's status says so instead of "Streaming"; no frame reaches the cell.
TEST_F(StreamPlayTest, APictureTooSmallToShowIsToldOnce) {
    {
        EngineRun run(5);
        ASSERT_TRUE(run.start(server->url("/dot")));
        ASSERT_TRUE(RecordingBridge::instance().waitForStatus(5, "Picture 1x1 is too small to show", 20s));
        std::this_thread::sleep_for(3s);  // more pictures come meanwhile (25 a second)
    }
    EXPECT_EQ(countLog("[stream] camera 5: picture 1x1 is too small to show"), 1);
    EXPECT_EQ(RecordingBridge::instance().framesPosted(5), 0u);
    const std::vector<std::string> statuses = statusesOf(5);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "Picture 1x1 is too small to show");
}

TEST_F(StreamPlayTest, FramesComeAtTheCellSizeAndAtFullSizeWhileAsked) {
    constexpr int CAMERA = 12;
    const CoreCallbacks cb = makeCoreCallbacks();
    std::mutex mu;
    std::vector<std::pair<BridgeFrame, Pixel>> seen;
    RecordingBridge::instance().frameObserver = [&](const BridgeFrame& f) {
        std::lock_guard<std::mutex> g(mu);
        seen.push_back({f, centre(f)});
        return true;
    };
    auto count = [&] {
        std::lock_guard<std::mutex> g(mu);
        return seen.size();
    };
    auto fullSeenAfter = [&](size_t from) {
        std::lock_guard<std::mutex> g(mu);
        for (size_t i = from; i < seen.size(); ++i)
            if (seen[i].first.full_size) return true;
        return false;
    };
    cb.on_cell_size(nullptr, CAMERA, 161, 121);  // odd cell: 160 x 120 frames
    EngineRun run(CAMERA);
    ASSERT_TRUE(run.start(server->url("/red")));
    ASSERT_TRUE(waitUntil([&] { return count() >= 5; }, 10s));
    const size_t asked = count();
    cb.on_full_size_frames(nullptr, CAMERA, 1);
    ASSERT_TRUE(waitUntil([&] { return fullSeenAfter(asked); }, 10s));
    const size_t fullFrom = count();
    ASSERT_TRUE(waitUntil([&] { return count() >= fullFrom + 3; }, 10s));
    cb.on_full_size_frames(nullptr, CAMERA, 0);
    const size_t ended = count();
    ASSERT_TRUE(waitUntil([&] { return count() >= ended + 5; }, 10s));
    run.stop();
    cb.on_cell_size(nullptr, CAMERA, 0, 0);
    EXPECT_EQ(run.state().frames_in_flight.load(), 0u);

    std::lock_guard<std::mutex> g(mu);
    for (size_t i = 0; i < seen.size(); ++i) {
        const auto& [f, px] = seen[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        if (f.full_size) {
            EXPECT_GE(i, asked);
            EXPECT_LE(i, ended);  // one frame may have been converted as the request ended
            EXPECT_EQ(f.width, 320);
            EXPECT_EQ(f.height, 240);
        } else {
            EXPECT_TRUE(i < fullFrom || i >= ended);
            EXPECT_EQ(f.width, 160);
            EXPECT_EQ(f.height, 120);
        }
        EXPECT_NEAR(px.y, 81, 4);
        EXPECT_NEAR(px.u, 90, 4);
        EXPECT_NEAR(px.v, 240, 4);
    }
    EXPECT_FALSE(seen.back().first.full_size);
}

TEST_F(StreamPlayTest, AudioArrivesAs48kHzStereoFloat) {
    for (const char* mount : {"/red", "/hevc", "/pcmu"}) {
        SCOPED_TRACE(mount);
        RecordingBridge::instance().reset();
        installReleaseCallbacks();
        std::atomic<uint64_t> samples{0};
        std::atomic<bool> bad{false}, loud{false};
        RecordingBridge::instance().audioObserver = [&](int, const float* s, int frames) {
            for (int i = 0; i < frames; ++i) {
                float l = s[2 * i], r = s[2 * i + 1];
                if (!std::isfinite(l) || std::fabs(l) > 1.01f || std::fabs(l - r) > 1e-6f) bad = true;
                if (std::fabs(l) > 0.05f) loud = true;
            }
            samples += static_cast<uint64_t>(frames);
        };
        EngineRun run(2);
        ASSERT_TRUE(run.start(server->url(mount)));
        ASSERT_TRUE(waitUntil([&] { return samples.load() > 0; }, 10s));
        std::this_thread::sleep_for(500ms);
        // The time 4 s of 48 kHz audio take to arrive, as the server sends
        // them in real time. A busy machine delays samples or lets a late
        // engine catch up, so the bounds are wide; they still tell 48 kHz
        // from the source's own 8 kHz passed on, or from samples counted twice.
        const uint64_t first = samples.load();
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitUntil([&] { return samples.load() - first >= 4 * 48000; }, 30s)) << samples.load() - first;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        run.stop();
        EXPECT_GT(seconds, 4.0 / 1.5);
        EXPECT_LT(seconds, 4.0 / 0.6);
        EXPECT_FALSE(bad.load());
        EXPECT_TRUE(loud.load());
    }
}

TEST_F(StreamPlayTest, AtMostFourFramesInFlight) {
    std::mutex mu;
    std::vector<BridgeFrame> held;
    std::atomic<uint32_t> peak{0};
    EngineRun run(4);
    RecordingBridge::instance().frameObserver = [&](const BridgeFrame& f) {
        std::lock_guard<std::mutex> g(mu);
        held.push_back(f);
        peak = std::max(peak.load(), run.state().frames_in_flight.load());
        return false;
    };
    ASSERT_TRUE(run.start(server->url("/red")));
    ASSERT_TRUE(waitUntil([&] { return RecordingBridge::instance().framesPosted(4) >= 4; }, 10s));
    std::this_thread::sleep_for(600ms);  // about 15 more frames decoded and dropped
    EXPECT_EQ(RecordingBridge::instance().framesPosted(4), 4u);
    EXPECT_EQ(run.state().frames_in_flight.load(), 4u);
    {
        std::lock_guard<std::mutex> g(mu);
        for (const BridgeFrame& f : held) RecordingBridge::instance().releaseFrame(f);
        held.clear();
    }
    RecordingBridge::instance().frameObserver = nullptr;
    EXPECT_TRUE(waitUntil([&] { return RecordingBridge::instance().framesPosted(4) >= 8; }, 5s));
    run.stop();
    EXPECT_LE(peak.load(), 4u);
    EXPECT_EQ(run.state().frames_in_flight.load(), 0u);
}

// While the GUI has not taken the camera's last frame, newer ones are not
// converted at all (counted as shed); the first frame of the stream always goes.
TEST_F(StreamPlayTest, FramesTheCellCannotTakeAreNotConverted) {
    EngineRun run(5);
    RecordingBridge::instance().frameWanted = false;
    ASSERT_TRUE(run.start(server->url("/red")));
    ASSERT_TRUE(waitUntil([&] { return run.state().frames_shed.load() >= 10; }, 10s));
    EXPECT_EQ(RecordingBridge::instance().framesPosted(5), 1u);
    RecordingBridge::instance().frameWanted = true;
    EXPECT_TRUE(waitUntil([&] { return RecordingBridge::instance().framesPosted(5) >= 10; }, 10s));
    run.stop();
    EXPECT_EQ(run.state().frames_in_flight.load(), 0u);
}

// A stream thread that stops for 1.5 s mid-GOP (here: inside the frame's
// hand-over) comes back 1.5 s behind the camera: it leaves the rest of the
// GOP undecoded, starts again at a key frame, and the decoder complains of no
// missing reference (a picture built on a skipped one would be broken).
// Only the decoders' own lines count: the demuxer's parser may remark on an
// access unit the server cut short while the reader was away ("[NULL @ ...]
// missing picture in access unit"), which no decision here can cause.
TEST_F(StreamPlayTest, AStreamThreadFallenBehindSkipsToAKeyFrame) {
    const auto decoderComplaints = [] { return countLog("[ffmpeg] [h264 @") + countLog("[ffmpeg] [hevc @"); };
    for (const char* mount : {"/red", "/hevc"}) {
        SCOPED_TRACE(mount);
        RecordingBridge::instance().reset();
        installReleaseCallbacks();
        std::atomic<int> frames{0};
        std::atomic<bool> stalled{false};
        std::atomic<int> redAfter{0}, otherAfter{0};
        RecordingBridge::instance().frameObserver = [&](const BridgeFrame& f) {
            // Two key frames (1 s apart) tell the GOP's length; frame 40 is mid-GOP.
            if (++frames == 40) {
                std::this_thread::sleep_for(1500ms);
                stalled = true;
            } else if (stalled) {
                const Pixel px = centre(f);
                const bool red = std::abs(px.y - 81) <= 4 && std::abs(px.u - 90) <= 4 && std::abs(px.v - 240) <= 4;
                ++(red ? redAfter : otherAfter);
            }
            return true;
        };
        EngineRun run(6);
        ASSERT_TRUE(run.start(server->url(mount)));
        ASSERT_TRUE(waitUntil([&] { return stalled.load(); }, 20s));
        const int complaints = decoderComplaints();
        EXPECT_TRUE(waitUntil([&] { return redAfter.load() >= 30; }, 20s));
        run.stop();
        EXPECT_GE(run.state().frames_skipped.load(), 10u);
        EXPECT_EQ(otherAfter.load(), 0);
        EXPECT_EQ(decoderComplaints(), complaints);
    }
}

// A cell that takes about one frame in five (a wall on a busy machine): after
// a few seconds of it the stream decodes only the start of each GOP, about
// what the cell shows, and leaves the rest undecoded; no picture is built on
// a skipped one, and the stream goes on.
TEST_F(StreamPlayTest, ACellThatShowsLittleGetsOnlyTheStartOfEachGop) {
    std::atomic<bool> done{false};
    std::thread cell([&] {
        while (!done.load()) {
            RecordingBridge::instance().frameWanted = true;
            std::this_thread::sleep_for(40ms);
            RecordingBridge::instance().frameWanted = false;
            std::this_thread::sleep_for(160ms);
        }
    });
    EngineRun run(8);
    const int complaints = countLog("[ffmpeg] [h264 @");
    ASSERT_TRUE(run.start(server->url("/red")));
    EXPECT_TRUE(waitUntil([&] { return run.state().frames_skipped.load() >= 25; }, 40s));
    done = true;
    cell.join();
    RecordingBridge::instance().frameWanted = true;
    const uint64_t posted = RecordingBridge::instance().framesPosted(8);
    EXPECT_TRUE(waitUntil([&] { return RecordingBridge::instance().framesPosted(8) >= posted + 5; }, 10s));
    run.stop();
    EXPECT_EQ(countLog("[ffmpeg] [h264 @"), complaints);
}

TEST_F(StreamPlayTest, CameraAddressesOnlyReachNetworkProtocols) {
    for (const std::string& url : std::vector<std::string>{"file:" + mediaFile("red_320x240.h264"), "http://127.0.0.1:1/x.h264"}) {
        SCOPED_TRACE(url);
        RecordingBridge::instance().reset();
        installReleaseCallbacks();
        EngineRun run(5);
        ASSERT_TRUE(run.start(url));
        EXPECT_TRUE(RecordingBridge::instance().waitForStatus(5, "Connection lost - reconnecting...", 5s));
        run.stop();
        EXPECT_EQ(countLog("ffmpeg camera 5: open failed"), 1);
        EXPECT_EQ(RecordingBridge::instance().framesPosted(5), 0u);
        EXPECT_EQ(statusesOf(5).front(), "stream: AvError");
    }
}

TEST_F(StreamPlayTest, CredentialsInTheAddressOpenAProtectedStream) {
    RtspTestServer secured;
    ASSERT_TRUE(secured.start({"/red=red_320x240.h264"}, 0, "viewer", "s3cr%t"));
    {
        EngineRun good(6);
        ASSERT_TRUE(good.start(secured.url("/red", "viewer:s3cr%25t")));
        EXPECT_TRUE(waitUntil([] { return RecordingBridge::instance().framesPosted(6) >= 3; }, 10s));
    }
    {
        EngineRun bad(7);
        ASSERT_TRUE(bad.start(secured.url("/red", "viewer:wrong")));
        EXPECT_TRUE(RecordingBridge::instance().waitForStatus(7, "stream: AvError", 10s));
    }
    EXPECT_EQ(RecordingBridge::instance().framesPosted(7), 0u);
    EXPECT_EQ(countLog("s3cr"), 0);
}

}  // namespace
