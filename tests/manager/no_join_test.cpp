// Entry points the GUI thread calls never wait for a stream thread: a stream
// whose name lookup hangs is stopped at once, and its thread is joined on a
// teardown thread once the lookup ends.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/camera_lifecycle.h"
#include "core/camera_manager.h"
#include "core/connection/stream_switch.h"
#include "core/core_state.h"
#include "tests/manager/hanging_resolver.h"
#include "tests/manager/manager_fixture.h"

namespace {

using namespace std::chrono_literals;

class NoJoinTest : public ManagerTest {
protected:
    // A wanted camera whose stream thread sits in the name lookup of its host.
    int32_t cameraInNameLookup(int lookups_before) {
        const int32_t cam = addCameras(1, [](CameraRecord& r) { r.connect = 0; });
        object(cam)->wanted = true;
        const std::string url = std::string("rtsp://") + HANGING_HOST + ":554/stream";
        EXPECT_TRUE(startEngine(object(cam)->current.load(), url).ok());
        EXPECT_TRUE(bridge().waitFor([&] { return hangingLookups() == lookups_before + 1; }, 20s));
        return cam;
    }
};

TEST_F(NoJoinTest, StopsReturnAtOnceWhileTheStreamSitsInANameLookup) {
    struct Case {
        std::string name;
        std::function<void(int32_t)> stop;
        CameraLife life;
        std::string status;  // empty: none expected
    } cases[] = {
        {"disconnect", [this](int32_t cam) { cb.on_disconnect(nullptr, cam); }, CameraLife::idle,
         "Disconnected"},
        {"page change pauses",
         [this](int32_t) { cb.on_active_view(nullptr, nullptr, 0); }, CameraLife::paused,
         "Paused (not in the active view)"},
        {"delete",
         [this](int32_t cam) { editAndApply(cam, [](CameraRecord& r) { r.deleted = 1; }); },
         CameraLife::deleted, "Deleted"},
        {"quit", [this](int32_t) { cb.on_quit(nullptr); }, CameraLife::idle, ""},  // last: for good
    };
    std::vector<int32_t> cams;
    int lookups = 0;
    for (const Case& c : cases) {
        const int32_t cam = cameraInNameLookup(lookups++);
        cams.push_back(cam);
        ASSERT_TRUE(streamRunning(cam)) << c.name;
        const auto t0 = std::chrono::steady_clock::now();
        c.stop(cam);
        const auto took = std::chrono::steady_clock::now() - t0;
        // A join would wait for the lookup, which hangs for a minute.
        EXPECT_LT(took, 1s) << c.name;
        EXPECT_FALSE(streamRunning(cam)) << c.name;
        EXPECT_TRUE(object(cam)->stop_requested.load()) << c.name;
        {
            MutexLock guard(object(cam)->life_lock);
            EXPECT_EQ(object(cam)->life, c.life) << c.name;
        }
        if (!c.status.empty()) {
            EXPECT_EQ(bridge().lastStatus(cam), c.status) << c.name;
        }
    }
    EXPECT_EQ(hangingLookups(), static_cast<int>(cams.size()));  // the lookups still hang

    // Once the lookups end, the teardown threads join every stream thread.
    releaseHangingResolver();
    ASSERT_TRUE(waitForTeardowns(30s));
    for (int32_t cam : cams) {
        StreamState* s = object(cam)->current.load();
        MutexLock guard(s->lock);
        EXPECT_EQ(s->state, StreamRunState::Idle) << cam;
        EXPECT_FALSE(s->thread.running()) << cam;
    }
}

}  // namespace
