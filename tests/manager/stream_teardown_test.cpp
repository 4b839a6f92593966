// Stopping a camera stops its current stream and discards a pending switch
// candidate and the retired ones, joining each thread once on a teardown
// thread: the stop itself returns at once.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "core/camera_manager.h"
#include "tests/manager/manager_fixture.h"

namespace {

class StreamTeardownTest : public ManagerTest {
protected:
    // A running state whose thread counts itself out in `ended` when stopped.
    StreamState* runningState(int32_t cam, std::shared_ptr<std::atomic<int>> ended) {
        auto* s = new StreamState(cam);
        MutexLock guard(s->lock);
        s->url = "rtsp://127.0.0.1:1/x";
        s->state = StreamRunState::Running;
        EXPECT_TRUE(s->thread.start([s, ended] {
            UniqueLock lock(s->lock);
            s->cond.wait(lock.native(), [s]() REQUIRES(s->lock) { return s->state != StreamRunState::Running; });
            ++*ended;
        }));
        return s;
    }
};

TEST_F(StreamTeardownTest, StopStreamDiscardsPendingAndRetiredStates) {
    const int32_t cam = addCameras(1);
    auto ended = std::make_shared<std::atomic<int>>(0);
    CameraObject* o = object(cam);
    {
        MutexLock guard(o->lock);
        o->pending = runningState(cam, ended);
        o->retired.push_back(runningState(cam, ended));
        o->retired.push_back(runningState(cam, ended));
    }
    startFakeStream(cam);
    stopStream(o);
    EXPECT_FALSE(streamRunning(cam));
    EXPECT_FALSE(streamThreadRunning(cam));
    {
        MutexLock guard(o->lock);
        EXPECT_EQ(o->pending, nullptr);
        EXPECT_TRUE(o->retired.empty());
    }
    ASSERT_TRUE(waitForTeardowns(std::chrono::seconds(20)));
    EXPECT_EQ(ended->load(), 3);
    MutexLock guard(o->current.load()->lock);
    EXPECT_EQ(o->current.load()->state, StreamRunState::Idle);
}

TEST_F(StreamTeardownTest, StateWithFramesStillShownIsNotFreed) {
    const int32_t cam = addCameras(1);
    auto ended = std::make_shared<std::atomic<int>>(0);
    StreamState* held = runningState(cam, ended);
    held->frames_in_flight = 1;  // the GUI still shows one of its frames
    {
        MutexLock guard(object(cam)->lock);
        object(cam)->pending = held;
    }
    discardPendingStream(object(cam));
    ASSERT_TRUE(bridge().waitForLog("[core] camera " + std::to_string(cam) + ": 1 frames still out; stream state kept",
                                    std::chrono::seconds(20)));
    EXPECT_EQ(ended->load(), 1);
    // The late release still finds a valid state.
    cb.on_release_frame(nullptr, cam, held, nullptr);
    EXPECT_EQ(held->frames_in_flight.load(), 0u);
    delete held;
}

}  // namespace
