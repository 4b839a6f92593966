// The PTZ probe and the command worker's ONVIF path against the simulated
// ONVIF camera with its PTZ service.
#include <gtest/gtest.h>

#include <thread>

#include "core/control/command_dispatch.h"
#include "core/control/ptz_probe.h"
#include "tests/connection/sim_camera.h"
#include "tests/control/control_fixture.h"
#include "tests/support/recording_bridge.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
// A process-wide recorder shared by every test, so SetUp must reset it before each one.
RecordingBridge& bridge() { return RecordingBridge::instance(); }

// Each test gets a fresh simulated ONVIF server and camera object. There are two profiles on one
// video source, and only Profile_1 is marked for PTZ.
class OnvifPtz : public ::testing::Test {
protected:
    void SetUp() override {
        bridge().reset();
        // An ASSERT in SetUp keeps the test body from running against a server that never started.
        ASSERT_TRUE(sim.ready());
        cam.addProfile("Profile_1", "VideoSource_1", true);
        cam.addProfile("Profile_2", "VideoSource_1", false);
    }
    // Camera index 0 with fixed credentials. backend 1 uses ONVIF only, while 0 is the automatic
    // mode that falls through to a second backend, as the no-configuration test shows.
    void probe(uint8_t backend = 1, bool invert_pan = false) {
        probePtz(&cam.object(), 0, "127.0.0.1", static_cast<uint16_t>(sim.port()), 0, "admin", "secret", 0, 0,
                 invert_pan, false, backend);
    }
    // Reads the simulator's whole state through its control endpoint, including its ptz_log of
    // received requests.
    json state() { return simControl(sim.port(), "/_state"); }
    // PTZ requests of one operation (all when op is empty), in arrival order.
    std::vector<json> requests(const std::string& op = "") {
        std::vector<json> out;
        // A missing or non-array log yields an empty list instead of throwing inside the JSON
        // iteration.
        json log = state()["ptz_log"];
        if (!log.is_array()) return out;
        for (auto& e : log) {
            if (op.empty() || e["op"] == op) out.push_back(e);
        }
        return out;
    }
    // Waits until at least n requests are logged, not exactly n. Callers that need an exact count
    // check it afterwards.
    bool waitForRequests(const std::string& op, size_t n, std::chrono::milliseconds t = 3s) {
        return eventually([&] { return requests(op).size() >= n; }, t);
    }
    // Empties the simulator's log so later counts see only the requests of the step under test. An
    // ASSERT here returns only from this helper.
    void clearLog() { ASSERT_TRUE(sim.setState({{"ptz_log", json::array()}})); }
    // Limits which coordinate spaces the simulated PTZ service advertises, which changes how the
    // worker has to carry out a move.
    void onlySpaces(const std::vector<std::string>& spaces) { ASSERT_TRUE(sim.setState({{"ptz_spaces", spaces}})); }

    SimCamera sim;
    TestCamera cam;
};
}  // namespace

// The first preset's name has an escaped ampersand. It is expected back decoded, with its token
// unchanged, in (name, token) order.
TEST_F(OnvifPtz, ProbePublishesCapabilitiesAndPresets) {
    ASSERT_TRUE(sim.setState({{"ptz_presets", {{{"token", "Preset_1"}, {"name", "Gate &amp; Door"}},
                                               {{"token", "Preset_2"}, {"name", "Yard"}}}}}));
    probe();
    BridgePtz ptz = bridge().ptz(0);
    ASSERT_TRUE(ptz.has);
    // Flags 0xFF with 8 presets is the fully capable camera. The odd-answers test below gets 0x3F
    // once home and presets are lost.
    EXPECT_EQ(ptz.caps.flags, 0xFFu);
    EXPECT_EQ(ptz.caps.max_presets, 8u);
    ASSERT_EQ(ptz.presets.size(), 2u);
    EXPECT_EQ(ptz.presets[0], std::make_pair(std::string("Gate & Door"), std::string("Preset_1")));
    EXPECT_TRUE(bridge().hasLog("[ptz] camera 0: continuous pantilt=true zoom=true, absolute pantilt=true zoom=true, "
                                "relative pantilt=true zoom=true, home=true, max_presets=8"));
    // The control fields are shared with the worker thread, so they are read under its lock.
    MutexLock guard(cam.control().lock);
    // Only the profile marked for PTZ in SetUp becomes a PTZ token; Profile_2 is left out.
    EXPECT_EQ(cam.control().ptz_profile_tokens, std::vector<std::string>({"Profile_1"}));
    // The port is written into the address because the simulator does not listen on 80.
    EXPECT_EQ(cam.control().ptz_address, "http://127.0.0.1:" + std::to_string(sim.port()) + "/onvif/ptz_service");
    EXPECT_TRUE(cam.control().worker.running());
}

// A home answer of "True" in that case counts as unsupported, and the max_presets "1_2x" cannot be
// parsed, so it gives 0. With no node token, GetNode falls back to the configuration's token.
TEST_F(OnvifPtz, ProbeReadsOddNodeAnswers) {
    ASSERT_TRUE(sim.setState({{"ptz_home_supported", "True"}, {"ptz_max_presets", "1_2x"},
                              {"ptz_node_token", nullptr}}));
    probe();
    BridgePtz ptz = bridge().ptz(0);
    ASSERT_TRUE(ptz.has);
    EXPECT_EQ(ptz.caps.flags, 0x3Fu);  // no home, no presets
    EXPECT_EQ(ptz.caps.max_presets, 0u);
    // With zero presets allowed, the probe does not ask for a preset list at all.
    EXPECT_TRUE(requests("GetPresets").empty());
    ASSERT_EQ(requests("GetNode").size(), 1u);
    EXPECT_EQ(requests("GetNode")[0]["node"], "PTZConfig_1");  // the configuration's own token
}

TEST_F(OnvifPtz, CameraWithoutPtzConfigurationGetsNoPtz) {
    ASSERT_TRUE(sim.setState({{"ptz_configured", false}}));
    // With backend 1 a camera without a PTZ configuration just ends up without PTZ. No fallback is
    // attempted and no command worker starts.
    probe(1);
    EXPECT_FALSE(bridge().ptz(0).has);
    EXPECT_FALSE(bridge().hasLog("trying the Dahua RPC backend"));
    {
        MutexLock guard(cam.control().lock);
        EXPECT_FALSE(cam.control().worker.running());
    }
    probe(0);  // automatic: the Dahua back end is tried next (and fails here)
    EXPECT_TRUE(bridge().hasLog("[ptz] camera 0: no ONVIF PTZ; trying the Dahua RPC backend"));
    EXPECT_TRUE(bridge().hasLog("[ptz] camera 0: Dahua RPC login failed ("));
}

// A nudge is one ContinuousMove with a 300 ms timeout rather than a move followed by a Stop.
TEST_F(OnvifPtz, NudgeIsAShortContinuousPulse) {
    probe();
    clearLog();
    cam.push(nudgeCommand(1, 0, 0));
    ASSERT_TRUE(waitForRequests("ContinuousMove", 1));
    json move = requests("ContinuousMove")[0];
    EXPECT_EQ(move["x"], 1.0);
    EXPECT_EQ(move["y"], 0.0);
    EXPECT_EQ(move["timeout"], "PT0.300S");
    // The camera ends the pulse itself: the position read below stays near 0.15.
    std::this_thread::sleep_for(500ms);
    cam.push(nudgeCommand(0, 0, 0.5f));  // zoom nudges prefer an absolute step
    ASSERT_TRUE(waitForRequests("AbsoluteMove", 1));
    json zoom = requests("AbsoluteMove")[0];
    EXPECT_TRUE(zoom["x"].is_null());
    // The zoom step has no pan/tilt part at all, so x is null.
    EXPECT_NEAR(zoom["zoom"].get<double>(), 0.025, 1e-6);
    json pos = state()["ptz_position"];
    EXPECT_NEAR(pos[0].get<double>(), 0.15, 0.05);  // 0.3 s at half a unit per second
}

// The first request uses a fractional timeout. Once the simulator refuses it, the same move is
// resent with a whole-second timeout, so exactly two ContinuousMove entries appear.
TEST_F(OnvifPtz, FractionalTimeoutRefusedIsResentWithWholeSecond) {
    probe();
    ASSERT_TRUE(sim.setState({{"ptz_reject_fractional", true}}));
    clearLog();
    cam.push(nudgeCommand(0, -1, 0));
    ASSERT_TRUE(waitForRequests("ContinuousMove", 2));
    auto moves = requests("ContinuousMove");
    EXPECT_EQ(moves[0]["timeout"], "PT0.300S");
    EXPECT_EQ(moves[1]["timeout"], "PT1S");
    // Gives a failure log time to appear before checking that none was written.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(bridge().hasLog("nudge failed"));
}

// Five held-move refreshes 200 ms apart each carry a 2 s timeout. At least four must reach the
// camera, and the camera must still be moving when the stop is sent.
TEST_F(OnvifPtz, HeldMoveIsRefreshedAndStoppedAtOnceOnRelease) {
    probe();
    clearLog();
    for (int i = 0; i < 5; ++i) {
        cam.push(moveCommand(0.5f, 0, 0, 2));
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_GE(requests("ContinuousMove").size(), 4u);
    EXPECT_EQ(requests("ContinuousMove")[0]["timeout"], "PT2S");
    EXPECT_EQ(state()["ptz_moving"], true);
    auto released = std::chrono::steady_clock::now();
    cam.push(simpleCommand(PtzCommandKind::stop));
    ASSERT_TRUE(waitForRequests("Stop", 1));
    // The Stop must go out within 1.5 s of the release rather than waiting for the 2 s timeout to
    // run out.
    EXPECT_LT(std::chrono::steady_clock::now() - released, 1500ms);
    json stop = requests("Stop")[0];
    // A stop after a held move halts both pan/tilt and zoom.
    EXPECT_EQ(stop["pan_tilt"], true);
    EXPECT_EQ(stop["zoom"], true);
    EXPECT_EQ(state()["ptz_moving"], false);
    EXPECT_FALSE(bridge().hasLog("hold zoom routes via ContinuousMove"));
}

// Only absolute spaces are advertised, so a velocity move becomes a GetStatus followed by an
// AbsoluteMove to a target computed from that reading. With a zero zoom velocity the zoom is left
// out.
TEST_F(OnvifPtz, MoveOnAbsoluteOnlyCameraStepsFromTheStatus) {
    onlySpaces({"AbsolutePanTiltPositionSpace", "AbsoluteZoomPositionSpace"});
    probe();
    clearLog();
    cam.push(moveCommand(0.5f, 0, 0, 2));
    ASSERT_TRUE(waitForRequests("AbsoluteMove", 1));
    auto all = requests();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0]["op"], "GetStatus");
    EXPECT_NEAR(all[1]["x"].get<double>(), 0.15, 1e-6);
    EXPECT_NEAR(all[1]["y"].get<double>(), 0.0, 1e-6);
    EXPECT_TRUE(all[1]["zoom"].is_null());
}

// Home is moved to pan 0.8 so the slew takes time. The nudge that follows must be held back until
// the worker logs that the slew settled.
TEST_F(OnvifPtz, HomeThenNudgeWaitsForTheSlewToSettle) {
    probe();
    ASSERT_TRUE(sim.setState({{"ptz_home", {0.8, 0.0, 0.0}}}));
    cam.push(simpleCommand(PtzCommandKind::home));
    ASSERT_TRUE(waitForRequests("GotoHomePosition", 1));
    cam.push(nudgeCommand(-1, 0, 0));
    ASSERT_TRUE(bridge().waitForLog("slew settled after", 6s));
    ASSERT_TRUE(waitForRequests("ContinuousMove", 1));
    // The nudge went out only once the camera stood still at home.
    auto moves = requests("ContinuousMove");
    auto homes = requests("GotoHomePosition");
    // The simulator's log timestamps show at least 0.7 s between the home request and the
    // held-back nudge.
    EXPECT_GT(moves[0]["t"].get<double>() - homes[0]["t"].get<double>(), 0.7);
}

// A box at (0.5, -0.5) of size 0.25 by 0.1 from the origin gives pan 0.5 and tilt 0.5, so the
// box's y of -0.5 becomes a tilt of +0.5. The log line shows the inputs that were used.
TEST_F(OnvifPtz, AreaZoomMovesToTheComputedPosition) {
    probe();
    clearLog();
    cam.push(areaCommand(0.5f, -0.5f, 0.25f, 0.1f));
    ASSERT_TRUE(waitForRequests("AbsoluteMove", 1));
    json move = requests("AbsoluteMove")[0];
    EXPECT_NEAR(move["x"].get<double>(), 0.5, 1e-6);
    EXPECT_NEAR(move["y"].get<double>(), 0.5, 1e-6);
    EXPECT_NEAR(move["zoom"].get<double>(), 3.0 / 9, 1e-6);
    EXPECT_TRUE(bridge().hasLog("[ptz] camera 0: area zoom -> pan 0.50 tilt 0.50 zoom 0.33 (from 0.00/0.00/0.00, "
                                "spans 1.00/1.00, zoom 1..10x)"));
    // A click only centres (after the first move settled).
    cam.push(areaCommand(-0.2f, 0, 0, 0));
    ASSERT_TRUE(waitForRequests("AbsoluteMove", 2, 8s));
    json click = requests("AbsoluteMove")[1];
    EXPECT_TRUE(click["zoom"].is_null());
    // The click at -0.2 is left of centre, so the pan moves back from 0.5.
    EXPECT_LT(click["x"].get<double>(), 0.5);
}

TEST_F(OnvifPtz, PresetsAreSavedWithEscapedNamesAndRepublished) {
    probe();
    // On the wire the name is escaped, but the log and the republished preset list show it as
    // typed.
    cam.push(namedCommand(PtzCommandKind::set_preset, "Gate <A&B>"));
    ASSERT_TRUE(bridge().waitForLog("[ptz] camera 0: saved preset \"Gate <A&B>\"", 3s));
    ASSERT_EQ(requests("SetPreset").size(), 1u);
    EXPECT_EQ(requests("SetPreset")[0]["name"], "Gate &lt;A&amp;B&gt;");
    ASSERT_TRUE(eventually([&] { return bridge().ptz(0).presets.size() == 1; }, 2s));
    auto preset = bridge().ptz(0).presets[0];
    EXPECT_EQ(preset.first, "Gate <A&B>");

    // Goto and remove use the token taken from the republished list, not the name.
    cam.push(namedCommand(PtzCommandKind::goto_preset, preset.second));
    ASSERT_TRUE(waitForRequests("GotoPreset", 1));
    EXPECT_EQ(requests("GotoPreset")[0]["preset"], preset.second);

    cam.push(namedCommand(PtzCommandKind::remove_preset, preset.second));
    // Removal must both send RemovePreset and republish an empty list.
    ASSERT_TRUE(eventually([&] { return bridge().ptz(0).presets.empty() && requests("RemovePreset").size() == 1; },
                           3s));
    // An unknown token draws a SOAP fault from the simulator, which is logged as a failure of that
    // command.
    cam.push(namedCommand(PtzCommandKind::goto_preset, "Preset_404"));
    ASSERT_TRUE(bridge().waitForLog("[ptz] camera 0: goto_preset failed (SoapFault)", 3s));
}

TEST_F(OnvifPtz, RefusedProfileTokenFallsBackToTheNext) {
    cam.addProfile("Profile_3", "VideoSource_1", true);
    // Profile_1 and Profile_3 carry PTZ, and Profile_1 is set to fault. Profile_3 is then index 1
    // in the PTZ token list, even though it is the third profile.
    ASSERT_TRUE(sim.setState({{"profiles", {{{"token", "Profile_1"}, {"name", "A"}, {"ptz", true},
                                             {"video_source", "VideoSource_1"}},
                                            {{"token", "Profile_2"}, {"name", "B"}, {"video_source", "VideoSource_1"}},
                                            {{"token", "Profile_3"}, {"name", "C"}, {"ptz", true},
                                             {"video_source", "VideoSource_1"}}}},
                              {"ptz_fault_tokens", {"Profile_1"}}}));
    probe();
    clearLog();
    cam.push(nudgeCommand(0.3f, 0, 0));
    ASSERT_TRUE(bridge().waitForLog("[ptz] camera 0: profile token 1 accepts PTZ commands; using it from now on", 3s));
    {
        MutexLock guard(cam.control().lock);
        EXPECT_EQ(cam.control().ptz_token_index, 1u);
    }
    // The fallback is remembered: the next nudge goes straight to Profile_3 with no request using
    // Profile_1 first.
    clearLog();
    cam.push(nudgeCommand(0.3f, 0, 0));
    ASSERT_TRUE(waitForRequests("ContinuousMove", 1));
    EXPECT_EQ(requests("ContinuousMove")[0]["token"], "Profile_3");
}

// The session is built by hand with valid set and capabilities but no profile token. None of the
// six command kinds may send anything to the service.
TEST_F(OnvifPtz, SessionWithoutProfileTokenSendsNothing) {
    PtzSession s;
    s.valid = true;
    s.address = "http://127.0.0.1:" + std::to_string(sim.port()) + "/onvif/ptz_service";
    s.caps.continuous_pan_tilt = true;
    s.caps.absolute_pan_tilt = s.caps.absolute_zoom = true;
    CommandWorkerState st;
    const PtzCommand kinds[] = {simpleCommand(PtzCommandKind::stop), nudgeCommand(1, 0, 0),
                                moveCommand(1, 0, 0), simpleCommand(PtzCommandKind::home),
                                namedCommand(PtzCommandKind::goto_preset, "1"), areaCommand(0.1f, 0, 0.5f, 0.5f)};
    for (const PtzCommand& c : kinds) (void)runPtzCommand(&cam.object(), 0, s, c, st);
    EXPECT_TRUE(requests().empty());
}

TEST_F(OnvifPtz, PresetNameControlBytesAreDroppedAndAWellFormedFaultIsNotRetried) {
    cam.addProfile("Profile_3", "VideoSource_1", true);  // a second token the fallback could try
    probe();
    // The length 6 keeps the trailing NUL in the name. \x01, \x1f and that NUL are all dropped,
    // leaving "Yard".
    cam.push(namedCommand(PtzCommandKind::set_preset, std::string("Ya\x01rd\x1f", 6)));
    ASSERT_TRUE(bridge().waitForLog("saved preset", 3s));
    ASSERT_EQ(requests("SetPreset").size(), 1u);
    EXPECT_EQ(requests("SetPreset")[0]["name"], "Yard");

    clearLog();
    // The simulator now answers SetPreset with a well-formed fault naming its cause. A fault like
    // that is logged with its reason and is not retried on the other PTZ token.
    ASSERT_TRUE(sim.setState({{"ptz_wellformed_fault", true}}));
    cam.push(namedCommand(PtzCommandKind::set_preset, "Gate"));
    ASSERT_TRUE(bridge().waitForLog("set_preset failed (InvalidCharacter)", 3s));
    EXPECT_EQ(requests("SetPreset").size(), 1u);  // the other token was not tried
}
