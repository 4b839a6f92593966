#pragma once
// When a cell may present its next frame. A cell presents at most once every
// MIN_PRESENT_INTERVAL; a frame that comes earlier is not dropped but waits
// and is shown at the first frame clock tick that is allowed. Frames that came
// in a burst and wait behind another are shown one tick apart
// (CATCH_UP_PRESENT_INTERVAL), so the cell catches up with its stream before
// the next burst instead of showing ever older frames.
#include <chrono>

using PresentClock = std::chrono::steady_clock;

constexpr auto MIN_PRESENT_INTERVAL = std::chrono::milliseconds(33);
// The frame clock: one tick draws every cell with a new frame (~60 Hz).
constexpr int FRAME_TICK_MS = 16;
constexpr auto CATCH_UP_PRESENT_INTERVAL = std::chrono::milliseconds(FRAME_TICK_MS);
// Presents happen on ticks: a tick less than half a tick before the end of the
// interval counts as on time, or a 25 fps source would wait a whole extra tick
// now and then and lose frames to the mailbox.
constexpr auto PRESENT_SLACK = std::chrono::milliseconds(FRAME_TICK_MS / 2);

struct PresentPacing {
    bool presentedOnce = false;
    PresentClock::time_point last{};
};

// True when the cell may present at now, with `waiting` frames in its slot.
inline bool presentDue(const PresentPacing& p, PresentClock::time_point now, int waiting = 1) {
    const PresentClock::duration interval = waiting > 1 ? CATCH_UP_PRESENT_INTERVAL : MIN_PRESENT_INTERVAL;
    return !p.presentedOnce || now - p.last + PRESENT_SLACK >= interval;
}

inline void markPresented(PresentPacing& p, PresentClock::time_point now) {
    p.presentedOnce = true;
    p.last = now;
}
