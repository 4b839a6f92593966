// Wanted and active-view state, pauses, the camera-index rule, disconnect,
// refresh, focus view, stream override, device reset and connect-worker spawning.
#include <string>

#include "core/camera_manager.h"
#include "core/core_state.h"
#include "tests/manager/manager_fixture.h"

namespace {

// The exact status text a wanted camera gets when it is stopped for leaving the active view; tests
// compare it verbatim.
const char* const PAUSED = "Paused (not in the active view)";

class ActivityTest : public ManagerTest {};

TEST_F(ActivityTest, IndicesOutsideTheListDoNothing) {
    const int32_t cam = addCameras(1);
    const int32_t beyond = cameraObjectCount();
    // Each bad index is below the list, exactly one past its end, or larger. Every entry point
    // must reject it before acting, so no status, no log line tagged with it and no PTZ call may
    // appear.
    for (int32_t bad : {-1, beyond, 128, 1000}) {
        cb.on_connect(nullptr, bad);
        cb.on_disconnect(nullptr, bad);
        cb.on_refresh(nullptr, bad, 0);
        cb.on_focus_view(nullptr, bad, 1);
        cb.on_stream_override(nullptr, bad, 1);
        cb.on_ptz_move(nullptr, bad, 1, 1, 1, 1);
        cb.on_ptz_stop(nullptr, bad);
        cb.on_area_zoom(nullptr, bad, 0, 0, 0, 0);
        cb.on_record_start(nullptr, bad, "/tmp/x.mp4", 0);
        cb.on_record_stop(nullptr, bad);
        const std::string tag = "camera " + std::to_string(bad) + ":";
        EXPECT_TRUE(statusesOf(bad).empty()) << bad;
        EXPECT_FALSE(bridge().hasLog(tag)) << bad;
        EXPECT_EQ(bridge().ptzCalls(bad), 0) << bad;
    }
    // No call may add a camera object for a bad index, and the real camera stays unwanted.
    EXPECT_EQ(cameraObjectCount(), beyond);
    EXPECT_FALSE(object(cam)->wanted.load());
}

TEST_F(ActivityTest, ActiveViewPausesWhatLeftItAndIgnoresBadEntries) {
    const int32_t cam = addCameras(3);
    const int32_t streaming = cam, connecting = cam + 1, idle = cam + 2;
    for (int32_t i = cam; i < cam + 3; ++i) object(i)->wanted = true;
    startFakeStream(streaming);
    object(connecting)->connecting = true;  // an attempt in progress

    // The list repeats idle and adds 200, which is expected to be ignored; duplicates and unknown
    // entries must not disturb the valid one, and the count 3 covers all entries.
    const uint32_t view[] = {static_cast<uint32_t>(idle), static_cast<uint32_t>(idle), 200u};
    cb.on_active_view(nullptr, view, 3);

    EXPECT_TRUE(coreState().active_view[static_cast<size_t>(idle)].load());
    EXPECT_FALSE(coreState().active_view[static_cast<size_t>(streaming)].load());
    EXPECT_FALSE(object(streaming)->in_view.load());
    EXPECT_FALSE(object(connecting)->in_view.load());
    EXPECT_TRUE(object(idle)->in_view.load());

    // Leaving the view stops a running stream and cancels an attempt in progress through
    // stop_requested. Both show PAUSED, and the cancelled camera's PTZ controls are reported
    // absent.
    EXPECT_TRUE(hasStatus(streaming, PAUSED));
    EXPECT_FALSE(streamRunning(streaming));
    EXPECT_TRUE(hasStatus(connecting, PAUSED));
    EXPECT_TRUE(object(connecting)->stop_requested.load());
    EXPECT_EQ(bridge().ptz(connecting).has, false);
    // The wanted camera that is shown and idle starts connecting at once.
    EXPECT_TRUE(object(idle)->connecting.load());
    EXPECT_FALSE(hasStatus(idle, PAUSED));
}

// A start the stream has not taken yet counts as recording: the camera stays
// connected out of view; once the start is dropped, it is paused.
TEST_F(ActivityTest, AWaitingRecordStartKeepsTheCameraOutOfViewUntilItIsDropped) {
    const int32_t cam = addCameras(1);
    object(cam)->wanted = true;
    startFakeStream(cam);  // it never takes the request
    cb.on_record_start(nullptr, cam, "/tmp/waiting.mp4", 0);
    // The fake stream never takes the start, so it stays waiting. A null list with count 0 then
    // empties the view, and the waiting start keeps the camera connected.
    cb.on_active_view(nullptr, nullptr, 0);
    EXPECT_TRUE(streamRunning(cam));
    EXPECT_FALSE(hasStatus(cam, PAUSED));

    // Dropping the waiting start removes the only reason to stay connected, so the stream stops
    // and PAUSED is the last status.
    cb.on_record_stop(nullptr, cam);
    EXPECT_FALSE(streamRunning(cam));
    EXPECT_EQ(bridge().lastStatus(cam), PAUSED);
}

TEST_F(ActivityTest, EmptyActiveViewClearsTheView) {
    const int32_t cam = addCameras(2);
    object(cam)->wanted = true;
    startFakeStream(cam);
    // A null list with a nonzero count is taken as empty, not read.
    cb.on_active_view(nullptr, nullptr, 5);
    EXPECT_FALSE(object(cam)->in_view.load());
    EXPECT_FALSE(object(cam + 1)->in_view.load());
    EXPECT_TRUE(hasStatus(cam, PAUSED));
    // An idle camera that is not wanted shows nothing.
    EXPECT_TRUE(statusesOf(cam + 1).empty());

    // Both cameras are shown first so the next call has something to clear. A non-null list with
    // count 0 must also be taken as empty.
    showOnly({cam, cam + 1});
    const uint32_t one[] = {static_cast<uint32_t>(cam)};
    cb.on_active_view(nullptr, one, 0);
    EXPECT_FALSE(object(cam)->in_view.load());
}

TEST_F(ActivityTest, BackInViewIdleConnectsStreamingIsLeftAlone) {
    const int32_t cam = addCameras(2);
    const int32_t idle = cam, streaming = cam + 1;
    object(idle)->wanted = true;
    object(streaming)->wanted = true;
    startFakeStream(streaming);
    // The idle camera is wanted but not shown, so it neither connects nor, having run nothing,
    // gets PAUSED.
    showOnly({streaming});
    EXPECT_FALSE(object(idle)->connecting.load());
    EXPECT_FALSE(hasStatus(idle, PAUSED));  // it ran nothing

    // Showing the idle camera again starts its connect at once. The streaming camera must not be
    // reconnected or given any status.
    showOnly({idle, streaming});
    EXPECT_TRUE(object(idle)->connecting.load());
    EXPECT_TRUE(streamRunning(streaming));
    EXPECT_FALSE(object(streaming)->connecting.load());
    EXPECT_TRUE(statusesOf(streaming).empty());
}

TEST_F(ActivityTest, ConnectOutsideTheViewOnlyMarksWanted) {
    const int32_t cam = addCameras(2);
    showOnly({cam});
    // on_connect records the wish even out of view; connecting waits until the camera is shown.
    cb.on_connect(nullptr, cam + 1);
    EXPECT_TRUE(object(cam + 1)->wanted.load());
    EXPECT_FALSE(object(cam + 1)->connecting.load());
    cb.on_connect(nullptr, cam);
    EXPECT_TRUE(object(cam)->connecting.load());
}

TEST_F(ActivityTest, DisconnectOfAnIdleCameraStillClearsItsControls) {
    const int32_t cam = addCameras(1);
    // Disconnect of a camera that never connected still reports Disconnected. It sends one empty
    // PTZ and one empty imaging update, and sets stop_requested.
    cb.on_disconnect(nullptr, cam);
    EXPECT_EQ(bridge().lastStatus(cam), "Disconnected");
    EXPECT_EQ(bridge().ptzCalls(cam), 1);
    EXPECT_FALSE(bridge().ptz(cam).has);
    EXPECT_EQ(bridge().imagingCalls(cam), 1);
    EXPECT_FALSE(bridge().imaging(cam).has);
    EXPECT_FALSE(object(cam)->wanted.load());
    EXPECT_TRUE(object(cam)->stop_requested.load());
}

TEST_F(ActivityTest, DisconnectStopsTheStreamAndEmptiesTheQueue) {
    const int32_t cam = addCameras(1);
    object(cam)->wanted = true;
    startFakeStream(cam);
    {
        // Opening the queue under its lock lets on_ptz_home leave a queued command for disconnect
        // to drop.
        MutexLock guard(object(cam)->control.lock);
        object(cam)->control.accepting = true;
    }
    cb.on_ptz_home(nullptr, cam);
    cb.on_disconnect(nullptr, cam);
    EXPECT_FALSE(streamRunning(cam));
    // Read under the same lock: disconnect must both close the queue and empty it.
    MutexLock guard(object(cam)->control.lock);
    EXPECT_FALSE(object(cam)->control.accepting);
    EXPECT_TRUE(object(cam)->control.queue.empty());
}

TEST_F(ActivityTest, RefreshAndFocusViewDoNothingWhileConnecting) {
    const int32_t cam = addCameras(1);
    object(cam)->wanted = true;
    // A hand-set connecting flag stands for an attempt in progress. Refresh and focus view must
    // then start no worker and post no status, though the focus flag is still stored.
    object(cam)->connecting = true;
    cb.on_refresh(nullptr, cam, 7);
    cb.on_focus_view(nullptr, cam, 1);
    EXPECT_TRUE(object(cam)->focus_view.load());
    EXPECT_FALSE(connectWorkerRunning(cam));
    EXPECT_TRUE(statusesOf(cam).empty());
}

TEST_F(ActivityTest, FocusViewReconnectsAStreamingCameraKeepingItsStream) {
    const int32_t cam = addCameras(2);
    object(cam)->wanted = true;  // a streaming camera is one the user connected
    startFakeStream(cam);
    // Focus view on a streaming camera reconnects with keep_stream set, so the old stream keeps
    // running meanwhile; keep_stream is read under the object lock.
    cb.on_focus_view(nullptr, cam, 1);
    EXPECT_TRUE(object(cam)->focus_view.load());
    EXPECT_TRUE(object(cam)->connecting.load());
    EXPECT_TRUE(streamRunning(cam));  // shown until the new stream has a picture
    {
        MutexLock guard(object(cam)->lock);
        EXPECT_TRUE(object(cam)->keep_stream);
    }
    cb.on_focus_view(nullptr, cam + 1, 1);  // idle: only the flag changes
    EXPECT_TRUE(object(cam + 1)->focus_view.load());
    EXPECT_FALSE(object(cam + 1)->connecting.load());
}

TEST_F(ActivityTest, StreamOverrideReconnectsOnlyOutsideFocusView) {
    const int32_t cam = addCameras(2);
    object(cam)->wanted = true;
    object(cam + 1)->wanted = true;
    startFakeStream(cam);
    startFakeStream(cam + 1);
    // In focus view, cam + 1's override is only stored; cam, outside it, reconnects.
    object(cam + 1)->focus_view = true;
    cb.on_stream_override(nullptr, cam, 2);
    cb.on_stream_override(nullptr, cam + 1, 1);
    EXPECT_EQ(object(cam)->stream_override.load(), 2);
    EXPECT_EQ(object(cam + 1)->stream_override.load(), 1);
    EXPECT_TRUE(object(cam)->connecting.load());
    EXPECT_FALSE(object(cam + 1)->connecting.load());
}

TEST_F(ActivityTest, DeviceResetRestartsOnlyStreamingCameras) {
    const int32_t cam = addCameras(2);
    const int32_t streaming = cam, idle = cam + 1;
    object(streaming)->wanted = true;
    object(idle)->wanted = true;
    // Out of view, the idle camera has no other reason to connect, so its connecting flag shows
    // whether the reset touched it.
    object(idle)->in_view = false;  // wanted, idle, not shown
    startFakeStream(streaming);
    // Reset logs and restarts only the camera with a running stream: a full stop, then a new
    // connect.
    cb.on_device_reset(nullptr);
    EXPECT_TRUE(bridge().hasLog("[core] device reset: restarting camera " + std::to_string(streaming)));
    EXPECT_FALSE(bridge().hasLog("[core] device reset: restarting camera " + std::to_string(idle)));
    EXPECT_FALSE(streamRunning(streaming));  // a full stop first
    EXPECT_TRUE(object(streaming)->connecting.load());
    EXPECT_FALSE(object(idle)->connecting.load());
}

TEST_F(ActivityTest, SpawningNeverStartsASecondWorker) {
    const int32_t cam = addCameras(1);
    object(cam)->wanted = true;
    // With connecting already true, spawning must start nothing. Once cleared, the spawn sets
    // connecting itself and starts a worker.
    object(cam)->connecting = true;
    spawnConnectWorker(object(cam), cam);
    EXPECT_FALSE(connectWorkerRunning(cam));
    object(cam)->connecting = false;
    spawnConnectWorker(object(cam), cam);
    EXPECT_TRUE(object(cam)->connecting.load());
    EXPECT_TRUE(connectWorkerRunning(cam));
}

TEST_F(ActivityTest, EndedAttemptStartsAgainOnlyWhenStillWantedAndShown) {
    const int32_t cam = addCameras(3);
    for (int32_t i = cam; i < cam + 3; ++i) object(i)->wanted = true;
    object(cam + 1)->in_view = false;
    // cam is wanted and shown but was told to stop; cam + 1 is wanted but out of view; cam + 2
    // gets a running stream before its attempt ends.
    object(cam)->stop_requested = true;  // the attempt was told to stop

    // A failed end does not restart. An end with failed false on a wanted, shown camera restarts
    // it and clears stop_requested.
    onConnectAttemptEnded(cam, /*failed=*/true);  // failures are the GUI's back-off
    EXPECT_FALSE(object(cam)->connecting.load());
    onConnectAttemptEnded(cam, false);
    EXPECT_TRUE(object(cam)->connecting.load());
    EXPECT_FALSE(object(cam)->stop_requested.load());

    onConnectAttemptEnded(cam + 1, false);
    EXPECT_FALSE(object(cam + 1)->connecting.load());
    // A camera whose stream already runs needs no new attempt, so its connecting stays false.
    startFakeStream(cam + 2);
    onConnectAttemptEnded(cam + 2, false);
    EXPECT_FALSE(object(cam + 2)->connecting.load());
}

}  // namespace
