/*
 * Schedules reconnects per camera with one one-shot wxTimer each and a growing back-off from
 * nextDelay. The timer calls fire, which drops the timer and, when the camera is still wanted,
 * asks the core to connect; a further failure comes back through connectFailed, giving delays 30,
 * 60, 120, 240, 300, 300.
 */
#include "gui/connect_retry.h"

#include <utility>

#include <wx/event.h>
#include <wx/timer.h>

#include "gui/core_link.h"
#include "gui/diag/gui_log.h"

ConnectRetry::ConnectRetry(std::function<bool(int)> stillWanted)
    : stillWanted(std::move(stillWanted)), later(std::make_unique<wxEvtHandler>()) {}

ConnectRetry::~ConnectRetry() = default;

int ConnectRetry::connectFailed(int camera) {
    // An out-of-range or unwanted camera schedules nothing and keeps its back-off.
    if (camera < 0 || camera >= MAX_CAMERAS || !stillWanted(camera)) return 0;
    Slot& slot = slots[static_cast<size_t>(camera)];
    const int delay = nextDelay(slot.backoff);
    slot.backoff = delay;
    // The timer is made and bound once per slot; StartOnce on a running timer replaces the pending
    // run.
    if (!slot.timer) {
        slot.timer = std::make_unique<wxTimer>();
        slot.timer->Bind(wxEVT_TIMER, [this, camera](wxTimerEvent&) { fire(camera); });
    }
    slot.timer->StartOnce(delay * 1000);
    guiLog("[gui] camera %d: connect retry in %ds\n", camera, delay);
    return delay;
}

void ConnectRetry::destroyTimer(Slot& slot) {
    if (!slot.timer) return;
    slot.timer->Stop();
    // The timer may be the one whose handler is running: destroy it later.
    wxTimer* timer = slot.timer.release();
    // CallAfter queues the delete for the event loop, so it runs after the current timer handler
    // has returned.
    later->CallAfter([timer] { delete timer; });
}

void ConnectRetry::fire(int camera) {
    guiLog("[gui] camera %d: connect retry firing\n", camera);
    // The back-off is kept, so a failure of this connect doubles the delay.
    destroyTimer(slots[static_cast<size_t>(camera)]);
    if (!stillWanted(camera)) return;
    CoreLink::connect(camera);
}

void ConnectRetry::cancel(int camera) {
    if (camera < 0 || camera >= MAX_CAMERAS) return;
    Slot& slot = slots[static_cast<size_t>(camera)];
    if (!slot.timer) return;
    destroyTimer(slot);
    slot.backoff = 0;
    guiLog("[gui] camera %d: connect retry cancelled\n", camera);
}

void ConnectRetry::dropUnwanted() {
    for (int camera = 0; camera < MAX_CAMERAS; ++camera) {
        Slot& slot = slots[static_cast<size_t>(camera)];
        if (!slot.timer || stillWanted(camera)) continue;
        destroyTimer(slot);
        slot.backoff = 0;
    }
}

void ConnectRetry::stopAll() {
    // Timers are only stopped here; their slots still own them.
    for (Slot& slot : slots)
        if (slot.timer) slot.timer->Stop();
}
