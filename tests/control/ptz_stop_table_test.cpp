// "Move, then X, then stop": whatever happens between the user's move and the
// stop, the simulated camera's own motion state must be still within a second
// of the stop. X is a pause, a disconnect, a reconnect, a quit (idle or busy
// worker), a Stop the camera refuses once or always, or a zero-velocity move.
// The Dahua camera answers ONVIF on the same port, as real ones do; a
// ptz.stop it refuses must still end with the camera still: through its ONVIF
// Stop (also when its ONVIF preset list fails), else a zero-velocity ONVIF
// move, at once or at quit; when every way is refused, at the next retry.
#include <gtest/gtest.h>

#include <thread>

#include "core/camera_manager.h"
#include "core/connection/onvif_connect.h"
#include "core/control/command_worker.h"
#include "core/control/dahua_dispatch.h"
#include "foundation/monotonic_clock.h"
#include "core/entry_points.h"
#include "tests/connection/connect_fixture.h"
#include "tests/control/control_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
enum class Between { pause, disconnect, reconnect, quit_idle, quit_busy, stop_faults_once, stop_always_faults,
                     zero_velocity, dahua_stop_refused, dahua_stop_refused_once, dahua_both_refuse,
                     dahua_both_refuse_then_quit };

struct Row {
    const char* name;
    Between between;
    bool dahua;
    bool presets_fail = false;  // the Dahua camera's ONVIF preset list fails
    bool onvif_refuses = false;  // and its ONVIF side refuses Stop and ContinuousMove
    // How long after the stop the camera must be still: a second, or a second
    // after the next retry of a stop that failed.
    std::chrono::milliseconds settle = 1250ms;
};

constexpr auto kAfterRetry = 1250ms + std::chrono::milliseconds(MOVE_WATCHDOG_MS);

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
    {"dahua_stop_refused", Between::dahua_stop_refused, true},
    {"dahua_stop_refused_preset_list_fails", Between::dahua_stop_refused, true, true},
    {"dahua_stop_refused_once_onvif_refuses", Between::dahua_stop_refused_once, true, false, true, kAfterRetry},
    {"dahua_stop_refused_onvif_stop_refused", Between::dahua_both_refuse, true},
    {"dahua_stop_refused_onvif_stop_refused_quit", Between::dahua_both_refuse_then_quit, true},
};

class StopTable : public ConnectTest, public ::testing::WithParamInterface<Row> {
protected:
    bool onvifStill() {
        json s = simControl(sim.port(), "/_state");
        return s.is_object() && s.value("ptz_moving", true) == false;
    }
    bool still() { return GetParam().dahua ? dahua.still() : onvifStill(); }
    // A misbehaviour rule for the camera's ONVIF side (the Dahua camera's own).
    bool addOnvifRule(const json& rule) {
        if (!GetParam().dahua) return sim.addRule(rule);
        return simControl(dahua.port(), "/_onvif/_control", {{"rules", json::array({rule})}}).value("ok", false);
    }
    int dahuaStopsRefused() {
        int n = 0;
        for (auto& call : dahua.calls("ptz.stop")) n += call.value("result", true) ? 0 : 1;
        return n;
    }
    bool accepting() {
        MutexLock guard(object_->control.lock);
        return object_->control.accepting;
    }

    void connect() {
        CameraRecord r = simRecord(GetParam().dahua ? dahua.port() : sim.port());
        if (GetParam().dahua) {
            r.ptz_protocol = 2;
            r.web_port = dahua.port();
            if (GetParam().presets_fail) {
                ASSERT_TRUE(addOnvifRule({{"op", "GetPresets"}, {"mode", "fault500"}}));
            }
            if (GetParam().onvif_refuses) {
                for (const char* op : {"Stop", "ContinuousMove"})
                    ASSERT_TRUE(addOnvifRule({{"op", op}, {"mode", "fault500"}, {"count", -1}}));
            }
        } else {
            r.ptz_protocol = 1;
        }
        addCameraWith(r);
        Status s = connectCamera(object_, camera_);
        ASSERT_TRUE(s.ok()) << coreErrorName(s.error());
        ASSERT_TRUE(RecordingBridge::instance().ptz(camera_).has);
    }

    const std::string stream_uri = "rtsp://127.0.0.1:" + std::to_string(closedLocalPort()) + "/stream/{token}";
    SimCamera sim{{"--stream-uri", stream_uri}};
    DahuaSim dahua{{"--onvif", "--stream-uri", stream_uri}};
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
            ASSERT_TRUE(addOnvifRule({{"op", "GetProfiles"}, {"mode", "delay"}, {"seconds", 1.5}, {"count", 1}}));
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
        case Between::dahua_stop_refused:
        case Between::dahua_stop_refused_once: ASSERT_TRUE(dahua.control({{"reject_stop", true}})); break;
        case Between::dahua_both_refuse:
        case Between::dahua_both_refuse_then_quit:
            ASSERT_TRUE(dahua.control({{"reject_stop", true}}));
            ASSERT_TRUE(addOnvifRule({{"op", "Stop"}, {"mode", "fault500"}, {"count", -1}}));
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
        case Between::dahua_stop_refused_once:
            cb.on_ptz_stop(nullptr, camera_);
            ASSERT_TRUE(eventually([&] { return dahuaStopsRefused() > 0; }, 3s));
            ASSERT_TRUE(dahua.control({{"reject_stop", false}}));
            break;
        case Between::dahua_both_refuse_then_quit:
            cb.on_ptz_stop(nullptr, camera_);
            quitCore();
            break;
        default: cb.on_ptz_stop(nullptr, camera_); break;
    }
    // The ONVIF camera reports its state every 250 ms.
    EXPECT_TRUE(eventually([&] { return still(); }, row.settle))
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
    // Which way stopped the camera, from the program's own log.
    if (row.between == Between::dahua_stop_refused) {
        EXPECT_TRUE(RecordingBridge::instance().waitForLog("refused; the ONVIF Stop stopped the camera", 2s));
        EXPECT_GT(dahuaStopsRefused(), 0);
    }
    if (row.between == Between::dahua_both_refuse || row.between == Between::dahua_both_refuse_then_quit) {
        EXPECT_TRUE(RecordingBridge::instance().waitForLog(
            "refused; the ONVIF Stop failed (SoapFault); a zero-velocity ONVIF move stopped the camera", 2s));
        EXPECT_GT(dahuaStopsRefused(), 0);
    }
    if (row.between == Between::dahua_stop_refused_once) {
        EXPECT_TRUE(RecordingBridge::instance().waitForLog("refused; the ONVIF Stop failed too", 2s));
    }
    if (row.dahua && (row.between == Between::quit_idle || row.between == Between::quit_busy ||
                      row.between == Between::dahua_both_refuse_then_quit)) {
        EXPECT_EQ(dahua.state()["sessions"], 0) << "no logout at quit";
    }
}

INSTANTIATE_TEST_SUITE_P(MoveThenStop, StopTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
