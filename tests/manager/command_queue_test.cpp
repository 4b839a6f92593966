// The control entry points and the command queue between them and the command
// worker (no worker runs here, so the queue can be read as it stands).
#include <cmath>
#include <chrono>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/core_state.h"
#include "tests/manager/manager_fixture.h"

namespace {

// Fixture helpers open a camera's queue, copy the queue and join its kind names. Each reads or
// writes control fields under control.lock, so assertions work on a consistent copy without
// holding the lock.
class CommandQueueTest : public ManagerTest {
protected:
    int32_t addAcceptingCamera() {
        const int32_t cam = addCameras(1);
        setAccepting(cam, true);
        return cam;
    }
    // accepting gates whether ordinary commands are queued; stops are still kept while it is
    // false.
    void setAccepting(int32_t cam, bool on) {
        MutexLock guard(object(cam)->control.lock);
        object(cam)->control.accepting = on;
    }
    std::vector<PtzCommand> queue(int32_t cam) {
        MutexLock guard(object(cam)->control.lock);
        return {object(cam)->control.queue.begin(), object(cam)->control.queue.end()};
    }
    std::string kinds(int32_t cam) {
        std::string out;
        // Kind names joined by commas: a stop then a home gives "stop,home", and an empty queue
        // gives "".
        for (const PtzCommand& c : queue(cam)) out += std::string(out.empty() ? "" : ",") + ptzCommandKindName(c.kind);
        return out;
    }
};

// One move input and the command it must queue. Velocities clamp to [-1, 1] with NaN as 0;
// timeouts 1..10 pass through. For example, timeout 0 gives duration 1, while 11 or -1 gives 10.
struct MoveCase {
    float pan, tilt, zoom;
    int32_t timeout;
    float want_pan, want_tilt, want_zoom;
    int want_duration;
};

TEST_F(CommandQueueTest, MoveValuesAreClampedAndTheTimeoutBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const MoveCase cases[] = {
        {nan, 5, -3, 0, 0, 1, -1, 1},  // a NaN velocity is no motion
        {0.5f, -0.25f, 0, 1, 0.5f, -0.25f, 0, 1},
        {inf, -inf, nan, 10, 1, -1, 0, 10},
        {0, 0, 1, 11, 0, 0, 1, 10},
        {0, 0, 1, -1, 0, 0, 1, 10},
        {0, 0, 1, 7, 0, 0, 1, 7},
    };
    const int32_t cam = addAcceptingCamera();
    for (const MoveCase& c : cases) {
        cb.on_ptz_move(nullptr, cam, c.pan, c.tilt, c.zoom, c.timeout);
        auto q = queue(cam);
        // One camera serves every case because each move replaces the queued move, leaving only
        // the latest case.
        ASSERT_EQ(q.size(), 1u);  // each move replaces the one before
        EXPECT_EQ(q[0].kind, PtzCommandKind::move);
        EXPECT_FLOAT_EQ(q[0].pan, c.want_pan) << c.timeout;
        EXPECT_FLOAT_EQ(q[0].tilt, c.want_tilt) << c.timeout;
        EXPECT_FLOAT_EQ(q[0].zoom, c.want_zoom) << c.timeout;
        EXPECT_EQ(q[0].duration, c.want_duration) << c.timeout;
    }
    // A nudge clamps the same way (NaN pan to 0, tilt 2 to 1) and is queued with duration 2.
    cb.on_ptz_nudge(nullptr, cam, nan, 2, -0.5f);
    auto q = queue(cam);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].kind, PtzCommandKind::nudge);
    EXPECT_FLOAT_EQ(q[0].pan, 0);
    EXPECT_FLOAT_EQ(q[0].tilt, 1);
    EXPECT_FLOAT_EQ(q[0].zoom, -0.5f);
    EXPECT_EQ(q[0].duration, 2);
}

TEST_F(CommandQueueTest, MovesCollapseAndAStopOvertakesThem) {
    const int32_t cam = addAcceptingCamera();
    // Three moves collapse into one, then the stop overtakes and removes it, leaving only the
    // stop.
    for (int i = 0; i < 3; ++i) cb.on_ptz_move(nullptr, cam, 0.1f * static_cast<float>(i + 1), 0, 0, 1);
    cb.on_ptz_stop(nullptr, cam);
    EXPECT_EQ(kinds(cam), "stop");

    cb.on_ptz_home(nullptr, cam);
    cb.on_ptz_move(nullptr, cam, 1, 0, 0, 1);
    cb.on_preset_goto(nullptr, cam, "7");
    cb.on_ptz_nudge(nullptr, cam, 0, 1, 0);
    EXPECT_EQ(kinds(cam), "stop,home,goto_preset,nudge");
    // This stop replaces the pending nudge but keeps home and the goto ahead of it.
    cb.on_ptz_stop(nullptr, cam);
    EXPECT_EQ(kinds(cam), "stop,home,goto_preset,stop");  // a queued stop is never removed
    cb.on_ptz_move(nullptr, cam, 0, 0, 1, 2);
    EXPECT_EQ(kinds(cam), "stop,home,goto_preset,stop,move");
    EXPECT_EQ(queue(cam).back().duration, 2);
}

TEST_F(CommandQueueTest, FocusMovesCollapseAndFocusStopOvertakesThem) {
    const int32_t cam = addAcceptingCamera();
    cb.on_focus_move(nullptr, cam, 0.3f);
    // The second focus move replaces the first behind the iris step and carries the newer speed
    // -0.7.
    cb.on_iris_step(nullptr, cam, -0.1f);
    cb.on_focus_move(nullptr, cam, -0.7f);
    EXPECT_EQ(kinds(cam), "iris_step,focus_move");
    EXPECT_FLOAT_EQ(queue(cam)[1].focus_speed, -0.7f);
    EXPECT_FLOAT_EQ(queue(cam)[0].iris_step, -0.1f);
    cb.on_ptz_move(nullptr, cam, 1, 0, 0, 1);  // a PTZ move leaves focus moves alone
    // focus_stop removes the pending focus move but leaves the PTZ move, giving
    // "iris_step,move,focus_stop".
    cb.on_focus_stop(nullptr, cam);
    EXPECT_EQ(kinds(cam), "iris_step,move,focus_stop");
    // With 5 passed, the queued command has on true and duration 2.
    cb.on_focus_auto(nullptr, cam, 5);
    auto q = queue(cam);
    EXPECT_EQ(q.back().kind, PtzCommandKind::focus_auto);
    EXPECT_TRUE(q.back().on);
    EXPECT_EQ(q.back().duration, 2);
}

TEST_F(CommandQueueTest, StopsAreKeptWhileNoCommandsAreTaken) {
    // accepting stays false, so moves, home and focus moves are dropped. Stops are still queued,
    // at most one waiting per kind.
    const int32_t cam = addCameras(1);  // the PTZ probe has not finished
    cb.on_ptz_move(nullptr, cam, 1, 0, 0, 1);
    cb.on_ptz_home(nullptr, cam);
    cb.on_focus_move(nullptr, cam, 1);
    EXPECT_EQ(kinds(cam), "");
    cb.on_ptz_stop(nullptr, cam);
    cb.on_focus_stop(nullptr, cam);
    cb.on_ptz_stop(nullptr, cam);  // one waiting stop of a kind is enough
    cb.on_focus_stop(nullptr, cam);
    EXPECT_EQ(kinds(cam), "stop,focus_stop");

    const int32_t exiting = addAcceptingCamera();
    {
        MutexLock guard(object(exiting)->control.lock);
        // exit_requested on an open queue also drops the move but lets the stop through.
        object(exiting)->control.exit_requested = true;
    }
    cb.on_ptz_move(nullptr, exiting, 1, 0, 0, 1);
    cb.on_ptz_stop(nullptr, exiting);
    EXPECT_EQ(kinds(exiting), "stop");
}

TEST_F(CommandQueueTest, PresetStringsAreCopiedWithTheirLength) {
    const int32_t cam = addAcceptingCamera();
    // 64 characters is the longest name queued. 65, an empty name and nulls are refused with the
    // queue unchanged. Names are compared through name_len, not a terminator.
    const std::string longest(64, 'p');
    const std::string too_long(65, 'q');
    cb.on_preset_set(nullptr, cam, too_long.c_str());
    cb.on_preset_set(nullptr, cam, "");
    cb.on_preset_goto(nullptr, cam, nullptr);
    cb.on_preset_remove(nullptr, cam, nullptr);
    EXPECT_EQ(kinds(cam), "");
    cb.on_preset_set(nullptr, cam, longest.c_str());
    cb.on_preset_remove(nullptr, cam, "Token_3");
    auto q = queue(cam);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].kind, PtzCommandKind::set_preset);
    EXPECT_EQ(q[0].name_len, 64);
    EXPECT_EQ(std::string(q[0].name, q[0].name_len), longest);
    EXPECT_EQ(q[1].kind, PtzCommandKind::remove_preset);
    EXPECT_EQ(std::string(q[1].name, q[1].name_len), "Token_3");
    EXPECT_EQ(q[1].duration, 2);
}

TEST_F(CommandQueueTest, AreaZoomIsLoggedAndQueuedUnchanged) {
    const int32_t cam = addAcceptingCamera();
    cb.on_area_zoom(nullptr, cam, 0.25f, -0.5f, 0.1f, 0.2f);
    // The log shows the region with two decimals, while the queued command keeps the floats as
    // given.
    EXPECT_TRUE(bridge().hasLog("[ptz] camera " + std::to_string(cam) +
                                ": area zoom region center (0.25,-0.50) size 0.10x0.20"));
    auto q = queue(cam);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].kind, PtzCommandKind::zoom_area);
    EXPECT_FLOAT_EQ(q[0].cx, 0.25f);
    EXPECT_FLOAT_EQ(q[0].cy, -0.5f);
    EXPECT_FLOAT_EQ(q[0].w, 0.1f);
    EXPECT_FLOAT_EQ(q[0].h, 0.2f);
}

TEST_F(CommandQueueTest, PushingWakesTheWorker) {
    const int32_t cam = addAcceptingCamera();
    ControlState& control = object(cam)->control;
    // The lock is held before the pusher starts, so the push can only happen while wait_for has
    // released it. woke is true only if the queue is non-empty when the wait ends within five
    // seconds.
    UniqueLock lock(control.lock);
    std::thread pusher([&] { cb.on_ptz_home(nullptr, cam); });
    const bool woke = control.cond.wait_for(lock.native(), std::chrono::seconds(5), [&]() REQUIRES(control.lock) { return !control.queue.empty(); });
    lock.unlock();
    pusher.join();
    EXPECT_TRUE(woke);
}

}  // namespace
