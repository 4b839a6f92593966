// The rules of video input as tables: held keys and the speed ramp, the stop
// after release, the area-zoom box on letterboxed and stretched pictures, the
// wheel, and the Stream menu's mark.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boundary/caps_records.h"
#include "gui/video_input/area_box.h"
#include "gui/video_input/focus_keys.h"
#include "gui/video_input/keyboard_ptz.h"
#include "gui/video_input/wheel_zoom.h"

namespace {
using Send = KeyPtzStep::Send;
// Unit axes for the table: the cases expect RIGHT to give a positive pan and UP a positive tilt,
// with LEFT cancelling RIGHT when both are held.
constexpr PtzKeyAxis RIGHT{1, 0}, LEFT{-1, 0}, UP{0, 1};
// Key codes are separate from the axes, so a case can name which physical key is held, dropped or
// still down, independently of its direction.
constexpr int K_RIGHT = 1, K_LEFT = 2, K_UP = 3;

// One input and what it must give.
struct KeyEvent {
    // Each kind maps to exactly one KeyboardPtz call in apply(); stopTimer carries no time because
    // stopTimerFired() takes none.
    enum Kind { down, up, stopTimer, watch, focusLost, drop } kind;
    // Milliseconds on a monotonic clock: a tap released 100 ms after its press expects a stop 300
    // ms later, which adds up to the 400 ms in the first case's name.
    int64_t at;
    int key = 0;
    PtzKeyAxis axis{};
    std::vector<int> physicallyDown{};  // watch: the keys still down on the keyboard
    // -1 means the delay is unknown; firstMoveTimeoutS(-1) is 2, which is why the default down()
    // expects MOVE_TIMEOUT_S on its first move.
    int repeatDelayMs = -1;             // down: the keyboard's repeat delay
};
struct Expect {
    // none, move or stop; a delayed stop is Send::none with stopAfterMs set.
    Send send;
    float pan = 0, tilt = 0;
    // -1 means no delayed stop is asked for.
    int stopAfterMs = -1;
    // Checked only when send is move, since the other helpers leave it 0.
    int seconds = 0;  // a move's timeout
};
struct KeyCase {
    const char* name;
    // The base speed passed to every step of the case; the ramp scales it.
    float speed;
    std::vector<std::pair<KeyEvent, Expect>> steps;
};

// Turns one table event into the matching KeyboardPtz call, so a case is just an ordered list of
// calls and their expected results.
KeyPtzStep apply(KeyboardPtz& k, const KeyEvent& e, float speed) {
    auto isDown = [&e](int key) {
        return std::find(e.physicallyDown.begin(), e.physicallyDown.end(), key) != e.physicallyDown.end();
    };
    switch (e.kind) {
        case KeyEvent::down:
            return k.keyDown(e.key, e.axis, e.at, speed, e.repeatDelayMs);
        case KeyEvent::up:
            return k.keyUp(e.key, e.at, speed);
        case KeyEvent::stopTimer:
            return k.stopTimerFired();
        case KeyEvent::watch:
            // The same predicate is passed for both key-state queries, so one physicallyDown list
            // answers both.
            return k.watchTick(e.at, speed, isDown, isDown);
        case KeyEvent::focusLost:
            return k.focusLost(e.at);
        case KeyEvent::drop:
            return k.drop(e.at);
    }
    // Reached only if the switch matches no kind; it yields a default step.
    return {};
}

KeyEvent down(int64_t t, int key, PtzKeyAxis a, int repeatDelayMs = -1) {
    return {KeyEvent::down, t, key, a, {}, repeatDelayMs};
}
// keyUp takes no axis, so the axis is left empty.
KeyEvent up(int64_t t, int key) { return {KeyEvent::up, t, key, {}}; }
KeyEvent timer() { return {KeyEvent::stopTimer, 0}; }
KeyEvent watch(int64_t t, std::vector<int> stillDown = {}) { return {KeyEvent::watch, t, 0, {}, std::move(stillDown)}; }
KeyEvent lost(int64_t t) { return {KeyEvent::focusLost, t}; }
KeyEvent dropped(int64_t t) { return {KeyEvent::drop, t}; }
const Expect NOTHING{Send::none};
// A move keeps stopAfterMs at -1, so a move step never also schedules a stop.
Expect move(float p, float t, int seconds = KeyboardPtz::MOVE_TIMEOUT_S) { return {Send::move, p, t, -1, seconds}; }
Expect stopNow() { return {Send::stop}; }
// Sends nothing now; the test expects the caller to arm a stop timer for ms and later call
// stopTimerFired().
Expect stopLater(int ms) { return {Send::none, 0, 0, ms}; }

const int64_t T0 = 1000000;  // monotonic times are large and arbitrary

// Speeds follow the ramp measured from the first press of the hold: at base 0.5, a press gives
// 0.75 × 0.5 = 0.375, and Right alone again at T0 + 450 gives (0.75 + 0.25 × 450 / 500) × 0.5 =
// 0.4875. Two keys at T0 + 100 each get (0.75 + 0.05) × 0.5 = 0.4. After a drop or focus loss, the
// key still down is ignored until it is seen released.
const std::vector<KeyCase> KEY_CASES = {
    {"a tap moves and stops 400 ms after its start", 0.5f,
     {{down(T0, K_RIGHT, RIGHT), move(0.375f, 0)}, {up(T0 + 100, K_RIGHT), stopLater(300)}, {timer(), stopNow()}}},
    {"the press's move outlasts the keyboard's repeat delay", 0.5f,
     {{down(T0, K_RIGHT, RIGHT, 200), move(0.375f, 0, 1)},
      {down(T0 + 200, K_RIGHT, RIGHT, 200), move(0.425f, 0)},  // the repeats renew it with the held timeout
      {up(T0 + 300, K_RIGHT), stopLater(100)}}},
    {"a held key ramps from three quarters to full speed; release stops at once", 1.0f,
     {{down(T0, K_RIGHT, RIGHT), move(0.75f, 0)},  // one move from the press on
      {down(T0 + 30, K_RIGHT, RIGHT), NOTHING},    // repeats are thinned to one per 150 ms
      {down(T0 + 250, K_RIGHT, RIGHT), move(0.875f, 0)},
      {down(T0 + 500, K_RIGHT, RIGHT), move(1, 0)},
      {down(T0 + 900, K_RIGHT, RIGHT), move(1, 0)},
      {up(T0 + 950, K_RIGHT), stopNow()}}},
    {"opposite keys cancel", 0.5f,
     {{down(T0, K_RIGHT, RIGHT), move(0.375f, 0)},
      {down(T0 + 50, K_LEFT, LEFT), NOTHING},
      {down(T0 + 400, K_LEFT, LEFT), NOTHING},
      {up(T0 + 450, K_LEFT), move(0.4875f, 0)},  // Right alone again: the direction changed
      {up(T0 + 1000, K_RIGHT), stopNow()}}},
    {"a lost key-up is stopped by the watchdog", 0.5f,
     {{down(T0, K_UP, UP), move(0, 0.375f)},
      {down(T0 + 500, K_UP, UP), move(0, 0.5f)},
      {watch(T0 + 750), NOTHING},
      {watch(T0 + 1000), stopNow()}}},
    {"the window losing the keyboard stops a held move at once; the key still down starts nothing", 0.5f,
     {{down(T0, K_RIGHT, RIGHT), move(0.375f, 0)},
      {down(T0 + 500, K_RIGHT, RIGHT), move(0.5f, 0)},
      {lost(T0 + 1010), stopNow()},
      {down(T0 + 1040, K_RIGHT, RIGHT), NOTHING},  // its repeats once the keyboard is back
      {up(T0 + 2000, K_RIGHT), NOTHING},           // the key-up that comes later does nothing
      {down(T0 + 2100, K_RIGHT, RIGHT), move(0.375f, 0)}}},  // a new press moves again
    {"a key still down before X's first auto-repeat (660 ms) stays held: the watchdog renews the move", 0.5f,
     {{down(T0, K_RIGHT, RIGHT), move(0.375f, 0)},
      {watch(T0 + 200, {K_RIGHT}), NOTHING},
      {watch(T0 + 400, {K_RIGHT}), move(0.475f, 0)},  // seen down: the move is renewed
      {watch(T0 + 500, {K_RIGHT}), NOTHING},          // seen down 100 ms ago: not silent yet
      {down(T0 + 660, K_RIGHT, RIGHT), move(0.5f, 0)},
      {up(T0 + 1500, K_RIGHT), stopNow()}}},
    {"a first arrow still held under a second one's repeats keeps steering", 1.0f,
     {{down(T0, K_RIGHT, RIGHT), move(0.75f, 0)},
      {down(T0 + 660, K_RIGHT, RIGHT), move(1, 0)},
      {down(T0 + 900, K_RIGHT, RIGHT), move(1, 0)},
      {down(T0 + 1000, K_UP, UP), move(1, 1)},  // X now repeats Up only
      {watch(T0 + 1500, {K_RIGHT, K_UP}), move(1, 1)},  // both still down before Up repeats
      {down(T0 + 1660, K_UP, UP), move(1, 1)},
      {watch(T0 + 1750, {K_RIGHT, K_UP}), NOTHING},
      {watch(T0 + 2000, {K_RIGHT, K_UP}), move(1, 1)},
      {watch(T0 + 2250, {K_RIGHT, K_UP}), NOTHING},
      {down(T0 + 2500, K_UP, UP), move(1, 1)},  // Right was seen down: not pruned
      {up(T0 + 2600, K_UP), move(1, 0)},
      {up(T0 + 2700, K_RIGHT), stopNow()}}},
    {"of two held keys the one let go without a key-up is dropped; the other steers on", 0.5f,
     {{down(T0, K_RIGHT, RIGHT), move(0.375f, 0)},
      {down(T0 + 100, K_UP, UP), move(0.4f, 0.4f)},
      {down(T0 + 760, K_UP, UP), move(0.5f, 0.5f)},
      {watch(T0 + 1000, {K_UP}), move(0, 0.5f)},  // Right is up: its key-up was lost
      {watch(T0 + 1250, {}), stopNow()}}},
    {"a key-down older than 1.2 s no longer counts as held", 0.5f,
     {{down(T0, K_RIGHT, RIGHT), move(0.375f, 0)},
      {down(T0 + 1300, K_UP, UP), move(0, 0.5f)}}},  // Right was pruned: only Up steers
    {"another camera selected mid-hold: the stop goes out at once; the key still down starts nothing", 0.5f,
     {{down(T0, K_RIGHT, RIGHT), move(0.375f, 0)},
      {down(T0 + 660, K_RIGHT, RIGHT), move(0.5f, 0)},
      {dropped(T0 + 1000), stopNow()},
      {down(T0 + 1033, K_RIGHT, RIGHT), NOTHING},
      {watch(T0 + 1100, {K_RIGHT}), NOTHING},
      {down(T0 + 1133, K_RIGHT, RIGHT), NOTHING},
      {up(T0 + 1500, K_RIGHT), NOTHING},
      {down(T0 + 2000, K_RIGHT, RIGHT), move(0.375f, 0)}}},  // pressed again: for the new camera
    {"a tap dropped while its stop waits: the stop goes out at once", 0.5f,
     {{down(T0, K_RIGHT, RIGHT), move(0.375f, 0)}, {up(T0 + 100, K_RIGHT), stopLater(300)}, {dropped(T0 + 150), stopNow()}}},
    {"a key held through a dropped hold and let go elsewhere presses anew", 0.5f,
     {{down(T0, K_UP, UP), move(0, 0.375f)},
      {dropped(T0 + 500), stopNow()},
      {watch(T0 + 600, {}), NOTHING},  // no longer down: no longer ignored
      {down(T0 + 700, K_UP, UP), move(0, 0.375f)}}},
    {"nothing held: a drop sends nothing", 0.5f, {{dropped(T0), NOTHING}}},
};

// A fresh KeyboardPtz per case, so no state leaks between cases; every failure message names the
// case and the step index.
TEST(KeyboardPtz, Sequences) {
    for (const KeyCase& c : KEY_CASES) {
        KeyboardPtz k;
        int i = 0;
        for (const auto& [event, want] : c.steps) {
            const KeyPtzStep got = apply(k, event, c.speed);
            EXPECT_EQ(got.send, want.send) << c.name << " step " << i;
            EXPECT_FLOAT_EQ(got.pan, want.pan) << c.name << " step " << i;
            EXPECT_FLOAT_EQ(got.tilt, want.tilt) << c.name << " step " << i;
            EXPECT_EQ(got.stopAfterMs, want.stopAfterMs) << c.name << " step " << i;
            // seconds is compared only for moves; for none and stop the table's 0 carries no
            // meaning.
            if (want.send == Send::move) {
                EXPECT_EQ(got.seconds, want.seconds) << c.name << " step " << i;
            }
            ++i;
        }
    }
}

TEST(KeyboardPtz, FirstMoveOutlastsTheRepeatDelay) {
    // Pairs of repeat delay and first-move timeout: delays from 0 to 500 ms get 1 s; longer
    // delays, or -1 for unknown, get 2 s.
    const std::pair<int, int> rows[] = {{-1, 2}, {0, 1}, {200, 1}, {500, 1}, {501, 2}, {660, 2}, {3000, 2}};
    for (const auto& [delay, seconds] : rows) EXPECT_EQ(KeyboardPtz::firstMoveTimeoutS(delay), seconds) << delay;
}

// The watchdog's life: the first press asks for it to start, and a pending tap stop keeps it
// running. The stop timer ends it, and so does a tick once nothing is held or ignored.
TEST(KeyboardPtz, WatchdogEndsWhenNothingIsLeft) {
    auto none = [](int) { return false; };
    auto all = [](int) { return true; };
    KeyboardPtz k;
    EXPECT_TRUE(k.keyDown(K_RIGHT, RIGHT, T0, 0.5f).startWatch);
    k.keyUp(K_RIGHT, T0 + 50, 0.5f);  // a tap: the stop is pending
    // The tap's stop is still pending at T0 + 250, so the watch must go on even though no key is
    // down.
    EXPECT_FALSE(k.watchTick(T0 + 250, 0.5f, none, none).endWatch);
    EXPECT_TRUE(k.stopTimerFired().endWatch);
    EXPECT_TRUE(k.watchTick(T0 + 750, 0.5f, none, none).endWatch);
    // A dropped hold: the watchdog runs on while a key of it is still down.
    k.keyDown(K_UP, UP, T0 + 800, 0.5f);
    // After a drop nothing is held or moving, yet the watch restarts so that it can see when the
    // ignored Up key is released.
    EXPECT_TRUE(k.drop(T0 + 900).startWatch);
    EXPECT_FALSE(k.anyHeld());
    EXPECT_FALSE(k.moving());
    EXPECT_TRUE(k.ignoring(K_UP));
    // While every key reads as down, the ignored key keeps the watch alive.
    EXPECT_FALSE(k.watchTick(T0 + 1000, 0.5f, all, all).endWatch);
    // Once the key reads as up, the watch ends and the key is no longer ignored, so the next press
    // of it moves again.
    EXPECT_TRUE(k.watchTick(T0 + 1100, 0.5f, none, none).endWatch);
    EXPECT_FALSE(k.ignoring(K_UP));
}

TEST(FocusKeys, TabRingWrapsBothWays) {
    struct Case {
        int size, current;
        bool backward;
        int want;
    } const cases[] = {
        {0, -1, false, -1}, {0, -1, true, -1},  // an empty ring lets Tab go on
        {3, -1, false, 0},  {3, -1, true, 2},   // from outside: the first, or the last
        {3, 0, false, 1},   {3, 2, false, 0},   {3, 0, true, 2}, {3, 1, true, 0},
        {1, 0, false, 0},   {1, 0, true, 0},    {3, 7, false, 0},
    };
    // Expected rules: an empty ring gives -1. A current of -1 enters at the first or last slot. An
    // out-of-range current such as 7 of 3 restarts at 0, and the index wraps both ways.
    for (const Case& c : cases)
        EXPECT_EQ(focusRingNext(c.size, c.current, c.backward), c.want)
            << c.size << " " << c.current << " " << c.backward;
}

TEST(FocusKeys, RenameAndDeleteFollowTheFocus) {
    using K = RenameTarget::Kind;
    // A layouts-list focus built from the selected key; "all" and "" are expected to give no
    // rename target.
    const auto list = [](const char* key) { return KeyFocusSelection{KeyFocus::layoutsList, key, false, -1, -1}; };
    // A camera-tree focus: item says whether a row is selected, and camera or folder says which
    // kind it is, with -1 for the other.
    const auto tree = [](bool item, int camera, int folder) {
        return KeyFocusSelection{KeyFocus::cameraTree, "", item, camera, folder};
    };
    const KeyFocusSelection entry{KeyFocus::entry, "", false, -1, -1}, other{KeyFocus::other, "", false, -1, -1};
    // Camera 2 counts as deleted, so a tree or video focus on it gets no rename target.
    const auto valid = [](int camera) { return camera == 1 || camera == 4; };  // 2 is deleted
    struct Case {
        const char* name;
        KeyFocusSelection focus;
        int selected;
        K rename;
        std::string layout;
        int index;
        bool deletes;
    } const cases[] = {
        {"layouts list, a layout", list("L7"), 1, K::layout, "L7", -1, false},
        {"layouts list, All Cameras", list("all"), 1, K::none, "", -1, false},
        {"layouts list, nothing selected", list(""), 1, K::none, "", -1, false},
        {"tree, a folder", tree(true, -1, 3), 1, K::folder, "", 3, false},
        {"tree, a camera", tree(true, 4, -1), 1, K::camera, "", 4, true},
        {"tree, a deleted camera", tree(true, 2, -1), 1, K::none, "", -1, true},
        {"tree, nothing selected", tree(false, -1, -1), 1, K::none, "", -1, false},
        {"a text entry or the presets list", entry, 1, K::camera, "", 1, false},
        {"the video", other, 1, K::camera, "", 1, true},
        {"the video, no camera selected", other, -1, K::none, "", -1, true},
        {"the video, the selection deleted", other, 2, K::none, "", -1, true},
    };
    // Rename follows the focus. A text entry still renames the selected camera, but Delete does
    // not act there; in the video and the tree, Delete acts even when there is nothing to rename.
    for (const Case& c : cases) {
        const RenameTarget t = renameTarget(c.focus, c.selected, valid);
        EXPECT_EQ(t.kind, c.rename) << c.name;
        EXPECT_EQ(t.layout, c.layout) << c.name;
        EXPECT_EQ(t.index, c.index) << c.name;
        EXPECT_EQ(deleteKeyActs(c.focus), c.deletes) << c.name;
    }
}

TEST(KeyboardPtz, Ramp) {
    // The ramp starts at three quarters of the speed and rises linearly to full over 500 ms: 250
    // ms gives 0.75 + 0.125 = 0.875 at speed 1.
    EXPECT_FLOAT_EQ(KeyboardPtz::rampedSpeed(1, 0), 0.75f);
    EXPECT_FLOAT_EQ(KeyboardPtz::rampedSpeed(1, 250), 0.875f);
    EXPECT_FLOAT_EQ(KeyboardPtz::rampedSpeed(1, 500), 1);
    // Full speed is the cap: a long hold never exceeds the base speed given.
    EXPECT_FLOAT_EQ(KeyboardPtz::rampedSpeed(0.4f, 5000), 0.4f);
    // Negative elapsed time is clamped to the start speed rather than dropping below it.
    EXPECT_FLOAT_EQ(KeyboardPtz::rampedSpeed(1, -10), 0.75f);  // never below the start
}

// w and h are the panel in pixels, and p0 and p1 are the two corners in panel pixels. cx and cy
// are expected in -1..1 from the picture's centre, and bw and bh as fractions of the picture's
// width and height.
struct BoxCase {
    const char* name;
    int w, h;
    float aspect;
    bool stretch;
    BoxPoint p0, p1;
    bool send;
    float cx, cy, bw, bh;
};

// First case, worked: x spans 100..300 of 400, so cx = 0 and bw = 0.5. In picture rows, y spans
// 12.5..112.5 about a centre of 112.5, so cy = (62.5 - 112.5) / 112.5 = -0.444 and bh = 100 / 225
// = 0.444. A box in the bar becomes a click clamped to the picture edge, and a box only 10 pixels
// wide becomes a click at the release point: (110, 300) gives cx = -0.45 and cy = 100 / 112.5 =
// 0.889.
const BoxCase BOX_CASES[] = {
    // 16:9 in 400 x 400: the picture is 400 x 225 from y = 87.5.
    {"box in a letterboxed picture", 400, 400, 16.0f / 9, false, {100, 100}, {300, 200}, true, 0, -0.4444444f, 0.5f,
     0.4444444f},
    {"corners in any order", 400, 400, 16.0f / 9, false, {300, 200}, {100, 100}, true, 0, -0.4444444f, 0.5f,
     0.4444444f},
    {"click above the picture re-centres on its top edge", 400, 400, 16.0f / 9, false, {200, 50}, {200, 50}, true, 0,
     -1, 0, 0},
    {"click in the middle", 400, 400, 16.0f / 9, false, {200, 200}, {200, 200}, true, 0, 0, 0, 0},
    {"box over the bottom bar only counts as a click", 400, 400, 16.0f / 9, false, {50, 330}, {350, 390}, true, 0.75f,
     1, 0, 0},
    {"box reaching into the bar is clipped to the picture", 400, 400, 16.0f / 9, false, {0, 250}, {200, 400}, true,
     -0.5f, 0.7222222f, 0.5f, 0.2777778f},
    {"thin box counts as a click at the release", 400, 400, 16.0f / 9, false, {100, 100}, {110, 300}, true, -0.45f,
     0.8888889f, 0, 0},
    // 4:3 in 800 x 450 (the same cell after a switch to a 4:3 sub stream): pillarbox 600 x 450 from x = 100.
    {"pillarboxed picture", 800, 450, 4.0f / 3, false, {100, 0}, {400, 225}, true, -0.5f, -0.5f, 0.5f, 0.5f},
    {"the same box with the old 16:9 aspect", 800, 450, 16.0f / 9, false, {100, 0}, {400, 225}, true, -0.375f,
     -0.5f, 0.375f, 0.5f},
    {"stretched: the whole panel", 400, 400, 16.0f / 9, true, {0, 0}, {200, 200}, true, -0.5f, -0.5f, 0.5f, 0.5f},
    {"panel under 8 x 8 sends nothing", 7, 400, 16.0f / 9, false, {0, 0}, {5, 5}, false, 0, 0, 0, 0},
    {"aspect unknown sends nothing", 400, 400, 0, false, {0, 0}, {200, 200}, false, 0, 0, 0, 0},
    {"aspect not a number sends nothing", 400, 400, NAN, false, {0, 0}, {200, 200}, false, 0, 0, 0, 0},
};

TEST(AreaZoomBox, Table) {
    for (const BoxCase& c : BOX_CASES) {
        // The box depends only on the panel size, the aspect, the stretch flag and the two
        // corners; stretch maps the whole panel to the picture.
        const AreaZoomBox b = areaZoomBox(c.w, c.h, c.aspect, c.stretch, c.p0, c.p1);
        EXPECT_EQ(b.send, c.send) << c.name;
        // A tolerance of 1e-5 absorbs float rounding in values such as 4/9 written out to seven
        // places.
        EXPECT_NEAR(b.cx, c.cx, 1e-5) << c.name;
        EXPECT_NEAR(b.cy, c.cy, 1e-5) << c.name;
        EXPECT_NEAR(b.w, c.bw, 1e-5) << c.name;
        EXPECT_NEAR(b.h, c.bh, 1e-5) << c.name;
    }
}

TEST(WheelZoom, Rules) {
    // Only the vertical wheel's sign counts: 120 up gives 1, and a zero or horizontal delta gives
    // 0.
    EXPECT_EQ(wheelZoomSign(120, true), 1);
    EXPECT_EQ(wheelZoomSign(-120, true), -1);
    EXPECT_EQ(wheelZoomSign(0, true), 0);
    EXPECT_EQ(wheelZoomSign(120, false), 0);  // a horizontal wheel
    // Over the panel, with the first argument true, the wheel nudges only when the caps include
    // continuous zoom; otherwise it passes the event on.
    EXPECT_EQ(panelWheelZoom(true, PTZ_CAP_CONTINUOUS_ZOOM), WheelZoom::nudge);
    EXPECT_EQ(panelWheelZoom(true, PTZ_CAP_ABSOLUTE_ZOOM), WheelZoom::pass);
    EXPECT_EQ(panelWheelZoom(false, PTZ_CAP_CONTINUOUS_ZOOM), WheelZoom::pass);
    // Over the window, absolute zoom with the first argument true gives a zoom move; every other
    // combination shown is swallowed rather than passed on.
    EXPECT_EQ(windowWheelZoom(true, PTZ_CAP_ABSOLUTE_ZOOM), WheelZoom::move);
    EXPECT_EQ(windowWheelZoom(true, PTZ_CAP_CONTINUOUS_PAN_TILT), WheelZoom::swallow);
    EXPECT_EQ(windowWheelZoom(false, PTZ_CAP_ABSOLUTE_ZOOM), WheelZoom::swallow);
}
}  // namespace
