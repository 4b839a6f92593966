#pragma once
// Reconnects after a failed connect: the back-off and one timer per camera.
// A retry fires only for a camera the user still wants connected. GUI thread only.
#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "boundary/limits.h"

class wxEvtHandler;
class wxTimer;

class ConnectRetry {
public:
    // Back-off: 30 s first, then doubled up to 300 s.
    static constexpr int FIRST_S = 30;
    static constexpr int CEILING_S = 300;
    static constexpr int nextDelay(int previousSeconds) {
        return previousSeconds <= 0 ? FIRST_S : std::min(2 * previousSeconds, CEILING_S);
    }

    // stillWanted(camera): the user still wants the camera connected.
    explicit ConnectRetry(std::function<bool(int)> stillWanted);
    ~ConnectRetry();
    ConnectRetry(const ConnectRetry&) = delete;
    ConnectRetry& operator=(const ConnectRetry&) = delete;

    // A connect failed: the next attempt is scheduled. Returns its delay in
    // seconds, 0 when the camera is no longer wanted (nothing is scheduled).
    int connectFailed(int camera);
    // The user connected, disconnected, edited or deleted: the pending retry
    // goes and the back-off starts over.
    void cancel(int camera);
    // The camera list changed: retries of cameras no longer wanted go.
    void dropUnwanted();
    // The window closes: no retry fires.
    void stopAll();

private:
    struct Slot {
        std::unique_ptr<wxTimer> timer;  // pending reconnect, if any
        int backoff = 0;                 // last delay in seconds (0: none)
    };
    void fire(int camera);
    void destroyTimer(Slot& slot);

    std::function<bool(int)> stillWanted;
    std::array<Slot, MAX_CAMERAS> slots;
    std::unique_ptr<wxEvtHandler> later;  // deletes timers after their own handler returned
};
