// Hostile RTSP servers against the real engine: redirects that would carry
// the camera's credentials elsewhere, stream descriptions with a thousand
// media sections, the TEARDOWN of a deliberate stop, and a stop while a
// picture is half received.
#include <algorithm>
#include <thread>

#include "core/connection/stream_attempt.h"
#include "core/connection/stream_engine.h"
#include "tests/stream/stream_fixture.h"

namespace {

// The password has a "/", percent-encoded in the address as the engine gets it.
constexpr const char* CREDENTIALS = "admin:pa%2Fss%40w0rd";

class StreamHostileTest : public StreamTest {
protected:
    static int countServerLines(RtspTestServer& server, const std::string& text) {
        int n = 0;
        for (const std::string& line : server.lines()) n += line == text;
        return n;
    }
    static void expectNoPasswordLogged() {
        for (const std::string& line : RecordingBridge::instance().logLines()) {
            EXPECT_EQ(line.find("pa%2F"), std::string::npos) << line;
            EXPECT_EQ(line.find("pa/ss"), std::string::npos) << line;
            EXPECT_EQ(line.find("w0rd"), std::string::npos) << line;
        }
    }
};

TEST_F(StreamHostileTest, RedirectToAnotherPortIsRefusedWithoutSendingCredentials) {
    HostileRtspServer recorder;
    ASSERT_TRUE(recorder.start({"--record"}));
    HostileRtspServer camera;
    ASSERT_TRUE(camera.start({"--redirect-to", std::to_string(recorder.port())}));
    EngineRun run(1);
    ASSERT_TRUE(run.start("rtsp://" + std::string(CREDENTIALS) + "@127.0.0.1:" + std::to_string(camera.port()) +
                          "/cam"));
    // Two attempts, each one authenticated at the camera and redirected.
    EXPECT_TRUE(waitUntil(
        [&] {
            return countLog("RTSP redirect to another host or port refused") >= 2 ||
                   recorder.countRequests("auth=1") > 0;
        },
        20s));
    run.stop();
    EXPECT_GE(countLog("RTSP redirect to another host or port refused"), 2);
    EXPECT_GE(camera.countRequests("DESCRIBE /cam auth=1"), 2);
    EXPECT_EQ(recorder.countRequests("auth=1"), 0);
    EXPECT_EQ(recorder.countRequests("REQUEST"), 0);
    EXPECT_EQ(countLog("following RTSP redirect"), 0);
    expectNoPasswordLogged();
}

TEST_F(StreamHostileTest, RedirectOnTheSameHostAndPortKeepsTheCredentials) {
    HostileRtspServer camera;
    ASSERT_TRUE(camera.start({"--redirect-same"}));
    EngineRun run(2);
    ASSERT_TRUE(run.start("rtsp://" + std::string(CREDENTIALS) + "@127.0.0.1:" + std::to_string(camera.port()) +
                          "/cam"));
    ASSERT_TRUE(waitUntil([&] { return camera.countRequests("DESCRIBE /moved auth=1") >= 1; }, 20s));
    run.stop();
    EXPECT_GE(countLog("following RTSP redirect on the same host and port"), 1);
    EXPECT_EQ(countLog("refused"), 0);
    expectNoPasswordLogged();
}

TEST_F(StreamHostileTest, StreamDescriptionWithAThousandSectionsIsRefused) {
    HostileRtspServer camera;
    ASSERT_TRUE(camera.start({"--sections", "1000"}));
    EngineRun run(3);
    ASSERT_TRUE(run.start("rtsp://127.0.0.1:" + std::to_string(camera.port()) + "/many"));
    const char* refused = "stream description has more than 8 media sections; refused";
    EXPECT_TRUE(
        waitUntil([&] { return countLog(refused) >= 2 || camera.countRequests("SETUP") > 0; }, 20s));
    run.stop();
    EXPECT_GE(countLog(refused), 2);
    EXPECT_GE(camera.countRequests("DESCRIBE /many"), 2);
    EXPECT_EQ(camera.countRequests("SETUP"), 0);
}

TEST_F(StreamHostileTest, DeliberateStopSendsTeardown) {
    RtspTestServer server;
    ASSERT_TRUE(server.start({"/red=red_320x240.h264"}));
    for (int round = 1; round <= 2; ++round) {
        EngineRun run(4);
        ASSERT_TRUE(run.start(server.url("/red")));
        ASSERT_TRUE(waitUntil([] { return RecordingBridge::instance().framesPosted(4) >= 3; }, 10s));
        run.stop();
        EXPECT_TRUE(waitUntil([&] { return countServerLines(server, "TEARDOWN") == round; }, 5s)) << round;
        RecordingBridge::instance().reset();
        installReleaseCallbacks();
    }
}

// FFmpeg hands over the part of a picture it holds when a read ends early (a
// stop, or the dead-stream watchdog); that part is neither decoded nor shown.
TEST_F(StreamHostileTest, ReadCutWhileAPictureIsHalfReceivedShowsNoBrokenPicture) {
    for (const bool watchdog : {false, true}) {
        SCOPED_TRACE(watchdog ? "watchdog" : "stop");
        HostileRtspServer camera;
        ASSERT_TRUE(camera.start({"--half-unit", mediaFile("pattern_320x180.h264"), "--units", "30"}));
        EngineRun run(6);
        ASSERT_TRUE(run.start("rtsp://127.0.0.1:" + std::to_string(camera.port()) + "/half"));
        ASSERT_TRUE(waitUntil(
            [&] {
                std::vector<std::string> lines = camera.lines();
                return std::find(lines.begin(), lines.end(), "HALF UNIT SENT") != lines.end();
            },
            15s));
        // The last whole picture is shown once the next one starts arriving.
        EXPECT_TRUE(waitUntil([] { return RecordingBridge::instance().framesPosted(6) >= 30; }, 10s));
        std::this_thread::sleep_for(300ms);  // the half picture is read meanwhile
        EXPECT_EQ(RecordingBridge::instance().framesPosted(6), 30u);
        if (watchdog) {
            run.state().packet_deadline_ms = monotonicMs() - 1;
            EXPECT_TRUE(RecordingBridge::instance().waitForLog("[stream] camera 6: connection lost (", 10s));
            EXPECT_EQ(RecordingBridge::instance().framesPosted(6), 30u);
        }
        run.stop();
        if (!watchdog) {
            EXPECT_EQ(RecordingBridge::instance().framesPosted(6), 30u);
        }
        EXPECT_EQ(countLog("error while decoding"), 0);
        RecordingBridge::instance().reset();
        installReleaseCallbacks();
    }
}

TEST_F(StreamHostileTest, ClosingGetsAShortGraceThenIsInterrupted) {
    StreamState s(5);
    {
        MutexLock g(s.lock);
        s.state = StreamRunState::Stopping;
    }
    StreamAttempt a(&s);
    EXPECT_EQ(inputInterruptCallback(&a), 1);  // a stop ends reads at once
    a.closeDeadlineMs = monotonicMs() + 60000;
    EXPECT_EQ(inputInterruptCallback(&a), 0);  // but lets the close send its TEARDOWN
    a.closeDeadlineMs = monotonicMs() - 1;
    EXPECT_EQ(inputInterruptCallback(&a), 1);  // for a short while only
    a.closeDeadlineMs = 0;
}

}  // namespace
