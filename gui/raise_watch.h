#pragma once
// The GUI loop's side of the one-program-per-configuration check: answers
// later starts on the configuration file (bringing the window forward once
// per batch of them), refuses other users' connections, keeps the lock file
// held, and closes the socket when the window closes. Log lines are paced:
// at most one a second of each kind, the rest counted. GUI thread only.
#include <functional>
#include <memory>
#include "foundation/line_pace.h"

class FdWatch;
class SingleInstance;
class wxTimer;

class RaiseWatch {
public:
    RaiseWatch(SingleInstance& instance, std::function<void()> bringForward);
    ~RaiseWatch();
    RaiseWatch(const RaiseWatch&) = delete;
    RaiseWatch& operator=(const RaiseWatch&) = delete;

    // Begins watching; false when the socket cannot be watched (the lock is still kept).
    bool start();
    // Closes the socket: a later start finds no one listening and waits for the lock.
    void stopListening();

private:
    void onReadable();
    void pauseAfter(int acceptError);
    void watchAgain();
    void checkLock();

    SingleInstance& instance_;
    std::function<void()> bringForward_;
    std::unique_ptr<FdWatch> watch_;
    std::unique_ptr<FdWatch> stopped_;   // a watch stopped from its own callback, kept until it has returned
    std::unique_ptr<wxTimer> retry_;     // watches again after an accept failed for want of resources
    std::unique_ptr<wxTimer> lockCheck_;
    LinePace startsPace_{1000}, refusedPace_{1000}, failuresPace_{1000};
};
