// A stop (disconnect, pause, delete, quit) requested while the connect
// sequence is held at each of its steps: whatever the step, the camera ends
// with no engine running, no PTZ or imaging controls published, a command
// worker that takes no commands, and the life-cycle state of the stop.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "core/camera_lifecycle.h"
#include "core/entry_points.h"
#include "tests/connection/connect_fixture.h"

using namespace std::chrono_literals;

namespace {

enum class Stop { disconnect, pause, remove, quit };

const char* stopName(Stop s) {
    switch (s) {
        case Stop::disconnect: return "disconnect";
        case Stop::pause: return "pause";
        case Stop::remove: return "delete";
        case Stop::quit: return "quit";
    }
    return "?";
}

CameraLife lifeAfter(Stop s) {
    switch (s) {
        case Stop::pause: return CameraLife::paused;
        case Stop::remove: return CameraLife::deleted;
        default: return CameraLife::idle;
    }
}

int countOf(SimCamera& cam, const std::string& operation) {
    int n = 0;
    for (const auto& op : cam.operations()) n += op == operation;
    return n;
}

class ConnectRaceTest : public ConnectTest {
protected:
    void stop(Stop s, int32_t camera, const std::vector<int32_t>& batch) {
        CoreCallbacks cb = makeCoreCallbacks();
        switch (s) {
            case Stop::disconnect: cb.on_disconnect(nullptr, camera); break;
            case Stop::pause: {
                std::vector<uint32_t> view;
                for (int32_t c : batch)
                    if (c != camera) view.push_back(static_cast<uint32_t>(c));
                cb.on_active_view(nullptr, view.data(), static_cast<int32_t>(view.size()));
                break;
            }
            case Stop::remove:
                // What the settings apply does for a camera the user deleted.
                stopCamera(cameraObject(camera), camera, StopReason::deleted);
                break;
            case Stop::quit: cb.on_quit(nullptr); break;
        }
    }

    void expectStopped(Stop s, int32_t camera, const std::string& step) {
        const std::string what = std::string(stopName(s)) + " at " + step;
        CameraObject* o = cameraObject(camera);
        ASSERT_TRUE(waitIdle(o, 30s)) << what;
        EXPECT_FALSE(isStreaming(o->current.load())) << what;
        {
            MutexLock guard(o->lock);
            EXPECT_EQ(o->pending, nullptr) << what;
        }
        {
            // The queue takes commands only while accepting and not told to exit.
            MutexLock guard(o->control.lock);
            EXPECT_FALSE(o->control.accepting && !o->control.exit_requested) << what;
        }
        {
            MutexLock guard(o->life_lock);
            EXPECT_EQ(o->life, lifeAfter(s)) << what << ": " << cameraLifeName(o->life);
        }
        EXPECT_FALSE(RecordingBridge::instance().ptz(camera).has) << what;
        EXPECT_FALSE(RecordingBridge::instance().imaging(camera).has) << what;
        EXPECT_EQ(RecordingBridge::instance().connectFailedCount(camera), 0) << what;
    }
};

TEST_F(ConnectRaceTest, StopAtEveryStepOfTheConnectSequence) {
    // The stream address is refused, so the engine runs (retrying) once started.
    SimCamera cam({"--stream-uri", "rtsp://192.168.1.10:" + std::to_string(closedLocalPort()) + "/{token}"});
    ASSERT_TRUE(cam.ready());
    const std::vector<std::string> steps = {
        "GetSystemDateAndTime", "GetDeviceInformation", "GetProfiles",        "GetStreamUri",    "GetConfigurations",
        "GetNode",              "GetPresets",           "GetServices",        "GetImagingSettings", "GetMoveOptions",
    };
    for (const std::string& step : steps) {
        // Two batches: three cameras stopped one way each, then one quit (which stops every camera).
        for (const std::vector<Stop>& stops : {std::vector<Stop>{Stop::disconnect, Stop::pause, Stop::remove},
                                               std::vector<Stop>{Stop::quit}}) {
            const int held = static_cast<int>(stops.size());
            const int before = countOf(cam, step);
            ASSERT_TRUE(cam.addRule({{"op", step}, {"mode", "stall"}, {"seconds", 2}, {"count", held}}));
            std::vector<int32_t> batch;
            for (int i = 0; i < held; ++i) batch.push_back(addCameraWith(simRecord(cam.port())));
            for (int32_t c : batch) reconnectCamera(c, false);
            ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return countOf(cam, step) >= before + held; }, 20s))
                << step << " never reached";
            for (std::size_t i = 0; i < stops.size(); ++i) stop(stops[i], batch[i], batch);
            for (std::size_t i = 0; i < stops.size(); ++i) expectStopped(stops[i], batch[i], step);
            coreState().quitting = false;
        }
    }
}

}  // namespace
