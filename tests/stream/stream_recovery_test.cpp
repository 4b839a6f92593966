// Dead streams, reconnects and stops against a real RTSP server that is
// paused, or stopped and started again on the same port.
#include <thread>

#include "core/connection/stream_engine.h"
#include "tests/stream/stream_fixture.h"

namespace {

class StreamRecoveryTest : public StreamTest {
protected:
    static bool hasStatusPrefix(int camera, const std::string& prefix) {
        for (const std::string& s : statusesOf(camera))
            if (s.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

TEST_F(StreamRecoveryTest, StalledServerIsDetectedAndTheStreamComesBack) {
    RtspTestServer server;
    ASSERT_TRUE(server.start({"/red=red_320x240.h264"}));
    EngineRun run(1);
    ASSERT_TRUE(run.start(server.url("/red")));
    ASSERT_TRUE(waitUntil([] { return RecordingBridge::instance().framesPosted(1) >= 5; }, 10s));
    server.pause();
    auto paused = std::chrono::steady_clock::now();
    ASSERT_TRUE(RecordingBridge::instance().waitForStatus(1, "Connection lost - reconnecting...", 20s));
    double detected = std::chrono::duration<double>(std::chrono::steady_clock::now() - paused).count();
    EXPECT_LT(detected, 17.0);
    EXPECT_TRUE(hasStatusPrefix(1, "stream: "));
    EXPECT_EQ(countLog("[stream] camera 1: connection lost ("), 1);
    server.resume();
    uint64_t before = RecordingBridge::instance().framesPosted(1);
    EXPECT_TRUE(waitUntil([&] { return countStatus(1, "Streaming (software)") == 2; }, 20s));
    EXPECT_TRUE(waitUntil([&] { return RecordingBridge::instance().framesPosted(1) > before + 5; }, 10s));
    EXPECT_GE(RecordingBridge::instance().streamOpeningCount(1), 2);
}

TEST_F(StreamRecoveryTest, ServerRestartOnTheSamePortIsPickedUp) {
    auto server = std::make_unique<RtspTestServer>();
    ASSERT_TRUE(server->start({"/red=red_320x240.h264"}));
    int port = server->port();
    std::string url = server->url("/red");
    EngineRun run(2);
    ASSERT_TRUE(run.start(url));
    ASSERT_TRUE(waitUntil([] { return RecordingBridge::instance().framesPosted(2) >= 5; }, 10s));
    server->stop();
    ASSERT_TRUE(RecordingBridge::instance().waitForStatus(2, "Connection lost - reconnecting...", 10s));
    // At least one attempt finds nobody listening.
    EXPECT_TRUE(RecordingBridge::instance().waitForLog("ffmpeg camera 2: open failed", 10s));
    server = std::make_unique<RtspTestServer>();
    ASSERT_TRUE(server->start({"/red=red_320x240.h264"}, port));
    uint64_t before = RecordingBridge::instance().framesPosted(2);
    EXPECT_TRUE(waitUntil([&] { return RecordingBridge::instance().framesPosted(2) > before + 5; }, 15s));
    EXPECT_EQ(countStatus(2, "Streaming (software)"), 2);
}

TEST_F(StreamRecoveryTest, StopEndsABlockedReadAtOnce) {
    RtspTestServer server;
    ASSERT_TRUE(server.start({"/red=red_320x240.h264"}));
    EngineRun run(3);
    ASSERT_TRUE(run.start(server.url("/red")));
    ASSERT_TRUE(waitUntil([] { return RecordingBridge::instance().framesPosted(3) >= 3; }, 10s));
    server.pause();
    std::this_thread::sleep_for(1s);  // the read now waits on a silent socket
    auto t0 = std::chrono::steady_clock::now();
    run.stop();
    // The close may spend its short grace on the TEARDOWN, never the packet
    // timeout; the bound leaves room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(PACKET_TIMEOUT_MS / 3));
    server.resume();
    // Errors while stopping are neither logged nor shown.
    EXPECT_EQ(countLog("failed:"), 0);
    EXPECT_FALSE(hasStatusPrefix(3, "stream: "));
}

TEST_F(StreamRecoveryTest, StopEndsTheReconnectWaitAtOnce) {
    EngineRun run(4);
    ASSERT_TRUE(run.start("rtsp://127.0.0.1:1/nothing"));
    ASSERT_TRUE(RecordingBridge::instance().waitForStatus(4, "Connection lost - reconnecting...", 10s));
    auto t0 = std::chrono::steady_clock::now();
    run.stop();
    // Not the rest of the reconnect wait; the bound leaves room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(RECONNECT_WAIT_MS * 3 / 4));
    EXPECT_EQ(statusesOf(4), (std::vector<std::string>{"stream: AvError", "Connection lost - reconnecting..."}));
}

TEST_F(StreamRecoveryTest, InterruptCallbackFollowsStopAndDeadline) {
    StreamState s(9);
    {
        MutexLock g(s.lock);
        s.state = StreamRunState::Running;
    }
    s.packet_deadline_ms = 0;
    EXPECT_EQ(interruptCallback(&s), 0);
    resetPacketDeadline(&s);
    EXPECT_EQ(interruptCallback(&s), 0);
    s.packet_deadline_ms = monotonicMs() - 1;
    EXPECT_EQ(interruptCallback(&s), 1);
    EXPECT_EQ(interruptCallback(&s), 1);
    EXPECT_EQ(countLog("[stream] camera 9: no packets for 15s; interrupting dead stream"), 1);
    resetPacketDeadline(&s);
    EXPECT_FALSE(s.interrupted.load());
    EXPECT_GE(s.packet_deadline_ms.load(), monotonicMs() + PACKET_TIMEOUT_MS - 1000);
    {
        MutexLock g(s.lock);
        s.state = StreamRunState::Stopping;
    }
    EXPECT_EQ(interruptCallback(&s), 1);
}

}  // namespace
