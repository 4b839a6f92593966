// The imaging probe and the focus and iris commands against the simulated
// ONVIF camera with its imaging service.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "boundary/coded_values.h"
#include "core/control/command_worker.h"
#include "core/control/imaging_probe.h"
#include "core/control/ptz_probe.h"
#include "tests/connection/sim_camera.h"
#include "tests/control/control_fixture.h"
#include "tests/support/recording_bridge.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
RecordingBridge& bridge() { return RecordingBridge::instance(); }

// A simulated ONVIF camera listing its imaging service at its own port, and a camera with one
// PTZ-capable profile; tests change the simulator's state before calling probe.
class Imaging : public ::testing::Test {
protected:
    void SetUp() override {
        bridge().reset();
        ASSERT_TRUE(sim.ready());
        cam.addProfile("Profile_1", "VideoSource_1", true);
        // The camera lists its imaging service with its own port.
        ASSERT_TRUE(sim.setState({{"imaging_xaddr", "http://127.0.0.1:" + std::to_string(sim.port()) +
                                                        "/onvif/imaging_service"}}));
    }
    // The offset defaults to zero, matching the simulator started with --clock-offset 0.
    void probe(int64_t clock_offset = 0) {
        probeImaging(&cam.object(), 0, "127.0.0.1", static_cast<uint16_t>(sim.port()), "admin", "secret",
                     clock_offset, 0);
    }
    json state() { return simControl(sim.port(), "/_state"); }
    // Filters the simulator's imaging request log by operation; a missing or non-array log gives
    // an empty list instead of a throw.
    std::vector<json> requests(const std::string& op) {
        std::vector<json> out;
        json log = state()["imaging_log"];
        if (!log.is_array()) return out;
        for (auto& e : log) {
            if (e["op"] == op) out.push_back(e);
        }
        return out;
    }
    // The worker sends requests from its own thread, so this polls for up to 3 s.
    bool waitForRequests(const std::string& op, size_t n) {
        return eventually([&] { return requests(op).size() >= n; }, 3s);
    }

    SimCamera sim{{"--clock-offset", "0"}};
    TestCamera cam;
};
}  // namespace

// Relative as the only move option, auto focus on and no iris yield focus-move and auto-focus
// flags with no iris; the iris level is logged as 0.50.
TEST_F(Imaging, ProbePublishesFocusAutoFocusAndIris) {
    ASSERT_TRUE(sim.setState({{"imaging_auto_focus_mode", "Auto"}, {"imaging_iris", nullptr},
                              {"imaging_move_options", {"Relative"}},
                              {"imaging_xaddr", "http://127.0.0.1:" + std::to_string(sim.port()) +
                                                    "/onvif/imaging_service"}}));
    probe();
    BridgeImaging img = bridge().imaging(0);
    ASSERT_TRUE(img.has);
    EXPECT_EQ(img.caps.flags, IMAGING_CAP_FOCUS_MOVE | IMAGING_CAP_AUTO_FOCUS);
    EXPECT_NE(img.caps.auto_focus, 0u);
    EXPECT_TRUE(bridge().hasLog(
        "[imaging] camera 0: focus_move=true relative=true auto_focus=true iris=false level=0.50"));
    MutexLock guard(cam.control().lock);
    EXPECT_TRUE(cam.control().worker.running());
}

// With no focus and no iris, the probe logs what it found but never publishes imaging.
TEST_F(Imaging, NothingToControlPublishesNothing) {
    ASSERT_TRUE(sim.setState({{"imaging_focus", false}, {"imaging_iris", nullptr}}));
    probe();
    EXPECT_EQ(bridge().imagingCalls(0), 0);
    EXPECT_TRUE(bridge().hasLog("focus_move=false relative=false auto_focus=false iris=false level=0.50"));
}

// Only the host of the listed address is replaced; the port and path are kept.
TEST_F(Imaging, ForeignHostInTheServiceListIsReplacedByTheConfiguredOne) {
    ASSERT_TRUE(sim.setState({{"imaging_xaddr", "http://192.0.2.77:" + std::to_string(sim.port()) +
                                                    "/onvif/imaging_service"}}));
    probe();
    ASSERT_TRUE(bridge().imaging(0).has);
    MutexLock guard(cam.control().lock);
    EXPECT_EQ(cam.control().imaging_address,
              "http://127.0.0.1:" + std::to_string(sim.port()) + "/onvif/imaging_service");
}

// An address with no simulator behind it makes the settings probe fail, and imaging stays
// unpublished.
TEST_F(Imaging, UnreachableImagingServiceHidesImaging) {
    ASSERT_TRUE(sim.setState({{"imaging_xaddr", "https://127.0.0.1/onvif/imaging_service"}}));
    probe();
    EXPECT_EQ(bridge().imagingCalls(0), 0);
    EXPECT_TRUE(bridge().hasLog("[imaging] camera 0: settings probe failed (NoImaging); imaging hidden"));
}

// The first focus command is a tap, sent as a relative step of 0.010; one coming 150 ms later is
// treated as a held button and becomes a continuous move at its speed with a 0.3 s timeout. With
// Stop unsupported, the first focus_stop is sent and refused and the second is not sent, hence one
// Stop request.
TEST_F(Imaging, FocusTapsHoldsAndStops) {
    ASSERT_TRUE(sim.setState({{"imaging_xaddr", "http://127.0.0.1:" + std::to_string(sim.port()) +
                                                    "/onvif/imaging_service"}}));
    probe();
    cam.push(focusCommand(0.5f));
    ASSERT_TRUE(bridge().waitForLog("[imaging] camera 0: focus tap (relative step)", 3s));
    std::this_thread::sleep_for(150ms);
    cam.push(focusCommand(-0.5f));  // a held button: continuous pulses
    ASSERT_TRUE(waitForRequests("Move", 2));
    auto moves = requests("Move");
    EXPECT_EQ(moves[0]["distance"], "0.010");
    EXPECT_EQ(moves[1]["kind"], "continuous");
    EXPECT_EQ(moves[1]["speed"], "-0.50");
    EXPECT_EQ(moves[1]["timeout"], "PT0.300S");

    ASSERT_TRUE(sim.setState({{"imaging_stop_supported", false}}));
    cam.push(simpleCommand(PtzCommandKind::focus_stop));
    ASSERT_TRUE(bridge().waitForLog("Stop unsupported; focus moves end with their timeout", 3s));
    cam.push(simpleCommand(PtzCommandKind::focus_stop));
    cam.push(autoFocusCommand(true));
    ASSERT_TRUE(bridge().waitForLog("[imaging] camera 0: auto focus on", 3s));
    EXPECT_EQ(requests("Stop").size(), 1u);
    EXPECT_EQ(state()["imaging_auto_focus_mode"], "AUTO");
}

// The first continuous pulse asks for 0.150 s; when the camera refuses a fractional timeout, the
// worker resends it as one whole second.
TEST_F(Imaging, FractionalFocusTimeoutRefusedUsesOneSecond) {
    ASSERT_TRUE(sim.setState({{"imaging_move_options", {"Continuous"}}, {"imaging_reject_fractional", true}}));
    probe();
    cam.push(focusCommand(1));
    ASSERT_TRUE(bridge().waitForLog("fractional focus timeout rejected; using 1s pulse", 3s));
    ASSERT_TRUE(waitForRequests("Move", 2));
    EXPECT_EQ(requests("Move")[0]["timeout"], "PT0.150S");
    EXPECT_EQ(requests("Move")[1]["timeout"], "PT1.000S");
}

// The step is added to the level the probe read and clamped at 1.0: 0.95 plus 0.1 gives 1.00,
// which is also stored as iris_level.
TEST_F(Imaging, IrisStepsFromTheCameraLevel) {
    ASSERT_TRUE(sim.setState({{"imaging_iris", 0.95}}));
    probe();
    cam.push(irisCommand(0.1f));
    ASSERT_TRUE(bridge().waitForLog("[imaging] camera 0: iris 0.95 -> 1.00", 3s));
    EXPECT_EQ(requests("SetImagingSettings").back()["iris"], "1.00");
    MutexLock guard(cam.control().lock);
    EXPECT_FLOAT_EQ(cam.control().iris_level, 1.0f);
}

// Imaging signs with the clock offset and credentials from its own probe, so overwriting the PTZ
// fields does not break iris steps, which this camera would refuse if they were signed with offset
// 0.
TEST(ImagingCredentials, ImagingUsesTheConnectClockWhateverThePtzBackEnd) {
    bridge().reset();
    // The camera's clock runs an hour ahead; requests signed without the
    // offset are refused.
    SimCamera sim({"--clock-offset", "3600"});
    ASSERT_TRUE(sim.ready());
    TestCamera cam;
    cam.addProfile("Profile_1", "VideoSource_1", true);
    ASSERT_TRUE(sim.setState({{"imaging_xaddr", "http://127.0.0.1:" + std::to_string(sim.port()) +
                                                    "/onvif/imaging_service"}}));
    probeImaging(&cam.object(), 0, "127.0.0.1", static_cast<uint16_t>(sim.port()), "admin", "secret", 3600, 0);
    ASSERT_TRUE(bridge().imaging(0).has);
    {
        // As the Dahua back end leaves it: PTZ signed with offset 0 and other credentials.
        MutexLock guard(cam.control().lock);
        cam.control().clock_offset = 0;
        cam.control().user_name = "ptz-user";
        cam.control().backend = PTZ_PROTOCOL_DAHUA;
        cam.control().ptz_address = "http://127.0.0.1:1";
    }
    cam.push(irisCommand(-0.1f));
    ASSERT_TRUE(bridge().waitForLog("[imaging] camera 0: iris 0.50 -> 0.40", 3s));
    EXPECT_FALSE(bridge().hasLog("iris_step failed"));
}

TEST_F(Imaging, FocusWithoutSpeedAndIrisWithoutIrisSendNothing) {
    ASSERT_TRUE(sim.setState({{"imaging_iris", nullptr}}));  // the camera reports no iris
    probe();
    ASSERT_TRUE(bridge().imaging(0).has);
    // Zero, NaN and negative-zero speeds carry no direction, and the camera reported no iris, so
    // none of these commands reach the device.
    const PtzCommand commands[] = {focusCommand(0), focusCommand(NAN), focusCommand(-0.0f), irisCommand(0.1f)};
    for (const PtzCommand& c : commands) {  // one at a time: focus moves would collapse in the queue
        cam.push(c);
        ASSERT_TRUE(eventually([&] { return cam.queueEmpty(); }, 3s));
    }
    ASSERT_TRUE(bridge().waitForLog("[imaging] camera 0: iris_step not supported", 3s));
    EXPECT_TRUE(requests("Move").empty());
    EXPECT_TRUE(requests("SetImagingSettings").empty());
    EXPECT_FALSE(bridge().hasLog("failed ("));
}

// stopRecordedMoves and the focus_stop released while closed must together yield exactly one Stop;
// the 300 ms wait gives a late second request time to show up.
TEST_F(Imaging, FocusMoveIsStoppedWhenTheCameraStopsTakingCommands) {
    probe();
    cam.push(focusCommand(0.5f));
    ASSERT_TRUE(waitForRequests("Move", 1));
    stopRecordedMoves(cam.control());  // what a pause, disconnect or reconnect does
    cam.push(simpleCommand(PtzCommandKind::focus_stop));  // the released button, while closed
    ASSERT_TRUE(waitForRequests("Stop", 1));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(requests("Stop").size(), 1u);  // one stop for the one focus move
}
