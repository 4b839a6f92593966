// A Disconnect while the PTZ or imaging probe waits on a camera that does not
// answer ends the probe within about a second, whichever request stalls.
#include <gtest/gtest.h>

#include "core/camera_manager.h"
#include "core/entry_points.h"
#include "tests/connection/connect_fixture.h"

using namespace std::chrono_literals;

namespace {

bool sentOperation(SimCamera& cam, const std::string& operation) {
    for (const auto& op : cam.operations())
        if (op == operation) return true;
    return false;
}

}  // namespace

TEST_F(ConnectTest, DisconnectEndsAStalledProbeRequest) {
    SimCamera cam({"--stream-uri", "rtsp://192.168.1.10:" + std::to_string(closedLocalPort()) + "/stream/{token}"});
    ASSERT_TRUE(cam.ready());
    const CoreCallbacks cb = makeCoreCallbacks();
    for (const char* op :
         {"GetConfigurations", "GetNode", "GetPresets", "GetServices", "GetImagingSettings", "GetMoveOptions"}) {
        ASSERT_TRUE(cam.control({{"clear_log", true}, {"clear_rules", true}}));
        ASSERT_TRUE(cam.addRule({{"op", op}, {"mode", "stall"}, {"seconds", 30}, {"count", 1}}));
        addCameraWith(simRecord(cam.port()));
        reconnectCamera(camera_, false);
        ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return sentOperation(cam, op); }, 15s)) << op;

        cb.on_disconnect(nullptr, camera_);
        // The request layer looks at the stop request at least once a second; the
        // camera's own wait (8 s per receive) must not hold the worker.
        EXPECT_TRUE(waitIdle(3s)) << op;
        EXPECT_TRUE(waitIdle(30s)) << op;
    }
}
