/*
 * Services the single-instance socket and lock from the GUI loop. A descriptor watch calls
 * onReadable, which takes every pending request at once, logs through three paced counters and
 * raises the window once for the batch. A failed accept stops the watch and a one-shot timer
 * restores it a second later, while a repeating timer keeps the lock and logs the counts the paces
 * held back. start must run before stopListening, which uses the retry timer start creates.
 */
#include "gui/raise_watch.h"

#include <utility>

#include <wx/timer.h>

#include "foundation/monotonic_clock.h"
#include "gui/diag/gui_log.h"
#include "gui/fd_watch.h"
#include "platform/error_names.h"
#include "platform/single_instance.h"

namespace {
// After an accept failed for want of descriptors or memory the connection
// still waits: the socket stays readable, so it is left unwatched this long.
constexpr int kAcceptRetryMs = 1000;
// How often the lock file is checked to be the one at its path (a stat).
constexpr int kLockCheckMs = 2000;

class CallbackTimer : public wxTimer {
public:
    explicit CallbackTimer(std::function<void()> onTick) : onTick_(std::move(onTick)) {}
    void Notify() override { onTick_(); }

private:
    std::function<void()> onTick_;
};

// " (N more since the last line)" when N > 0.
std::string untoldNote(int untold) {
    return untold > 0 ? " (" + std::to_string(untold) + " more since the last line)" : "";
}
}  // namespace

RaiseWatch::RaiseWatch(SingleInstance& instance, std::function<void()> bringForward)
    : instance_(instance), bringForward_(std::move(bringForward)) {}

RaiseWatch::~RaiseWatch() {
    if (retry_) retry_->Stop();
    if (lockCheck_) lockCheck_->Stop();
}

bool RaiseWatch::start() {
    retry_ = std::make_unique<CallbackTimer>([this] { watchAgain(); });
    lockCheck_ = std::make_unique<CallbackTimer>([this] { checkLock(); });
    lockCheck_->Start(kLockCheckMs);
    // The lock check runs even with no socket, so the lock is still kept.
    if (instance_.requestFd() < 0) return true;  // not listening: only the lock is kept
    watch_ = FdWatch::watch(instance_.requestFd(), [this] { onReadable(); });
    return watch_ != nullptr;
}

void RaiseWatch::stopListening() {
    retry_->Stop();
    watch_.reset();
    stopped_.reset();
    instance_.stopListening();
}

void RaiseWatch::onReadable() {
    const SingleInstance::Requests taken = instance_.takeRequests();
    const int64_t now = monotonicMs();
    int untold = 0;
    if (taken.refused > 0 && refusedPace_.allow(now, taken.refused, &untold))
        guiLog("[gui] single instance: refused a request from another user (uid %u)%s\n", taken.refusedUid,
               untoldNote(untold).c_str());
    if (taken.answered > 0) {
        if (startsPace_.allow(now, taken.answered, &untold))
            guiLog("[gui] another start on this configuration: bringing the window forward%s\n",
                   untoldNote(untold).c_str());
        // One raise for the whole batch, however many starts were answered.
        bringForward_();
    }
    if (taken.acceptError != 0) pauseAfter(taken.acceptError);
}

void RaiseWatch::pauseAfter(int acceptError) {
    int untold = 0;
    if (failuresPace_.allow(monotonicMs(), 1, &untold))
        guiLog("[gui] single instance: cannot take a later start's request (%s); watching again in %d ms%s\n",
               osErrorText(acceptError).c_str(), kAcceptRetryMs, untoldNote(untold).c_str());
    // This runs inside the watch's own callback, so the watch is only stopped and parked in
    // stopped_; watchAgain or stopListening frees it later.
    watch_->stop();
    stopped_ = std::move(watch_);
    retry_->StartOnce(kAcceptRetryMs);
}

void RaiseWatch::watchAgain() {
    stopped_.reset();
    // If the socket is gone by the time the retry fires, nothing is watched again.
    if (instance_.requestFd() < 0) return;
    watch_ = FdWatch::watch(instance_.requestFd(), [this] { onReadable(); });
    if (!watch_) guiLog("[gui] single instance: cannot watch for later starts\n");
}

void RaiseWatch::checkLock() {
    const std::string note = instance_.keepLock();
    if (!note.empty()) guiLog("[gui] single instance: %s\n", note.c_str());
    const int64_t now = monotonicMs();
    // Lines held back by a pace are counted out here, so they are told even when no new request
    // comes to call allow.
    if (const int n = startsPace_.flush(now))
        guiLog("[gui] another start on this configuration: %d more since the last line\n", n);
    if (const int n = refusedPace_.flush(now))
        guiLog("[gui] single instance: %d more requests from other users refused since the last line\n", n);
    if (const int n = failuresPace_.flush(now))
        guiLog("[gui] single instance: %d more requests could not be taken since the last line\n", n);
}
