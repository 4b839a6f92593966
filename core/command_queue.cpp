/*
 * Guards a per-camera command queue that control callers and a worker share. pushPtzCommand takes
 * the control lock, removes the queued commands the incoming one supersedes, appends it and wakes
 * every waiter on the condition variable. The value helpers limit velocities and move durations
 * and copy a bounded preset name into a command.
 */
#include "core/command_queue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace {

bool isKind(const PtzCommand& c, PtzCommandKind kind) { return c.kind == kind; }

// Which queued commands the new one supersedes.
bool supersedes(const PtzCommand& incoming, const PtzCommand& queued) {
    switch (incoming.kind) {
        case PtzCommandKind::move:
        case PtzCommandKind::nudge:
        case PtzCommandKind::stop:
            // A stop drops pending pan, tilt and zoom motion, so no queued move or nudge reaches
            // the worker after it.
            return isKind(queued, PtzCommandKind::move) || isKind(queued, PtzCommandKind::nudge);
        case PtzCommandKind::focus_move:
        case PtzCommandKind::focus_stop:
            return isKind(queued, PtzCommandKind::focus_move);
        default:
            return false;
    }
}

bool isStopKind(const PtzCommand& c) {
    return isKind(c, PtzCommandKind::stop) || isKind(c, PtzCommandKind::focus_stop);
}

}  // namespace

void pushPtzCommand(ControlState& control, const PtzCommand& command) {
    MutexLock guard(control.lock);
    // While closed (not accepting, or exit requested), only stop and focus_stop get through, so a
    // stop issued during shutdown still reaches the worker.
    const bool open = control.accepting && !control.exit_requested;
    if (!open && !isStopKind(command)) return;
    auto& queue = control.queue;
    // Erase-remove keeps the order of the survivors: with [move, focus_move, nudge] queued, an
    // incoming stop leaves [focus_move] before the stop is appended.
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [&](const PtzCommand& queued) { return supersedes(command, queued); }),
                queue.end());
    // While closed, one waiting stop of a kind is enough; the queue stays bounded.
    if (!open && std::any_of(queue.begin(), queue.end(),
                             [&](const PtzCommand& queued) { return queued.kind == command.kind; }))
        return;
    // If push_back throws bad_alloc, the exception never leaves this function; the command is lost
    // and nobody is notified.
    try {
        queue.push_back(command);
    } catch (const std::bad_alloc&) {
        return;  // out of memory: the command is dropped
    }
    control.cond.notify_all();
}

float clampPtzVelocity(float value) {
    // The NaN check has to come first, because std::clamp returns NaN unchanged: both of its
    // comparisons are false.
    if (std::isnan(value)) return 0.0f;
    return std::clamp(value, -1.0f, 1.0f);
}

uint8_t ptzMoveDuration(int32_t timeout_s) {
    // For example, 0 gives 1, 5 gives 5, and -3 or 30 give 10.
    if (timeout_s == 0) return 1;
    if (timeout_s >= 1 && timeout_s <= 10) return static_cast<uint8_t>(timeout_s);
    return 10;
}

bool setPtzCommandName(PtzCommand& command, const char* text) {
    if (!text) return false;
    // The bound of one past the buffer is enough to detect an over-long string; a text one byte
    // longer than name yields len = sizeof name + 1 and is refused.
    const size_t len = strnlen(text, sizeof command.name + 1);
    if (len == 0 || len > sizeof command.name) return false;
    // No terminator is copied; name_len is the only record of the length.
    std::memcpy(command.name, text, len);
    command.name_len = static_cast<uint8_t>(len);
    return true;
}
