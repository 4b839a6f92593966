// Camera control end to end: a real connect of a simulated camera runs the
// probes, and the GUI's entry points steer it through the command worker.
#include <gtest/gtest.h>

#include "core/connection/onvif_connect.h"
#include "core/entry_points.h"
#include "tests/connection/connect_fixture.h"
#include "tests/control/control_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
class ControlEndToEnd : public ConnectTest {
protected:
    std::vector<json> ptzRequests(SimCamera& sim, const std::string& op) {
        std::vector<json> out;
        json log = simControl(sim.port(), "/_state")["ptz_log"];
        if (!log.is_array()) return out;
        for (auto& e : log) {
            if (e["op"] == op) out.push_back(e);
        }
        return out;
    }
    CoreCallbacks cb = makeCoreCallbacks();
};

std::vector<std::string> simOptions() {
    return {"--stream-uri", "rtsp://127.0.0.1:" + std::to_string(closedLocalPort()) + "/stream/{token}"};
}
}  // namespace

TEST_F(ControlEndToEnd, OnvifCameraIsProbedAtConnectAndSteeredThroughTheEntryPoints) {
    SimCamera sim(simOptions());
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(sim.setState({{"imaging_xaddr", "http://127.0.0.1:" + std::to_string(sim.port()) +
                                                    "/onvif/imaging_service"},
                              {"ptz_presets", {{{"token", "P1"}, {"name", "Door"}}}},
                              // Only the profile with a PTZ configuration takes PTZ requests.
                              {"ptz_fault_tokens", {"Profile_2", "Profile_3"}}}));
    addCameraWith(simRecord(sim.port()));
    Status s = connectCamera(object_, camera_);
    ASSERT_TRUE(s.ok()) << coreErrorName(s.error());

    // The streamed sub-stream profile comes first; presets are asked with it
    // and refused, so none are listed yet.
    BridgePtz ptz = RecordingBridge::instance().ptz(camera_);
    ASSERT_TRUE(ptz.has);
    EXPECT_EQ(ptz.caps.flags, 0xFFu);
    EXPECT_TRUE(ptz.presets.empty());
    ASSERT_TRUE(RecordingBridge::instance().imaging(camera_).has);

    cb.on_ptz_nudge(nullptr, camera_, 1, 0, 0);
    // Refused with the fractional and the whole-second pulse, then sent with the next token.
    ASSERT_TRUE(eventually([&] { return ptzRequests(sim, "ContinuousMove").size() == 3; }, 3s));
    EXPECT_EQ(ptzRequests(sim, "ContinuousMove")[2]["token"], "Profile_1");
    ASSERT_TRUE(RecordingBridge::instance().waitForLog("profile token 1 accepts PTZ commands", 2s));

    cb.on_preset_set(nullptr, camera_, "Yard");
    ASSERT_TRUE(eventually([&] { return RecordingBridge::instance().ptz(camera_).presets.size() == 2; }, 3s));

    cb.on_iris_step(nullptr, camera_, 0.1f);
    ASSERT_TRUE(RecordingBridge::instance().waitForLog(
        "[imaging] camera " + std::to_string(camera_) + ": iris 0.50 -> 0.60", 3s));
}

TEST_F(ControlEndToEnd, DahuaCameraReconnectedMidMoveIsLeftStill) {
    SimCamera sim(simOptions());
    DahuaSim dahua;
    ASSERT_TRUE(sim.ready());
    ASSERT_GT(dahua.port(), 0);
    CameraRecord r = simRecord(sim.port());
    r.ptz_protocol = 2;
    r.web_port = dahua.port();
    addCameraWith(r);
    ASSERT_TRUE(connectCamera(object_, camera_).ok());
    ASSERT_EQ(RecordingBridge::instance().ptz(camera_).caps.flags, 0x03u);

    cb.on_ptz_move(nullptr, camera_, 0, 1, 0, 5);
    ASSERT_TRUE(eventually([&] { return !dahua.still(); }, 3s));
    ASSERT_TRUE(connectCamera(object_, camera_).ok());  // a reconnect while the move runs
    ASSERT_TRUE(eventually([&] { return dahua.still(); }, 5s));
    cb.on_ptz_nudge(nullptr, camera_, -1, 0, 0);
    ASSERT_TRUE(RecordingBridge::instance().waitForLog("dahua nudge stop Left", 3s));
    EXPECT_TRUE(dahua.still());
}
