// The recording entry points: a request left in the camera's current stream.
#include <mutex>
#include <string>

#include "tests/manager/manager_fixture.h"

namespace {

class RecordEntryTest : public ManagerTest {
protected:
    // The current pointer is read again on each call, so the stream it returns is the one current
    // at that moment.
    StreamState* current(int32_t cam) { return object(cam)->current.load(); }
};

TEST_F(RecordEntryTest, NotStreamingAsksToConnectFirst) {
    const int32_t cam = addCameras(1);
    // Setting connecting without a running stream shows that a connect in progress is refused the
    // same way as an idle camera.
    object(cam)->connecting = true;  // connecting is not streaming
    cb.on_record_start(nullptr, cam, "/tmp/rec.mp4", 0);
    EXPECT_EQ(bridge().lastStatus(cam), "Not streaming - connect the camera first");
    // The GUI waits for every start's outcome: the refusal is one.
    const std::vector<BridgeRecording> told = bridge().recordings();
    ASSERT_EQ(told.size(), 1u);
    // The refusal is reported as a recording with state -1 that carries the requested path. No
    // request is left behind.
    EXPECT_EQ(told[0].state, -1);
    EXPECT_EQ(told[0].path, "/tmp/rec.mp4");
    MutexLock guard(current(cam)->lock);
    EXPECT_FALSE(current(cam)->record_requested);
}

TEST_F(RecordEntryTest, RequestWaitsAndASecondStartDoesNothing) {
    const int32_t cam = addCameras(1);
    startFakeStream(cam);
    // A start with a null path leaves no request.
    cb.on_record_start(nullptr, cam, nullptr, 0);
    {
        MutexLock guard(current(cam)->lock);
        EXPECT_FALSE(current(cam)->record_requested);
    }
    cb.on_record_start(nullptr, cam, "/tmp/first.mp4", 2);
    // The second start is ignored entirely, its format included, so the first path and format 2
    // stay.
    cb.on_record_start(nullptr, cam, "/tmp/second.mkv", 1);
    {
        MutexLock guard(current(cam)->lock);
        EXPECT_TRUE(current(cam)->record_requested);
        EXPECT_EQ(current(cam)->record_path, "/tmp/first.mp4");
        EXPECT_EQ(current(cam)->record_format, 2);
    }
    EXPECT_TRUE(statusesOf(cam).empty());

    cb.on_record_stop(nullptr, cam);  // the waiting request is dropped, and told as nothing recorded
    const std::vector<BridgeRecording> told = bridge().recordings();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].state, -2);
    EXPECT_EQ(told[0].path, "/tmp/first.mp4");
    MutexLock guard(current(cam)->lock);
    EXPECT_FALSE(current(cam)->record_requested);
    EXPECT_TRUE(current(cam)->record_path.empty());
    // The stop flag is set even though the stop only dropped a waiting request.
    EXPECT_TRUE(current(cam)->stop_record_requested.load());
}

TEST_F(RecordEntryTest, StopWithNothingPendingStillAsksToStop) {
    const int32_t cam = addCameras(1);
    // No stream was started, yet the stop flag is still set on the current stream.
    cb.on_record_stop(nullptr, cam);
    EXPECT_TRUE(current(cam)->stop_record_requested.load());
}

}  // namespace
