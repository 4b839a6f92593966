// "Move, then X, then stop": whatever happens between the user's move and the
// stop, the simulated camera's own motion state must be still within a second
// of the stop. X is a pause, a disconnect, a reconnect, a quit (idle or busy
// worker), a Stop the camera refuses once or always, or a zero-velocity move.
#include <gtest/gtest.h>

#include <thread>

#include "core/camera_manager.h"
#include "core/connection/onvif_connect.h"
#include "core/control/command_worker.h"
#include "foundation/monotonic_clock.h"
#include "core/entry_points.h"
#include "tests/connection/connect_fixture.h"
#include "tests/control/control_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
enum class Between { pause, disconnect, reconnect, quit_idle, quit_busy, stop_faults_once, stop_always_faults,
                     zero_velocity };

struct Row {
    const char* name;
    Between between;
    bool dahua;
};

const Row kRows[] = {
    {"onvif_pause", Between::pause, false},
    {"onvif_disconnect", Between::disconnect, false},
    {"onvif_reconnect", Between::reconnect, false},
    {"onvif_quit_idle", Between::quit_idle, false},
    {"onvif_quit_busy", Between::quit_busy, false},
    {"onvif_stop_faults_once", Between::stop_faults_once, false},
    {"onvif_stop_always_faults", Between::stop_always_faults, false},
    {"onvif_zero_velocity", Between::zero_velocity, false},
    {"dahua_pause", Between::pause, true},
    {"dahua_disconnect", Between::disconnect, true},
    {"dahua_reconnect", Between::reconnect, true},
    {"dahua_quit_idle", Between::quit_idle, true},
    {"dahua_quit_busy", Between::quit_busy, true},
    {"dahua_zero_velocity", Between::zero_velocity, true},
};

class StopTable : public ConnectTest, public ::testing::WithParamInterface<Row> {
protected:
    bool onvifStill() {
        json s = simControl(sim.port(), "/_state");
        return s.is_object() && s.value("ptz_moving", true) == false;
    }
    bool still() { return GetParam().dahua ? dahua.still() : onvifStill(); }
    bool accepting() {
        MutexLock guard(object_->control.lock);
        return object_->control.accepting;
    }

    void connect() {
        CameraRecord r = simRecord(sim.port());
        if (GetParam().dahua) {
            r.ptz_protocol = 2;
            r.web_port = dahua.port();
        } else {
            r.ptz_protocol = 1;
        }
        addCameraWith(r);
        Status s = connectCamera(object_, camera_);
        ASSERT_TRUE(s.ok()) << coreErrorName(s.error());
        ASSERT_TRUE(RecordingBridge::instance().ptz(camera_).has);
    }

    SimCamera sim{{"--stream-uri", "rtsp://127.0.0.1:" + std::to_string(closedLocalPort()) + "/stream/{token}"}};
    DahuaSim dahua;
    CoreCallbacks cb = makeCoreCallbacks();
};

// Runs the quit sequence of the core (every worker told to exit, bounded wait)
// and checks that it kept within its budget.
void quitCore() {
    auto start = std::chrono::steady_clock::now();
    stopAllMovesBeforeExit(monotonicMs() + QUIT_STOP_BUDGET_MS);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
}
}  // namespace

TEST_P(StopTable, CameraIsStillWithinASecondOfTheStop) {
    const Row row = GetParam();
    ASSERT_TRUE(sim.ready());
    ASSERT_GT(dahua.port(), 0);
    connect();
    if (HasFatalFailure()) return;

    cb.on_ptz_move(nullptr, camera_, 0.5f, 0, 0, 10);
    ASSERT_TRUE(eventually([&] { return !still(); }, 3s)) << "the move never started";

    std::thread reconnect;
    switch (row.between) {
        case Between::pause: clearCameraUi(object_, camera_); break;  // what the view's loss does to control
        case Between::disconnect: cb.on_disconnect(nullptr, camera_); break;
        case Between::reconnect:
            // A slow reconnect: the stop arrives while the camera takes no commands.
            ASSERT_TRUE(sim.addRule({{"op", "GetProfiles"}, {"mode", "delay"}, {"seconds", 1.5}, {"count", 1}}));
            reconnect = std::thread([this] { (void)connectCamera(object_, camera_); });
            ASSERT_TRUE(eventually([&] { return !accepting(); }, 3s));
            break;
        case Between::quit_busy:
            ASSERT_TRUE(sim.addRule({{"op", "SetImagingSettings"}, {"mode", "delay"}, {"seconds", 0.1}}));
            for (int i = 0; i < 30; ++i) cb.on_iris_step(nullptr, camera_, 0.01f);
            std::this_thread::sleep_for(150ms);  // the worker is inside the first step
            break;
        case Between::stop_faults_once:
            ASSERT_TRUE(sim.addRule({{"op", "Stop"}, {"mode", "fault500"}, {"count", 1}}));
            break;
        case Between::stop_always_faults:
            ASSERT_TRUE(sim.addRule({{"op", "Stop"}, {"mode", "fault500"}, {"count", -1}}));
            break;
        default: break;
    }

    auto stopped = std::chrono::steady_clock::now();
    switch (row.between) {
        case Between::quit_idle: quitCore(); break;
        case Between::quit_busy:
            cb.on_ptz_stop(nullptr, camera_);
            quitCore();
            break;
        case Between::zero_velocity: cb.on_ptz_move(nullptr, camera_, 0, 0, 0, 10); break;
        default: cb.on_ptz_stop(nullptr, camera_); break;
    }
    // The ONVIF camera reports its state every 250 ms.
    EXPECT_TRUE(eventually([&] { return still(); }, 1250ms))
        << "still moving "
        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped).count()
        << " ms after the stop";
    if (reconnect.joinable()) reconnect.join();
    EXPECT_TRUE(eventually([&] { return still(); }, 3s));

    if (row.between == Between::stop_always_faults) {
        EXPECT_TRUE(
            RecordingBridge::instance().waitForLog("stop refused; a zero-velocity move stopped the camera", 2s));
    }
    if (row.between == Between::stop_faults_once) {
        EXPECT_TRUE(RecordingBridge::instance().waitForLog("; accepted with token", 2s));
    }
    if (row.dahua && (row.between == Between::quit_idle || row.between == Between::quit_busy)) {
        EXPECT_EQ(dahua.state()["sessions"], 0) << "no logout at quit";
    }
}

INSTANTIATE_TEST_SUITE_P(MoveThenStop, StopTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
