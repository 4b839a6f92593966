// The connect worker as the camera manager starts it: failure texts, restarts
// for changed settings, stops in the middle of a request.
#include <gtest/gtest.h>

#include "boundary/bridge.h"
#include "core/camera_lifecycle.h"
#include "core/entry_points.h"
#include "core/connection/connect_worker.h"
#include "core/connection/stream_engine.h"
#include "tests/connection/connect_fixture.h"
#include "tests/stream/stream_fixture.h"

using namespace std::chrono_literals;

namespace {

std::vector<std::string> simOptions() {
    return {"--stream-uri", "rtsp://192.168.1.10:" + std::to_string(closedLocalPort()) + "/stream/{token}"};
}

// Waits until the simulated camera has been sent the operation.
bool waitForOperation(SimCamera& cam, const std::string& operation, std::chrono::milliseconds timeout) {
    return RecordingBridge::instance().waitFor(
        [&] {
            for (const auto& op : cam.operations())
                if (op == operation) return true;
            return false;
        },
        timeout);
}

// What the settings apply does for a camera that is connecting.
void settingsChangedWhileConnecting(CameraObject* object, int32_t camera) {
    object->stop_requested = true;
    object->config_changed = true;
    gui_set_status(camera, "Settings changed - reconnecting");
}

}  // namespace

TEST_F(ConnectTest, FailureStatusTable) {
    SimCamera cam(simOptions());
    ASSERT_TRUE(cam.ready());
    const int refused = closedLocalPort();
    struct Case {
        std::string name;
        std::function<void(CameraRecord&)> edit;
        nlohmann::json rule;  // null: none
        std::vector<std::string> statuses;
    } cases[] = {
        {"no host", [](CameraRecord& r) { r.host[0] = 0; }, nullptr,
         {"No host configured", "Connection failed: NoHost"}},
        {"no password", [](CameraRecord& r) { r.password[0] = 0; }, nullptr,
         {"No password configured", "Connection failed: NoPassword"}},
        {"wrong password", [](CameraRecord& r) { std::snprintf(r.password, sizeof r.password, "nope"); }, nullptr,
         {"ONVIF: querying profiles...", "Connection failed: NotAuthorized"}},
        {"refused", [&](CameraRecord& r) { r.onvif_port = static_cast<uint16_t>(refused); }, nullptr,
         {"ONVIF: querying profiles...", "Connection failed: ConnectFailed"}},
        {"profiles 500", [](CameraRecord&) {}, {{"op", "GetProfiles"}, {"mode", "http500"}, {"count", 1}},
         {"ONVIF: querying profiles...", "Connection failed: UnexpectedHttpStatus"}},
        {"no profiles", [](CameraRecord&) {}, nullptr,
         {"ONVIF: querying profiles...", "Connection failed: NoProfiles"}},
        {"stream uri fault", [](CameraRecord&) {}, {{"op", "GetStreamUri"}, {"mode", "fault500"}, {"count", 1}},
         {"ONVIF: querying profiles...", "ONVIF: resolving stream URI...", "Connection failed: SoapFault"}},
    };
    for (const Case& c : cases) {
        RecordingBridge::instance().reset();
        ASSERT_TRUE(cam.setState({{"profiles", c.name == "no profiles" ? nlohmann::json::array()
                                                                        : nlohmann::json::array({{{"token", "P1"},
                                                                                                  {"name", "Main"}}})}}));
        if (!c.rule.is_null()) {
            ASSERT_TRUE(cam.addRule(c.rule));
        }
        CameraRecord r = simRecord(cam.port());
        c.edit(r);
        addCameraWith(r);
        reconnectCamera(camera_, false);
        ASSERT_TRUE(RecordingBridge::instance().waitFor(
            [&] { return RecordingBridge::instance().connectFailedCount(camera_) > 0; }, 10s))
            << c.name;
        ASSERT_TRUE(waitIdle()) << c.name;
        EXPECT_EQ(statuses(), c.statuses) << c.name;
        EXPECT_EQ(RecordingBridge::instance().connectFailedCount(camera_), 1) << c.name;
    }
}

TEST_F(ConnectTest, SettingsChangeMidConnectBeginsAgainWithTheNewPassword) {
    SimCamera cam(simOptions());
    ASSERT_TRUE(cam.ready());
    ASSERT_TRUE(cam.addRule({{"op", "GetSystemDateAndTime"}, {"mode", "stall"}, {"seconds", 20}, {"count", 1}}));
    addCameraWith(simRecord(cam.port(), "admin", "old-password"));
    reconnectCamera(camera_, false);
    ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return !cam.log().empty(); }, 10s));

    editRecord([](CameraRecord& r) { std::snprintf(r.password, sizeof r.password, "secret"); });
    const auto t0 = std::chrono::steady_clock::now();
    settingsChangedWhileConnecting(object_, camera_);

    ASSERT_TRUE(RecordingBridge::instance().waitForLog("engine started", 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);  // the stalled request was cut short
    ASSERT_TRUE(waitIdle());
    const std::string tag = "[core] camera " + std::to_string(camera_) + ": ";
    EXPECT_TRUE(anyLogContains(tag + "settings changed mid-connect; reconnecting"));
    EXPECT_EQ(RecordingBridge::instance().connectFailedCount(camera_), 0);
    for (const auto& st : statuses()) EXPECT_EQ(st.rfind("Connection failed", 0), std::string::npos) << st;
    std::vector<std::string> st = statuses();
    ASSERT_GE(st.size(), 2u);
    EXPECT_EQ(st[0], "ONVIF: querying profiles...");
    EXPECT_EQ(st[1], "Settings changed - reconnecting");
    for (const auto& e : cam.log()) {
        if (e["signed"] == true && e["auth"] != "unknown operation") {
            EXPECT_EQ(e["auth"], "ok") << e;
        }
    }
    EXPECT_FALSE(anyLogContains("old-password"));
}

TEST_F(ConnectTest, StopDuringAStalledRequestEndsQuietly) {
    SimCamera cam(simOptions());
    ASSERT_TRUE(cam.ready());
    ASSERT_TRUE(cam.addRule({{"op", "GetProfiles"}, {"mode", "stall"}, {"seconds", 30}}));
    addCameraWith(simRecord(cam.port()));
    reconnectCamera(camera_, false);
    ASSERT_TRUE(waitForOperation(cam, "GetProfiles", 10s));
    // What a disconnect does.
    const auto t0 = std::chrono::steady_clock::now();
    object_->wanted = false;
    object_->stop_requested = true;
    ASSERT_TRUE(waitIdle(5s));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2500ms);
    EXPECT_EQ(RecordingBridge::instance().connectFailedCount(camera_), 0);
    for (const auto& st : statuses()) EXPECT_EQ(st.rfind("Connection failed", 0), std::string::npos) << st;
}

TEST_F(ConnectTest, FailureOfAnUnwantedCameraIsNotReported) {
    SimCamera cam(simOptions());
    ASSERT_TRUE(cam.ready());
    ASSERT_TRUE(cam.addRule({{"op", "GetProfiles"}, {"mode", "delay"}, {"seconds", 1}, {"count", 1}}));
    ASSERT_TRUE(cam.addRule({{"op", "GetStreamUri"}, {"mode", "http500"}, {"count", 1}}));
    addCameraWith(simRecord(cam.port()));
    reconnectCamera(camera_, false);
    ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return !cam.log().empty(); }, 10s));
    object_->wanted = false;  // no stop request: the attempt runs on and fails
    ASSERT_TRUE(RecordingBridge::instance().waitForLog("unexpected HTTP status 500", 10s));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(RecordingBridge::instance().connectFailedCount(camera_), 0);
    for (const auto& st : statuses()) EXPECT_EQ(st.rfind("Connection failed", 0), std::string::npos) << st;
}

TEST_F(ConnectTest, CameraBackInViewAfterAStoppedAttemptConnectsAgain) {
    SimCamera cam(simOptions());
    ASSERT_TRUE(cam.ready());
    ASSERT_TRUE(cam.addRule({{"op", "GetProfiles"}, {"mode", "stall"}, {"seconds", 30}, {"count", 1}}));
    addCameraWith(simRecord(cam.port()));
    reconnectCamera(camera_, false);
    ASSERT_TRUE(waitForOperation(cam, "GetProfiles", 10s));
    // Paused, then back in view while the first attempt is still being stopped.
    object_->in_view = false;
    object_->stop_requested = true;
    object_->in_view = true;
    ASSERT_TRUE(RecordingBridge::instance().waitForLog("engine started", 10s));
    EXPECT_EQ(RecordingBridge::instance().connectFailedCount(camera_), 0);
}

TEST_F(ConnectTest, SettingsChangeOutOfViewIsConsumedWithoutANewAttempt) {
    SimCamera cam(simOptions());
    ASSERT_TRUE(cam.ready());
    ASSERT_TRUE(cam.addRule({{"op", "GetProfiles"}, {"mode", "stall"}, {"seconds", 30}, {"count", 1}}));
    addCameraWith(simRecord(cam.port()));
    reconnectCamera(camera_, false);
    ASSERT_TRUE(waitForOperation(cam, "GetProfiles", 10s));
    object_->in_view = false;
    settingsChangedWhileConnecting(object_, camera_);
    ASSERT_TRUE(waitIdle(5s));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(object_->config_changed.load());
    EXPECT_FALSE(object_->connecting.load());
    int clock_requests = 0;
    for (const auto& op : cam.operations()) clock_requests += op == "GetSystemDateAndTime";
    EXPECT_EQ(clock_requests, 1);
    EXPECT_FALSE(anyLogContains("settings changed mid-connect"));
}

TEST_F(ConnectTest, FailureWhileQuittingIsSilent) {
    CameraRecord r = simRecord(closedLocalPort());
    r.host[0] = 0;
    addCameraWith(r);
    coreState().quitting = true;
    object_->connecting = true;
    connectWorkerMain(camera_);  // on this thread, as the spawned worker would run it
    coreState().quitting = false;
    EXPECT_FALSE(object_->connecting.load());
    EXPECT_EQ(statuses(), std::vector<std::string>{"No host configured"});
    EXPECT_EQ(RecordingBridge::instance().connectFailedCount(camera_), 0);
}

namespace {

CameraLife lifeOf(CameraObject* object) {
    MutexLock guard(object->life_lock);
    return object->life;
}

uint64_t chosenProfile(CameraObject* object) {
    MutexLock guard(object->lock);
    return object->chosen_profile;
}

int operationCount(SimCamera& cam, const std::string& operation) {
    int n = 0;
    for (const auto& op : cam.operations()) n += op == operation;
    return n;
}

}  // namespace

// A camera that streams with its PTZ and imaging controls published: its grid
// profile (Profile_2) plays from the RTSP test server, whose other profiles'
// streams are not served (so a switch to them fails).
class StreamingCameraTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        installReleaseCallbacks();
        ASSERT_TRUE(rtsp_.start({"/Profile_2=red_320x240.h264"}));
    }
    std::vector<std::string> streamingOptions() const {
        return {"--stream-uri", "rtsp://192.168.1.10:" + std::to_string(rtsp_.port()) + "/{token}"};
    }
    // Returns once the stream plays and its status has settled on "Streaming".
    void connectStreaming(SimCamera& cam) {
        addCameraWith(simRecord(cam.port()));
        reconnectCamera(camera_, false);
        ASSERT_TRUE(RecordingBridge::instance().waitFor(
            [&] { return RecordingBridge::instance().imaging(camera_).has; }, 20s));
        ASSERT_TRUE(waitIdle());
        ASSERT_TRUE(RecordingBridge::instance().waitFor(
            [&] {
                return RecordingBridge::instance().framesPosted(camera_) > 0 &&
                       RecordingBridge::instance().lastStatus(camera_) == decodeStatus(object_->current.load());
            },
            20s))
            << RecordingBridge::instance().lastStatus(camera_);
        ASSERT_TRUE(isStreaming(object_->current.load()));
        ASSERT_TRUE(RecordingBridge::instance().ptz(camera_).has);
        ASSERT_EQ(lifeOf(object_), CameraLife::streaming);
    }
    CoreCallbacks cb = makeCoreCallbacks();
    RtspTestServer rtsp_;
};

TEST_F(StreamingCameraTest, FailedQuietReconnectKeepsStreamStatusAndControls) {
    struct Case {
        std::string name;
        std::function<void()> call;
    } cases[] = {
        {"refresh", [this] { cb.on_refresh(nullptr, camera_, 0); }},
        {"focus view", [this] { cb.on_focus_view(nullptr, camera_, 1); }},
        {"stream override", [this] { cb.on_stream_override(nullptr, camera_, 2); }},
    };
    SimCamera cam(streamingOptions());
    ASSERT_TRUE(cam.ready());
    for (const Case& c : cases) {
        RecordingBridge::instance().reset();
        connectStreaming(cam);
        const std::string status = RecordingBridge::instance().lastStatus(camera_);
        const uint64_t chosen = chosenProfile(object_);
        const int profiles_asked = operationCount(cam, "GetProfiles");
        ASSERT_TRUE(cam.addRule({{"op", "GetProfiles"}, {"mode", "fault500"}, {"count", 1}}));
        c.call();
        ASSERT_TRUE(RecordingBridge::instance().waitForLog("reconnect failed (SoapFault); keeping the current stream",
                                                           15s))
            << c.name;
        ASSERT_TRUE(waitIdle()) << c.name;
        EXPECT_EQ(RecordingBridge::instance().lastStatus(camera_), status) << c.name;
        EXPECT_EQ(RecordingBridge::instance().connectFailedCount(camera_), 0) << c.name;
        EXPECT_TRUE(isStreaming(object_->current.load())) << c.name;
        EXPECT_TRUE(RecordingBridge::instance().ptz(camera_).has) << c.name;
        EXPECT_TRUE(RecordingBridge::instance().imaging(camera_).has) << c.name;
        EXPECT_EQ(chosenProfile(object_), chosen) << c.name;
        EXPECT_EQ(lifeOf(object_), CameraLife::streaming) << c.name;
        // The next refresh begins a new attempt, which succeeds.
        cb.on_refresh(nullptr, camera_, 0);
        ASSERT_TRUE(RecordingBridge::instance().waitFor(
            [&] { return operationCount(cam, "GetProfiles") == profiles_asked + 2; }, 15s))
            << c.name;
        ASSERT_TRUE(waitIdle()) << c.name;
        EXPECT_EQ(RecordingBridge::instance().connectFailedCount(camera_), 0) << c.name;
        EXPECT_TRUE(isStreaming(object_->current.load())) << c.name;
        EXPECT_TRUE(RecordingBridge::instance().ptz(camera_).has) << c.name;
        cb.on_focus_view(nullptr, camera_, 0);
        cb.on_stream_override(nullptr, camera_, -1);
        cb.on_disconnect(nullptr, camera_);
    }
}

TEST_F(StreamingCameraTest, FailedSeamlessSwitchRestoresTheProfileThatStillPlays) {
    SimCamera cam(streamingOptions());
    ASSERT_TRUE(cam.ready());
    connectStreaming(cam);
    const uint64_t grid = chosenProfile(object_);
    // Focus view asks for the main profile; its stream is not served, so the switch fails.
    cb.on_focus_view(nullptr, camera_, 1);
    // The status comes once the failed stream gave the choice back.
    ASSERT_TRUE(RecordingBridge::instance().waitForStatus(camera_, "Stream switch failed; keeping current stream", 20s));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(chosenProfile(object_), grid);
    EXPECT_TRUE(isStreaming(object_->current.load()));
    // The next focus view tries the switch again instead of thinking it done.
    cb.on_focus_view(nullptr, camera_, 1);
    ASSERT_TRUE(RecordingBridge::instance().waitFor(
        [&] {
            int n = 0;
            for (const auto& line : RecordingBridge::instance().logLines())
                n += line.find("seamless switch failed") != std::string::npos;
            return n >= 2;
        },
        20s));
    EXPECT_FALSE(anyLogContains("already streaming; nothing to switch"));
}

TEST_F(StreamingCameraTest, RefreshOfAnUnwantedCameraDoesNothing) {
    SimCamera cam(streamingOptions());
    ASSERT_TRUE(cam.ready());
    struct Case {
        std::string name;
        std::function<void()> stop;
    } cases[] = {
        {"disconnected", [this] { cb.on_disconnect(nullptr, camera_); }},
        {"deleted", [this] { stopCamera(object_, camera_, StopReason::deleted); }},
    };
    for (const Case& c : cases) {
        connectStreaming(cam);
        c.stop();
        cb.on_refresh(nullptr, camera_, 0);
        EXPECT_FALSE(object_->connecting.load()) << c.name;
        EXPECT_TRUE(object_->stop_requested.load()) << c.name;
        ASSERT_TRUE(waitForTeardowns(20s));
        EXPECT_FALSE(isStreaming(object_->current.load())) << c.name;
    }
}

// A stop that comes while the worker begins again for changed settings is
// never undone by that new beginning.
TEST_F(ConnectTest, StopDuringTheRestartForChangedSettingsHolds) {
    SimCamera cam(simOptions());
    ASSERT_TRUE(cam.ready());
    CoreCallbacks cb = makeCoreCallbacks();
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(cam.addRule({{"op", "GetSystemDateAndTime"}, {"mode", "stall"}, {"seconds", 20}, {"count", 1}}));
        addCameraWith(simRecord(cam.port()));
        const int clock_asked = operationCount(cam, "GetSystemDateAndTime");
        reconnectCamera(camera_, false);
        ASSERT_TRUE(RecordingBridge::instance().waitFor(
            [&] { return operationCount(cam, "GetSystemDateAndTime") > clock_asked; }, 10s));
        settingsChangedWhileConnecting(object_, camera_);
        if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(20 * round));
        cb.on_disconnect(nullptr, camera_);
        ASSERT_TRUE(waitIdle(20s)) << round;
        ASSERT_TRUE(waitForTeardowns(20s));
        EXPECT_FALSE(object_->wanted.load()) << round;
        EXPECT_TRUE(object_->stop_requested.load()) << round;
        EXPECT_FALSE(isStreaming(object_->current.load())) << round;
        EXPECT_EQ(lifeOf(object_), CameraLife::idle) << round;
        EXPECT_FALSE(RecordingBridge::instance().ptz(camera_).has) << round;
    }
}
