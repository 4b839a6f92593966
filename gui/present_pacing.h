#pragma once
// When a cell may present its next frame. A cell presents at most once every
// MIN_PRESENT_INTERVAL; a frame that comes earlier is not dropped but waits
// and is shown at the first frame clock tick that is allowed.
#include <chrono>

using PresentClock = std::chrono::steady_clock;

constexpr auto MIN_PRESENT_INTERVAL = std::chrono::milliseconds(33);
// The frame clock: one tick draws every cell with a new frame (~60 Hz).
constexpr int FRAME_TICK_MS = 16;
// Presents happen on ticks: a tick less than half a tick before the end of the
// interval counts as on time, or a 25 fps source would wait a whole extra tick
// now and then and lose frames to the mailbox.
constexpr auto PRESENT_SLACK = std::chrono::milliseconds(FRAME_TICK_MS / 2);

struct PresentPacing {
    bool presentedOnce = false;
    PresentClock::time_point last{};
};

// True when the cell may present at now.
inline bool presentDue(const PresentPacing& p, PresentClock::time_point now,
                       PresentClock::duration interval = MIN_PRESENT_INTERVAL) {
    return !p.presentedOnce || now - p.last + PRESENT_SLACK >= interval;
}

inline void markPresented(PresentPacing& p, PresentClock::time_point now) {
    p.presentedOnce = true;
    p.last = now;
}
