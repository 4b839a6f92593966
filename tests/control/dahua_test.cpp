// The Dahua RPC2 client and the command worker's Dahua back end, against the
// simulated Dahua camera.
#include <gtest/gtest.h>

#include <thread>

#include "boundary/coded_values.h"
#include "core/control/control_text.h"
#include "core/control/dahua_dispatch.h"
#include "core/control/dahua_session.h"
#include "core/control/ptz_probe.h"
#include "tests/connection/sim_camera.h"
#include "tests/control/control_fixture.h"
#include "tests/support/recording_bridge.h"

using namespace std::chrono_literals;

namespace {
RecordingBridge& bridge() { return RecordingBridge::instance(); }

// Counts matching log lines so tests can check that a message appeared exactly once or twice, not
// merely at all.
int countLogs(const std::string& needle) {
    int n = 0;
    for (const auto& line : bridge().logLines()) n += line.find(needle) != std::string::npos;
    return n;
}

// Null means the axis is still; otherwise the tests compare the value with a direction and speed
// pair such as ["Right", 5].
nlohmann::json moving(DahuaSim& sim, const char* axis) { return sim.state()["moving"][axis]; }

// Each test starts with a simulated Dahua camera already probed, so commands pushed to the test
// camera go to the Dahua back end.
class DahuaWorker : public ::testing::Test {
protected:
    void SetUp() override {
        // The recording bridge is one shared instance, so it is reset before the probe to keep
        // earlier tests' log lines and publications out of this one.
        bridge().reset();
        ASSERT_GT(sim.port(), 0);
        probe();
    }
    // The simulator's port goes in as the web port, the one the RPC2 login uses; the ONVIF port
    // defaults to 80 unless a test passes a simulated ONVIF camera.
    void probe(uint16_t onvif_port = 80) {
        probePtz(&cam.object(), 0, "127.0.0.1", onvif_port, static_cast<uint16_t>(sim.port()), "admin", "secret", 0, 0,
                 false, false, 2);
    }
    void reconnectStart() {  // what the start of a connect does to the control part
        MutexLock guard(cam.control().lock);
        // With accepting false and the queue emptied, the tests below expect the worker to end any
        // running move and close its RPC session without further commands.
        cam.control().accepting = false;
        cam.control().queue.clear();
    }
    DahuaSim sim;
    TestCamera cam;
};
}  // namespace

// Drives the RPC2 client by hand and checks the four requests on the wire: the challenge login
// with an empty password, the answered login, a keep-alive carrying the session id, and the
// logout, with ids rising by one per request.
TEST(DahuaSession, LoginKeepAliveLogout) {
    bridge().reset();
    DahuaSim sim;
    DahuaSession client = newDahuaClient(sim.address(), "admin", "secret");
    ASSERT_TRUE(dahuaLogin(client).ok());
    auto reply = dahuaCall(client, "/RPC2", "global.keepAlive", "{\"timeout\":300,\"action\":true}");
    ASSERT_TRUE(reply.ok());
    EXPECT_TRUE(reply->result);
    dahuaLogout(client);

    auto log = sim.log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0]["body"], "{\"method\":\"global.login\",\"params\":{\"userName\":\"admin\",\"password\":\"\","
                              "\"clientType\":\"Web3.0\",\"loginType\":\"Direct\"},\"id\":1}");
    EXPECT_EQ(log[1]["id"], 2);
    EXPECT_EQ(log[1]["session"], *client.session);
    EXPECT_EQ(log[2]["id"], 3);
    EXPECT_EQ(log[3]["method"], "global.logout");
    // Zero open sessions on the device shows the logout closed the session, and no request was
    // flagged for its id.
    EXPECT_EQ(sim.state()["sessions"], 0);
    EXPECT_EQ(sim.state()["id_errors"], 0);
}

// A wrong password gives LoginFailed and leaves no session; an unsupported encryption kind ends
// the login after the challenge; with the encryption setting cleared to null the login succeeds
// again.
TEST(DahuaSession, RefusedLogins) {
    bridge().reset();
    DahuaSim sim;
    DahuaSession wrong = newDahuaClient(sim.address(), "admin", "nope");
    Status s = dahuaLogin(wrong);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), CoreError::LoginFailed);
    EXPECT_FALSE(wrong.session.has_value());
    EXPECT_TRUE(bridge().hasLog(": login rejected"));

    ASSERT_TRUE(sim.control({{"encryption", "Basic"}}));
    // Clearing the log makes the size check below count only this login's requests: the challenge,
    // with no answer sent after it.
    sim.control({{"clear_log", true}});
    DahuaSession basic = newDahuaClient(sim.address(), "admin", "secret");
    s = dahuaLogin(basic);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), CoreError::UnsupportedEncryption);
    EXPECT_EQ(sim.log().size(), 1u);  // no digest was sent
    EXPECT_TRUE(bridge().hasLog("unsupported password encryption \"Basic\""));

    ASSERT_TRUE(sim.control({{"encryption", nullptr}}));
    DahuaSession plain = newDahuaClient(sim.address(), "admin", "secret");
    EXPECT_TRUE(dahuaLogin(plain).ok());
}

// The quote in the user name must be escaped in the JSON body while the digest is computed over
// the raw name; one successful login shows the simulator matched both.
TEST(DahuaSession, UserNameIsEscapedButDigestUsesItRaw) {
    bridge().reset();
    DahuaSim sim({"--user", "ad\"min", "--password", "p:w"});
    DahuaSession client = newDahuaClient(sim.address(), "ad\"min", "p:w");
    ASSERT_TRUE(dahuaLogin(client).ok());
    EXPECT_EQ(sim.state()["logins"], 1);
}

// The simulator is started and destroyed in the inner scope to obtain a port nothing listens on
// any more, so the login fails at the request itself.
TEST(DahuaSession, UnreachableDeviceIsLogged) {
    bridge().reset();
    int port;
    {
        DahuaSim gone;
        port = gone.port();
    }
    DahuaSession client = newDahuaClient("http://127.0.0.1:" + std::to_string(port), "admin", "secret");
    EXPECT_FALSE(dahuaLogin(client).ok());
    EXPECT_TRUE(bridge().hasLog("/RPC2_Login: request failed ("));
}

// Only ONVIF presets with numeric tokens are published: "Gate" is dropped, leaving Door and Yard,
// and max_presets follows that count of two.
TEST_F(DahuaWorker, ProbePublishesPanTiltZoomWithNumberedOnvifPresets) {
    SimCamera onvif;
    ASSERT_TRUE(onvif.ready());
    ASSERT_TRUE(onvif.setState({{"ptz_presets", {{{"token", "1"}, {"name", "Door"}},
                                                 {{"token", "Gate"}, {"name", "Gate"}},
                                                 {{"token", "3"}, {"name", "Yard"}}}}}));
    cam.addProfile("Profile_1", "VideoSource_1", true);
    bridge().reset();
    probe(static_cast<uint16_t>(onvif.port()));
    BridgePtz ptz = bridge().ptz(0);
    ASSERT_TRUE(ptz.has);
    EXPECT_EQ(ptz.caps.flags, 0x03u);
    EXPECT_EQ(ptz.caps.max_presets, 2u);
    ASSERT_EQ(ptz.presets.size(), 2u);
    EXPECT_EQ(ptz.presets[0].second, "1");
    EXPECT_EQ(ptz.presets[1].first, "Yard");
    EXPECT_TRUE(bridge().hasLog("[ptz] camera 0: using Dahua RPC backend (pan/tilt/zoom)"));
    MutexLock guard(cam.control().lock);
    EXPECT_EQ(cam.control().backend, PTZ_PROTOCOL_DAHUA);
    EXPECT_EQ(cam.control().ptz_address, sim.address());
}

// A nudge is one ptz.start at full speed (1 gives 8) followed by its own ptz.stop; the gap bounds
// accept a short pulse but reject a stop sent at once or left to the watchdog.
TEST_F(DahuaWorker, NudgeStopsItselfAfterThePulse) {
    cam.push(nudgeCommand(1, 0, 0));
    ASSERT_TRUE(bridge().waitForLog("dahua nudge stop Right", 3s));
    EXPECT_TRUE(sim.still());
    auto starts = sim.calls("ptz.start");
    auto stops = sim.calls("ptz.stop");
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(starts[0]["params"]["arg1"], 8);
    double gap = stops[0]["t"].get<double>() - starts[0]["t"].get<double>();
    EXPECT_GT(gap, 0.2);
    EXPECT_LT(gap, 1.0);
    EXPECT_TRUE(bridge().hasLog("[ptz] camera 0: Dahua RPC session established"));
}

// Eight identical moves 200 ms apart, about 1.6 s in all, keep the move alive with a single
// ptz.start; the release stops it directly, not through the watchdog.
TEST_F(DahuaWorker, HeldMoveIsRenewedWithoutRequestsAndStoppedAtRelease) {
    for (int i = 0; i < 8; ++i) {
        cam.push(moveCommand(0.5f, 0, 0));
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(moving(sim, "pan"), nlohmann::json({"Right", 5}));
    EXPECT_EQ(sim.calls("ptz.start").size(), 1u);
    cam.push(simpleCommand(PtzCommandKind::stop));
    ASSERT_TRUE(bridge().waitForLog("[ptz] camera 0: dahua stop Right", 1s));
    EXPECT_TRUE(sim.still());
    EXPECT_FALSE(bridge().hasLog("watchdog stop"));
}

// A new speed is a new ptz.start that replaces the running move: no stop in
// between, so the camera never halts; the one stop ends the move.
TEST_F(DahuaWorker, SpeedChangeIsANewStartWithoutAStop) {
    cam.push(moveCommand(1, 0, 0));
    ASSERT_TRUE(bridge().waitForLog("dahua start Right speed 8", 2s));
    cam.push(moveCommand(0.5f, 0, 0));
    ASSERT_TRUE(bridge().waitForLog("dahua start Right speed 5", 2s));
    EXPECT_TRUE(sim.calls("ptz.stop").empty());
    EXPECT_EQ(moving(sim, "pan"), nlohmann::json({"Right", 5}));
    EXPECT_EQ(sim.state()["halts"], 0) << "the camera halted between the two speeds";
    cam.push(moveCommand(0, 0, 0));
    ASSERT_TRUE(eventually([&] { return sim.still(); }, 1s));
    EXPECT_EQ(sim.calls("ptz.stop").size(), 1u);
}

// A single move with no repeats is left to the worker's watchdog, which stops the Down move on its
// own.
TEST_F(DahuaWorker, UnrenewedMoveIsStoppedByTheWatchdog) {
    auto start = std::chrono::steady_clock::now();
    cam.push(moveCommand(0, -1, 0));
    ASSERT_TRUE(bridge().waitForLog("dahua watchdog stop Down", 10s));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GT(took, 1700ms);  // never before the watchdog's time
    EXPECT_LT(took, 6000ms);  // late only by what a busy machine adds
    EXPECT_TRUE(sim.still());
}

// When the device refuses zoom, zoom is turned off for the rest of the session and logged once; a
// later pan-and-zoom move still starts the pan and reports no failure.
TEST_F(DahuaWorker, RefusedZoomIsDisabledWhilePanKeepsWorking) {
    ASSERT_TRUE(sim.control({{"reject_zoom", true}}));
    cam.push(moveCommand(0, 0, 1));
    ASSERT_TRUE(bridge().waitForLog("Dahua zoom rejected (RpcFailed); disabling zoom for this session", 2s));
    cam.push(moveCommand(0.5f, 0, 1));
    ASSERT_TRUE(bridge().waitForLog("dahua start Right speed 5", 2s));
    EXPECT_EQ(countLogs("Dahua zoom rejected"), 1);
    EXPECT_FALSE(bridge().hasLog("move failed"));
    cam.push(simpleCommand(PtzCommandKind::stop));
    ASSERT_TRUE(eventually([&] { return sim.still(); }, 1s));
}

// "1_0" reads as preset 10 and "-0" as preset 0 through the number rule, while "Gate" is refused
// and logged. The queue runs in order, so waiting for the home message means all three gotos were
// handled.
TEST_F(DahuaWorker, PresetsByNumberAndUnsupportedKinds) {
    cam.push(namedCommand(PtzCommandKind::goto_preset, "1_0"));
    cam.push(namedCommand(PtzCommandKind::goto_preset, "Gate"));
    cam.push(namedCommand(PtzCommandKind::goto_preset, "-0"));
    cam.push(simpleCommand(PtzCommandKind::home));
    ASSERT_TRUE(bridge().waitForLog("home not supported by the Dahua RPC backend", 3s));
    EXPECT_EQ(sim.state()["presets_visited"], nlohmann::json({10, 0}));
    EXPECT_TRUE(bridge().hasLog("preset token \"Gate\" is not an RPC2 preset number"));
    EXPECT_TRUE(bridge().hasLog("dahua goto preset 10"));
    EXPECT_FALSE(bridge().hasLog("failed ("));
}

// After a reconnect starts mid-move the worker stops both axes and logs out with no new command;
// probing again reopens control for the next nudge.
TEST_F(DahuaWorker, ReconnectMidMoveLeavesNothingMoving) {
    cam.push(moveCommand(1, 1, 0));
    ASSERT_TRUE(eventually([&] { return !moving(sim, "tilt").is_null(); }, 2s));
    reconnectStart();  // the camera is reconnecting and stays away
    ASSERT_TRUE(bridge().waitForLog("[ptz] camera 0: Dahua RPC session closed", 5s));
    EXPECT_TRUE(sim.still());
    EXPECT_EQ(sim.state()["sessions"], 0);
    // The next connect brings the camera back; commands work again.
    probe();
    cam.push(nudgeCommand(-1, 0, 0));
    ASSERT_TRUE(bridge().waitForLog("dahua nudge stop Left", 3s));
}

// Although accepting is false, a pushed stop reaches the device within 1.5 s, well before the
// ten-second move would end or the watchdog would act.
TEST_F(DahuaWorker, StopDuringReconnectIsSentAtOnce) {
    cam.push(moveCommand(1, 0, 0, 10));
    ASSERT_TRUE(eventually([&] { return !moving(sim, "pan").is_null(); }, 2s));
    reconnectStart();
    auto released = std::chrono::steady_clock::now();
    cam.push(simpleCommand(PtzCommandKind::stop));
    ASSERT_TRUE(bridge().waitForLog("[ptz] camera 0: dahua stop Right", 2s));
    EXPECT_LT(std::chrono::steady_clock::now() - released, 1500ms);
    EXPECT_TRUE(sim.still());
    EXPECT_FALSE(bridge().hasLog("watchdog stop"));
}

// Changing ptz_address under the lock makes the worker stop the move on the old device and log out
// there before the next move starts on the new one.
TEST_F(DahuaWorker, NewAddressStopsTheOldMoveBeforeLoggingOut) {
    DahuaSim other;
    cam.push(moveCommand(-1, 0, 0));
    ASSERT_TRUE(eventually([&] { return !moving(sim, "pan").is_null(); }, 2s));
    {
        MutexLock guard(cam.control().lock);
        cam.control().ptz_address = other.address();
    }
    cam.push(moveCommand(0, 1, 0));
    ASSERT_TRUE(eventually([&] { return !moving(other, "tilt").is_null(); }, 2s));
    EXPECT_TRUE(sim.still());
    EXPECT_EQ(sim.state()["sessions"], 0);
    cam.push(simpleCommand(PtzCommandKind::stop));
    ASSERT_TRUE(eventually([&] { return other.still(); }, 1s));
}

// The reboot drops the device's sessions, so the second nudge meets an invalid session; the worker
// logs in again and repeats the nudge instead of failing it.
TEST_F(DahuaWorker, RebootedDeviceIsLoggedInAgainAndTheCommandRepeated) {
    cam.push(nudgeCommand(1, 0, 0));
    ASSERT_TRUE(bridge().waitForLog("dahua nudge stop Right", 3s));
    ASSERT_TRUE(sim.control({{"reboot", true}}));
    cam.push(nudgeCommand(0, 1, 0));
    ASSERT_TRUE(bridge().waitForLog("dahua nudge stop Up", 3s));
    EXPECT_TRUE(bridge().hasLog("[ptz] camera 0: Dahua session no longer valid; logging in again"));
    EXPECT_FALSE(bridge().hasLog("nudge failed"));
    EXPECT_EQ(sim.state()["logins"], 3);  // the probe's own login, then the worker's two
    EXPECT_EQ(countLogs("Dahua RPC session established"), 2);
    EXPECT_TRUE(sim.still());
}

TEST_F(DahuaWorker, FailedStopKeepsTheMoveAndIsTriedAgain) {
    cam.push(moveCommand(1, 0, 0));
    ASSERT_TRUE(eventually([&] { return !moving(sim, "pan").is_null(); }, 2s));
    ASSERT_TRUE(sim.control({{"reject_all", true}}));
    ASSERT_TRUE(bridge().waitForLog("watchdog stop failed (RpcFailed)", 4s));
    EXPECT_FALSE(bridge().hasLog("dahua watchdog stop Right"));
    ASSERT_TRUE(sim.control({{"reject_all", false}}));
    ASSERT_TRUE(bridge().waitForLog("dahua watchdog stop Right", 4s));
    EXPECT_TRUE(sim.still());
    EXPECT_GE(sim.calls("ptz.stop").size(), 2u);
}

// Both nudges fail, yet the device sees only one failed login: after a failed login the worker
// waits before trying again and fails the second nudge without a request.
TEST_F(DahuaWorker, FailedLoginWaitsBeforeTheNextTry) {
    {
        MutexLock guard(cam.control().lock);
        cam.control().password = "wrong";
    }
    cam.push(nudgeCommand(1, 0, 0));
    ASSERT_TRUE(bridge().waitForLog("nudge failed (LoginFailed)", 3s));
    cam.push(nudgeCommand(1, 0, 0));
    ASSERT_TRUE(eventually([&] { return countLogs("nudge failed (LoginFailed)") == 2; }, 3s));
    EXPECT_EQ(sim.state()["login_failures"], 1);
}

// Stop and exit are set in the same locked step, so the worker sees exit with a stop still queued;
// it still sends the stop and logs out before ending.
TEST_F(DahuaWorker, ExitStillRunsAQueuedStopAndLogsOut) {
    cam.push(moveCommand(0, 0, -1));
    ASSERT_TRUE(eventually([&] { return !moving(sim, "zoom").is_null(); }, 2s));
    {
        MutexLock guard(cam.control().lock);
        cam.control().queue.push_back(simpleCommand(PtzCommandKind::stop));
        cam.control().exit_requested = true;
        cam.control().cond.notify_all();
    }
    cam.endWorker();
    EXPECT_TRUE(sim.still());
    EXPECT_EQ(sim.state()["sessions"], 0);
    EXPECT_TRUE(bridge().hasLog("[ptz] camera 0: dahua stop ZoomWide"));
}

namespace {
// A valid session aimed at the simulator, for driving runDahuaCommand directly with no probe or
// worker.
PtzSession dahuaSession(const DahuaSim& sim) {
    PtzSession s;
    s.valid = true;
    s.backend = PTZ_PROTOCOL_DAHUA;
    s.address = sim.address();
    s.user_name = "admin";
    s.password = "secret";
    return s;
}
}  // namespace

// Drives the dispatch layer by hand: a stop opens the session, a keep-alive after the reboot fails
// and marks it closed, and the next command logs in afresh before starting the zoom.
TEST(DahuaDispatch, FailedKeepAliveClosesTheSessionAndTheNextCommandLogsIn) {
    bridge().reset();
    DahuaSim sim;
    DahuaState st;
    PtzSession s = dahuaSession(sim);
    ASSERT_TRUE(runDahuaCommand(0, s, simpleCommand(PtzCommandKind::stop), st).ok());
    ASSERT_TRUE(st.session_open);
    dahuaKeepAlive(0, st);
    EXPECT_TRUE(st.session_open);
    ASSERT_TRUE(sim.control({{"reboot", true}}));
    dahuaKeepAlive(0, st);
    EXPECT_FALSE(st.session_open);
    EXPECT_TRUE(bridge().hasLog("[ptz] camera 0: Dahua keepalive failed (RpcFailed)"));
    ASSERT_TRUE(runDahuaCommand(0, s, nudgeCommand(0, 0, 1), st).ok());
    EXPECT_EQ(sim.state()["logins"], 2);
    EXPECT_EQ(moving(sim, "zoom"), nlohmann::json({"ZoomTele", 8}));
    dahuaShutdown(0, st, true);
    EXPECT_TRUE(sim.still());
    EXPECT_EQ(sim.state()["sessions"], 0);
}

// A refusal caused by the lost session is told apart from a refused zoom: the command is resent
// after a new login and zoom stays enabled.
TEST(DahuaDispatch, ZoomRefusedForALostSessionIsSentAgainNotDisabled) {
    bridge().reset();
    DahuaSim sim;
    DahuaState st;
    PtzSession s = dahuaSession(sim);
    ASSERT_TRUE(runDahuaCommand(0, s, simpleCommand(PtzCommandKind::stop), st).ok());
    ASSERT_TRUE(sim.control({{"reboot", true}}));
    // Refused for the lost session: logged in again and sent once more.
    ASSERT_TRUE(runDahuaCommand(0, s, moveCommand(0, 0, 1), st).ok());
    EXPECT_FALSE(st.dahua_zoom_disabled);
    EXPECT_TRUE(st.session_open);
    EXPECT_FALSE(bridge().hasLog("Dahua zoom rejected"));
    EXPECT_EQ(moving(sim, "zoom"), nlohmann::json({"ZoomTele", 8}));
    dahuaShutdown(0, st, false);
    EXPECT_TRUE(sim.still());
}

// With numeric session ids, the first ptz.start must carry the id as a JSON number, and the
// simulator must flag no session errors.
TEST(DahuaDevice, NumericSessionIdsAreAcceptedAndSentBackAsNumbers) {
    bridge().reset();
    DahuaSim sim({"--numeric-session"});
    TestCamera cam;
    probePtz(&cam.object(), 0, "127.0.0.1", 80, static_cast<uint16_t>(sim.port()), "admin", "secret", 0, 0, false,
             false, 2);
    ASSERT_TRUE(bridge().ptz(0).has);
    cam.push(moveCommand(-1, 0, 0));
    ASSERT_TRUE(eventually([&] { return !sim.still(); }, 2s));
    cam.push(simpleCommand(PtzCommandKind::stop));
    ASSERT_TRUE(eventually([&] { return sim.still(); }, 1s));
    EXPECT_EQ(sim.state()["session_errors"], 0);
    EXPECT_TRUE(sim.calls("ptz.start")[0]["session"].is_number());
}

// Without keep-alives at the interval taken from the login reply, the 8.5 s idle gap would outlast
// the device's 4 s session timeout and force a new login.
TEST(DahuaDevice, KeepAliveFollowsTheIntervalGivenAtLogin) {
    bridge().reset();
    DahuaSim sim({"--session-timeout", "4"});  // keep-alives every 3 s
    TestCamera cam;
    probePtz(&cam.object(), 0, "127.0.0.1", 80, static_cast<uint16_t>(sim.port()), "admin", "secret", 0, 0, false,
             false, 2);
    cam.push(nudgeCommand(1, 0, 0));
    ASSERT_TRUE(bridge().waitForLog("dahua nudge stop Right", 3s));
    std::this_thread::sleep_for(8500ms);  // more than twice the device's session timeout
    cam.push(nudgeCommand(0, 1, 0));
    ASSERT_TRUE(bridge().waitForLog("dahua nudge stop Up", 3s));
    EXPECT_GE(sim.calls("global.keepAlive").size(), 2u);
    EXPECT_EQ(sim.state()["session_errors"], 0);
    EXPECT_EQ(sim.state()["logins"], 2);  // the probe's and the worker's: the session never lapsed
}

// Pan and tilt together use one diagonal code with the tilt speed in arg1 and the pan speed in
// arg2: pan 1 gives 8, tilt 0.5 gives 5.
TEST_F(DahuaWorker, DiagonalMoveIsOneDiagonalCodeWithBothSpeeds) {
    cam.push(moveCommand(1, 0.5f, 0));
    ASSERT_TRUE(eventually([&] { return !moving(sim, "pan").is_null(); }, 2s));
    EXPECT_EQ(moving(sim, "pan"), nlohmann::json({"Right", 8}));
    EXPECT_EQ(moving(sim, "tilt"), nlohmann::json({"Up", 5}));
    auto starts = sim.calls("ptz.start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["params"]["code"], "RightUp");
    EXPECT_EQ(starts[0]["params"]["arg1"], 5);  // vertical
    EXPECT_EQ(starts[0]["params"]["arg2"], 8);  // horizontal
    // Down to one axis: the single direction replaces the diagonal, without a stop.
    cam.push(moveCommand(-0.5f, 0, 0));
    ASSERT_TRUE(eventually([&] { return moving(sim, "pan") == nlohmann::json({"Left", 5}); }, 2s));
    EXPECT_TRUE(moving(sim, "tilt").is_null());
    EXPECT_TRUE(sim.calls("ptz.stop").empty());
    // For a single code arg2 also holds the speed: -0.5 gives 5.
    EXPECT_EQ(sim.calls("ptz.start")[1]["params"]["arg2"], 5);
    cam.push(simpleCommand(PtzCommandKind::stop));
    ASSERT_TRUE(eventually([&] { return sim.still(); }, 1s));
}

namespace {
// One row of the fallback table: the configured protocol, how the device misbehaves, and whether
// the probe should fall back to ONVIF.
struct FallbackRow {
    const char* name;
    int32_t configured;  // the camera's ptz_protocol setting: 0 = auto (the model table suggested Dahua)
    const char* device;  // "onvif_only" (RPC2 answered 404), "malformed", "wrong_password"
    bool falls_back;
};

class DahuaFallback : public ::testing::TestWithParam<FallbackRow> {};
}  // namespace

// A suggested Dahua back end falls back when RPC2 is missing or its login is malformed; a chosen
// one falls back only on a malformed login. A wrong password never falls back, and every row ends
// with the ONVIF back end.
TEST_P(DahuaFallback, UnusableDahuaLoginFallsBackToOnvifPtz) {
    const FallbackRow row = GetParam();
    bridge().reset();
    SimCamera onvif;
    DahuaSim dahua;
    ASSERT_TRUE(onvif.ready());
    TestCamera cam;
    cam.addProfile("Profile_1", "VideoSource_1", true);
    {
        MutexLock guard(cam.object().lock);
        cam.object().record_copy.ptz_protocol = row.configured;
        cam.object().record_copy_valid = true;
    }
    std::string device = row.device;
    // For onvif_only the web port points at the ONVIF simulator, which has no RPC2 endpoint;
    // otherwise it points at the Dahua simulator.
    uint16_t web_port = static_cast<uint16_t>(device == "onvif_only" ? onvif.port() : dahua.port());
    if (device == "malformed") {
        ASSERT_TRUE(dahua.control({{"malformed_login", true}}));
    }
    std::string password = device == "wrong_password" ? "wrong" : "secret";
    // The ONVIF simulator takes whatever password the probe uses, so in the wrong_password row
    // only the Dahua login is refused.
    ASSERT_TRUE(onvif.setState({{"password", password}}));
    probePtz(&cam.object(), 0, "127.0.0.1", static_cast<uint16_t>(onvif.port()), web_port, "admin", password, 0, 0,
             false, false, 2);
    EXPECT_EQ(bridge().hasLog("falling back to the ONVIF PTZ probe"), row.falls_back);
    BridgePtz ptz = bridge().ptz(0);
    EXPECT_EQ(ptz.has && ptz.caps.flags == 0xFFu, row.falls_back);
    MutexLock guard(cam.control().lock);
    EXPECT_EQ(cam.control().backend, PTZ_PROTOCOL_ONVIF);
}

// Each case's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Login, DahuaFallback,
    ::testing::Values(FallbackRow{"suggested_rpc2_missing", 0, "onvif_only", true},
                      FallbackRow{"suggested_malformed", 0, "malformed", true},
                      FallbackRow{"suggested_wrong_password", 0, "wrong_password", false},
                      FallbackRow{"chosen_rpc2_missing", 2, "onvif_only", false},
                      FallbackRow{"chosen_malformed", 2, "malformed", true}),
    [](const ::testing::TestParamInfo<FallbackRow>& info) { return std::string(info.param.name); });
