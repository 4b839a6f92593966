// Start-up, readiness and quit, in the order a run goes through them. The
// tests of this program depend on their order: no active view is set before
// the first two, and the last one quits the core.
#include <cstring>
#include <mutex>

#include "core/camera_manager.h"
#include "core/core_state.h"
#include "tests/manager/manager_fixture.h"

namespace {

class LifecycleTest : public ManagerTest {};

TEST_F(LifecycleTest, EveryOneOfTheTwentySixSlotsIsFilled) {
    const auto* slots = reinterpret_cast<void* const*>(&cb);
    for (size_t i = 0; i < sizeof cb / sizeof(void*); ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
}

TEST_F(LifecycleTest, OnReadyMarksConnectCamerasWantedAndStartsThem) {
    ASSERT_FALSE(coreState().view_set.load());
    ASSERT_EQ(cameraObjectCount(), 0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(addCamera().ok());  // as start-up creates them
    bridge().editState([](StateSnapshot& s) {
        s.camera_count = 3;
        for (int i = 0; i < 3; ++i) {
            std::strcpy(s.cameras[i].host, "127.0.0.1");
            s.cameras[i].onvif_port = static_cast<uint16_t>(silentCameraPort());
            std::strcpy(s.cameras[i].password, "secret");
        }
        s.cameras[0].connect = 1;
        s.cameras[2].connect = 1;
    });
    cb.on_ready(nullptr);
    EXPECT_TRUE(bridge().hasLog("[core] on_ready: 3 cameras"));
    EXPECT_TRUE(object(0)->wanted.load());
    EXPECT_FALSE(object(1)->wanted.load());
    EXPECT_TRUE(object(2)->wanted.load());
    // Without an active view every camera counts as shown, so the wanted ones connect.
    EXPECT_TRUE(object(0)->connecting.load());
    EXPECT_FALSE(object(1)->connecting.load());
    EXPECT_TRUE(object(2)->connecting.load());
}

TEST_F(LifecycleTest, CameraAddedBeforeAnyActiveViewStartsInView) {
    ASSERT_FALSE(coreState().view_set.load());
    const int32_t cam = addCameras(1, {}, /*in_view=*/false);
    EXPECT_TRUE(object(cam)->in_view.load());
    StreamState* first = object(cam)->current.load();
    ASSERT_NE(first, nullptr);
    {
        MutexLock guard(first->lock);
        EXPECT_EQ(first->state, StreamRunState::Idle);
        EXPECT_TRUE(first->url.empty());
    }
    EXPECT_EQ(first->frames_in_flight.load(), 0u);
    EXPECT_EQ(first->camera, cam);
    EXPECT_EQ(object(cam)->stream_override.load(), -1);
}

TEST_F(LifecycleTest, QuitStopsEveryStreamAndTellsCommandWorkersToExit) {
    const int32_t cam = addCameras(2, [](CameraRecord& r) { r.connect = 0; });
    startFakeStream(cam);
    object(cam)->wanted = true;
    cb.on_quit(nullptr);
    EXPECT_TRUE(coreState().quitting.load());
    EXPECT_FALSE(streamRunning(cam));
    EXPECT_FALSE(streamThreadRunning(cam));
    for (int32_t i = 0; i < cameraObjectCount(); ++i) {
        EXPECT_TRUE(object(i)->stop_requested.load()) << i;
        MutexLock guard(object(i)->control.lock);
        EXPECT_TRUE(object(i)->control.exit_requested) << i;
    }
    // Nothing starts any more.
    cb.on_connect(nullptr, cam + 1);
    EXPECT_FALSE(object(cam + 1)->connecting.load());
    onConnectAttemptEnded(cam, false);
    EXPECT_FALSE(object(cam)->connecting.load());
}

}  // namespace
