#pragma once
// Keyboard PTZ: the held direction keys, the speed ramp of a held move and
// when the stop goes out. A hold is one move from press to release: the press
// starts it with a timeout that outlasts the keyboard's repeat delay, the
// repeats renew it. A hold that ends other than by its key-up (the keyboard
// went elsewhere, another camera was selected) leaves its keys ignored until
// they are let go, so a key still down starts nothing by itself. Pure: the
// caller passes the time (monotonic milliseconds) and carries out each step
// (commands to the core, timers).
#include <cstdint>
#include <functional>
#include <map>

// What a key steers: one axis step each, (0, 0) for a key that is not a PTZ key.
struct PtzKeyAxis {
    int pan = 0;   // +1 right, -1 left
    int tilt = 0;  // +1 up, -1 down
};

// What the caller does after a step, in this order: start or stop timers,
// then send the command.
struct KeyPtzStep {
    enum class Send { none, move, stop };
    Send send = Send::none;
    float pan = 0, tilt = 0;  // move velocities
    int seconds = 0;          // the move's timeout
    int stopAfterMs = -1;     // >= 0: (re)start the one-shot stop timer with this delay
    bool cancelStop = false;  // stop the one-shot stop timer
    bool startWatch = false;  // start the periodic watchdog unless it runs
    bool endWatch = false;    // stop the watchdog
};

class KeyboardPtz {
public:
    static constexpr int64_t PRUNE_MS = 1200;       // a key-down older than this counts as released
    static constexpr int64_t REPEAT_MS = 150;       // auto-repeats closer than this send no move
    static constexpr int64_t RAMP_MS = 500;         // a held move reaches full speed after this
    static constexpr int64_t MIN_MOVE_MS = 400;     // no stop cuts a move or nudge shorter than this
    static constexpr int64_t WATCH_SILENCE_MS = 300;  // no key-down for this long: ask whether the key is down
    static constexpr int MOVE_TIMEOUT_S = 2;        // each keyboard move ends on its own after this
    static constexpr int64_t FIRST_MOVE_MARGIN_MS = 500;  // the press's move outlasts the repeat delay by this

    // The timeout of the move a press starts: the keyboard's repeat delay
    // (repeatDelayMs; negative when unknown) plus FIRST_MOVE_MARGIN_MS, in
    // whole seconds, 1..MOVE_TIMEOUT_S. A delay longer than that is bridged by
    // the watchdog, which renews the move of a key it finds still down.
    static int firstMoveTimeoutS(int repeatDelayMs);

    // A key-down or an auto-repeat of a PTZ key; speed is the set speed (0.1..1).
    KeyPtzStep keyDown(int key, PtzKeyAxis axis, int64_t now, float speed, int repeatDelayMs = -1);
    // A key-up; nothing for a key that is not held.
    KeyPtzStep keyUp(int key, int64_t now, float speed);
    // The one-shot stop timer fired.
    KeyPtzStep stopTimerFired();
    // The periodic watchdog ticked. A key silent for WATCH_SILENCE_MS is asked
    // about: stillDown says it is physically down with the keyboard still on
    // the window, so it stays held (X sends its first auto-repeat only after
    // 660 ms, and repeats only the last key pressed) and the held move goes
    // out as an auto-repeat would send it; otherwise its key-up was lost and
    // it counts as released.
    // An ignored key that physicallyDown no longer finds down was let go.
    KeyPtzStep watchTick(int64_t now, float speed, const std::function<bool(int key)>& stillDown,
                         const std::function<bool(int key)>& physicallyDown);
    // The window or the video lost the keyboard: whatever is held counts as
    // released (the stop keeps its MIN_MOVE_MS) and is ignored until let go.
    KeyPtzStep focusLost(int64_t now);
    // The hold is dropped (another camera was selected, the camera goes): the
    // stop of whatever moved or waits for its stop goes out at once, and the
    // keys still held are ignored until let go.
    KeyPtzStep drop(int64_t now);

    bool anyHeld() const { return !held.empty(); }
    bool ignoring(int key) const { return ignored.count(key) != 0; }
    bool moving() const { return moveStart != 0; }
    bool stopPending() const { return stopTimerRunning; }
    // (pan, tilt) of the held keys, each -1, 0 or 1; opposite keys cancel.
    PtzKeyAxis direction() const;

    // The speed of a move held for heldMs: three quarters of speed at first,
    // all of it after RAMP_MS (single precision).
    static float rampedSpeed(float speed, int64_t heldMs);

private:
    struct Held {
        int64_t time;
        PtzKeyAxis axis;
    };
    KeyPtzStep move(int64_t now, float speed, int seconds = MOVE_TIMEOUT_S);
    KeyPtzStep stop(int64_t now);
    void ignoreHeld(int64_t now);

    std::map<int, Held> held;  // key code -> last key-down and what it steers
    std::map<int, int64_t> ignored;  // keys of a dropped hold still down -> their last key-down
    int64_t lastMoveTime = 0;
    int64_t moveStart = 0;  // 0: no move running
    bool stopTimerRunning = false;
};
