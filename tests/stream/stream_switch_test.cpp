// Seamless switches between two real RTSP mounts of different sizes, a failed
// switch, and the teardown of the replaced stream.
#include <thread>

#include "core/camera_manager.h"
#include "core/connection/stream_engine.h"
#include "core/connection/stream_frames.h"
#include "core/connection/stream_switch.h"
#include "core/core_state.h"
#include "tests/stream/stream_fixture.h"

namespace {

RtspTestServer* server = nullptr;

// A camera object registered in the camera table.
CameraObject* makeCamera(int* index) {
    Result<CameraObject*> made = addCamera();
    if (made) {
        *index = cameraObjectCount() - 1;
        return *made;
    }
    CoreState& cs = coreState();
    int i = cs.camera_count.load();
    auto* object = new CameraObject;
    object->current = new StreamState(i);
    cs.cameras[static_cast<size_t>(i)] = object;
    cs.camera_count = i + 1;
    *index = i;
    return object;
}

// Stops every stream of the camera; the object stays (as in the program).
void stopCamera(CameraObject* object) {
    StreamState* pending = nullptr;
    std::vector<StreamState*> retired;
    {
        MutexLock g(object->lock);
        pending = std::exchange(object->pending, nullptr);
        retired.swap(object->retired);
    }
    if (pending) destroyStreamState(pending);
    for (StreamState* s : retired) {
        stopEngine(s);
        delete s;
    }
    StreamState* current = object->current.load();
    stopEngine(current);
    waitForFramesReturned(current);
}

struct Seen {
    int width, height;
    bool new_stream;
    StreamState* owner;
    std::chrono::steady_clock::time_point at;
};

class StreamSwitchTest : public StreamTest {
protected:
    static void SetUpTestSuite() {
        server = new RtspTestServer;
        ASSERT_TRUE(server->start({"/big=red_320x240.h264,tone_44k.aac", "/small=blue_160x120.h264"}));
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        StreamTest::SetUp();
        RecordingBridge::instance().frameObserver = [this](const BridgeFrame& f) {
            std::lock_guard<std::mutex> g(mu);
            seen.push_back({f.width, f.height, f.new_stream, f.owner, std::chrono::steady_clock::now()});
            return true;
        };
    }
    size_t countSize(int width) {
        std::lock_guard<std::mutex> g(mu);
        size_t n = 0;
        for (const Seen& s : seen) n += s.width == width;
        return n;
    }

    std::mutex mu;
    std::vector<Seen> seen;
};

TEST_F(StreamSwitchTest, SwitchTakesOverAtTheFirstFrameWithoutAGap) {
    int camera = 0;
    CameraObject* object = makeCamera(&camera);
    StreamState* old = object->current.load();
    ASSERT_TRUE(startEngine(old, server->url("/big")).ok());
    ASSERT_TRUE(waitUntil([&] { return countSize(320) >= 10; }, 10s));

    ASSERT_TRUE(startSeamlessSwitch(object, camera, server->url("/small")).ok());
    ASSERT_TRUE(waitUntil([&] { return countSize(160) >= 10; }, 10s));
    StreamState* now = object->current.load();
    EXPECT_NE(now, old);
    {
        MutexLock g(object->lock);
        EXPECT_EQ(object->pending, nullptr);
    }
    {
        // Old frames until the take-over, then only new ones; the first new one
        // is marked, and the picture never paused for long.
        std::lock_guard<std::mutex> g(mu);
        size_t first = 0;
        while (first < seen.size() && seen[first].width == 320) ++first;
        ASSERT_LT(first, seen.size());
        ASSERT_GT(first, 0u);
        EXPECT_TRUE(seen[first].new_stream);
        EXPECT_EQ(seen[first].owner, now);
        // Not a pause for a new connection from scratch after the old one ended;
        // the bound is wide because a busy machine delays frames.
        EXPECT_LT(seen[first].at - seen[first - 1].at, 2s);
        for (size_t i = first; i < seen.size(); ++i) EXPECT_EQ(seen[i].width, 160);
        for (size_t i = first + 1; i < seen.size(); ++i) EXPECT_FALSE(seen[i].new_stream);
    }
    EXPECT_EQ(countStatus(camera, "Streaming (software)"), 2);  // one of them from the switch
    EXPECT_EQ(countStatus(camera, "Streaming (software decode)"), 1);
    EXPECT_EQ(RecordingBridge::instance().streamOpeningCount(camera), 2);
    EXPECT_EQ(countLog("seamless stream switch: first frame in, taking over"), 1);
    stopCamera(object);
}

TEST_F(StreamSwitchTest, ReplacedStreamWaitsForItsFramesBeforeItIsFreed) {
    int camera = 0;
    CameraObject* object = makeCamera(&camera);
    StreamState* old = object->current.load();
    std::mutex heldMu;
    std::vector<BridgeFrame> held;
    RecordingBridge::instance().frameObserver = [&](const BridgeFrame& f) {
        std::lock_guard<std::mutex> g(heldMu);
        if (f.owner == old && held.size() < 2) {
            held.push_back(f);
            return false;
        }
        std::lock_guard<std::mutex> g2(mu);
        seen.push_back({f.width, f.height, f.new_stream, f.owner, std::chrono::steady_clock::now()});
        return true;
    };
    ASSERT_TRUE(startEngine(old, server->url("/big")).ok());
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard<std::mutex> g(heldMu);
            return held.size() == 2;
        },
        10s));
    ASSERT_TRUE(startSeamlessSwitch(object, camera, server->url("/small")).ok());
    ASSERT_TRUE(waitUntil([&] { return countSize(160) >= 5; }, 10s));
    std::this_thread::sleep_for(300ms);
    // The teardown thread has stopped the old engine but must still wait.
    EXPECT_EQ(old->frames_in_flight.load(), 2u);
    {
        std::lock_guard<std::mutex> g(heldMu);
        for (const BridgeFrame& f : held) RecordingBridge::instance().releaseFrame(f);
        held.clear();
    }
    stopCamera(object);
}

TEST_F(StreamSwitchTest, FailedSwitchKeepsTheCurrentStream) {
    int camera = 0;
    CameraObject* object = makeCamera(&camera);
    StreamState* current = object->current.load();
    ASSERT_TRUE(startEngine(current, server->url("/big")).ok());
    ASSERT_TRUE(waitUntil([&] { return countSize(320) >= 5; }, 10s));
    ASSERT_TRUE(startSeamlessSwitch(object, camera, server->url("/missing")).ok());
    ASSERT_TRUE(RecordingBridge::instance().waitForStatus(camera, "Stream switch failed; keeping current stream", 10s));
    EXPECT_EQ(countLog("seamless switch failed (AvError); keeping current stream"), 1);
    size_t before = countSize(320);
    EXPECT_TRUE(waitUntil([&] { return countSize(320) > before + 10; }, 5s));
    EXPECT_EQ(object->current.load(), current);
    {
        MutexLock g(object->lock);
        EXPECT_EQ(object->pending, nullptr);
        EXPECT_EQ(object->retired.size(), 1u);
    }
    EXPECT_EQ(countStatus(camera, "Connection lost - reconnecting..."), 0);
    EXPECT_EQ(RecordingBridge::instance().audioFrames(camera) > 0, true);
    stopCamera(object);
}

}  // namespace
