/*
 * One worker thread per camera drains the control queue. The control lock is held only to take a
 * command and build a session, and is released while the command runs. With an empty queue the
 * worker sleeps on the condition variable until it is notified or the back end's next deadline
 * passes, then runs the back end's idle work. stopRecordedMoves and stopAllMovesBeforeExit change
 * the queue and flags under the same lock and notify. On exit, queued stops run before the back
 * end shuts down, and worker_exited is set and broadcast for the waiting quitter.
 */
#include "core/control/command_worker.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <vector>

#include "core/control/command_dispatch.h"
#include "foundation/monotonic_clock.h"
#include "core/control/imaging_commands.h"
#include "core/control/ptz_backend.h"
#include "core/control/ptz_presets.h"
#include "core/control/ptz_session.h"
#include "core/camera_lifecycle.h"
#include "core/core_log.h"
#include "core/core_state.h"

namespace {
// The kind sits in the low four bits, masked as in runPtzCommand.
PtzCommandKind kindOf(const PtzCommand& c) { return static_cast<PtzCommandKind>(static_cast<uint8_t>(c.kind) & 0x0F); }
bool isStop(const PtzCommand& c) { return kindOf(c) == PtzCommandKind::stop; }
bool isFocusStop(const PtzCommand& c) { return kindOf(c) == PtzCommandKind::focus_stop; }

// ms is taken as an offset from steady_clock's epoch, so the deadlines passed in must be on that
// scale.
std::chrono::steady_clock::time_point steadyAt(int64_t ms) {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms));
}

void executeCommand(CameraObject* object, int32_t camera, const PtzSession& s, const PtzCommand& cmd,
                    CommandWorkerState& st) {
    Status result = runPtzCommand(object, camera, s, cmd, st);
    PtzCommandKind kind = kindOf(cmd);
    // A failure is only logged; nothing is retried and no preset refresh follows.
    if (!result) {
        coreLog("[ptz] camera %d: %s failed (%s)", camera, ptzCommandKindName(kind), coreErrorName(result.error()));
        return;
    }
    if (kind == PtzCommandKind::set_preset) {
        // Clamped to the buffer size so %.*s never reads past name.
        int len = std::min<int>(cmd.name_len, sizeof cmd.name);
        coreLog("[ptz] camera %d: saved preset \"%.*s\"", camera, len, cmd.name);
    }
    // After saving or removing a preset on a back end with ONVIF presets the list is reloaded; a
    // refresh failure is only logged.
    if ((kind == PtzCommandKind::set_preset || kind == PtzCommandKind::remove_preset) &&
        ptzBackendRow(s.backend).onvif_presets) {
        Status refreshed = refreshPresets(object, camera, ptzTarget(s));
        if (!refreshed) coreLog("[ptz] camera %d: preset refresh failed (%s)", camera, coreErrorName(refreshed.error()));
    }
}

// A stop while the camera takes no commands (or one queued by the camera's
// life cycle): what this worker set moving is stopped with the session it
// ran on; anything else is not sent.
void stopWhatMoves(int32_t camera, const PtzCommand& cmd, CommandWorkerState& st) {
    // A stop goes out only if the back end still records a move; other stops, and every other
    // kind, are dropped.
    if (isStop(cmd) && st.backend && st.backend->hasRecordedMove()) {
        Status s = st.backend->stopRecordedMoves("camera closed");
        if (!s) coreLog("[ptz] camera %d: stop failed (%s)", camera, coreErrorName(s.error()));
    } else if (isFocusStop(cmd)) {
        stopRecentFocusMove(camera, st);
    }
}

void runOne(CameraObject* object, int32_t camera, const PtzSession& s, const PtzCommand& cmd,
            CommandWorkerState& st) {
    // recorded_only stops, queued by stopRecordedMoves, never run as ordinary commands, even with
    // a valid session.
    if (s.valid && !cmd.recorded_only)
        executeCommand(object, camera, s, cmd, st);
    else
        stopWhatMoves(camera, cmd, st);
}

// Exit: waiting stops go first, whatever else was queued; then the back end
// stops what it still records and closes its session.
std::vector<PtzCommand> waitingStops(const ControlState& c) REQUIRES(c.lock) {
    std::vector<PtzCommand> stops;
    for (const PtzCommand& cmd : c.queue) {
        // Queue order is kept among the stops.
        if (isStop(cmd) || isFocusStop(cmd)) stops.push_back(cmd);
    }
    return stops;
}

// Runs without the control lock.
void exitWork(CameraObject* object, int32_t camera, CommandWorkerState& st, const PtzSession& s,
              const std::vector<PtzCommand>& stops) {
    for (const PtzCommand& cmd : stops) runOne(object, camera, s, cmd, st);
    if (st.backend) st.backend->shutdown();
}

void commandWorker(CameraObject* object, int32_t camera) {
    CommandWorkerState st;
    ControlState& c = object->control;
    UniqueLock lock(c.lock);
    for (;;) {
        // Checked before the queue, so an exit request wins over any waiting commands;
        // waitingStops later recovers the stops among them.
        if (c.exit_requested) break;
        if (!c.queue.empty()) {
            PtzCommand cmd = c.queue.front();
            c.queue.pop_front();
            // While the camera is not accepting, a default-constructed session is passed instead.
            PtzSession s = c.accepting ? buildPtzSession(c) : PtzSession{};
            // Unlocked during the request so other threads can queue commands and
            // stopRecordedMoves can run meanwhile.
            lock.unlock();
            runOne(object, camera, s, cmd, st);
            lock.lock();
            continue;
        }
        // With no back end or no deadline the worker waits until it is notified.
        std::optional<int64_t> deadline = st.backend ? st.backend->nextDeadline() : std::nullopt;
        if (!deadline) {
            c.cond.wait(lock.native());
            continue;
        }
        // Early or spurious wakes only loop again, rechecking exit and queue first.
        if (monotonicMs() < *deadline) {
            c.cond.wait_until(lock.native(), steadyAt(*deadline));
            continue;
        }
        // Read under the lock and passed as a snapshot, since the idle work runs unlocked.
        bool accepting = c.accepting;
        lock.unlock();
        st.backend->idleWork(accepting);
        lock.lock();
    }
    const std::vector<PtzCommand> stops = waitingStops(c);
    // A session is built only when there are stops to send and the camera still accepts.
    const PtzSession s = (c.accepting && !stops.empty()) ? buildPtzSession(c) : PtzSession{};
    lock.unlock();
    exitWork(object, camera, st, s, stops);
    lock.lock();
    // Set under the lock before the broadcast so the predicate in stopAllMovesBeforeExit sees it.
    c.worker_exited = true;
    c.cond.notify_all();
}

bool isAnyStop(const PtzCommand& c) { return isStop(c) || isFocusStop(c); }

void queueRecordedStop(std::deque<PtzCommand>& queue, PtzCommandKind kind) {
    // Any queued command of the same kind, recorded or not, suppresses a second one.
    if (std::any_of(queue.begin(), queue.end(), [&](const PtzCommand& q) { return kindOf(q) == kind; })) return;
    PtzCommand stop;
    stop.kind = kind;
    stop.recorded_only = true;
    queue.push_back(stop);
}
}  // namespace

void startCommandWorker(CameraObject* object, int32_t camera) {
    // Armed only while the camera is wanted (checked under the life lock).
    publishWhileWanted(object, [&] {
        MutexLock guard(object->control.lock);
        if (object->control.worker.running()) return;
        // Cleared before the start so an earlier worker's flag cannot satisfy a later quit wait.
        object->control.worker_exited = false;
        // Started under the lock so two probes can never start two workers; the
        // new thread waits for the lock before it looks at the queue.
        if (!object->control.worker.start([object, camera] { commandWorker(object, camera); }))
            coreLog("[ptz] camera %d: failed to start the command worker", camera);
    });
}

void stopRecordedMoves(ControlState& c) {
    MutexLock guard(c.lock);
    // Cleared first so the worker builds no new session for anything it takes afterwards.
    c.accepting = false;
    auto& queue = c.queue;
    queue.erase(std::remove_if(queue.begin(), queue.end(), [](const PtzCommand& q) { return !isAnyStop(q); }),
                queue.end());
    if (!c.worker.running()) {
        queue.clear();  // no worker: nothing was set moving
        return;
    }
    // push_back may throw; the stops are then not queued.
    try {
        queueRecordedStop(queue, PtzCommandKind::stop);
        queueRecordedStop(queue, PtzCommandKind::focus_stop);
    } catch (const std::bad_alloc&) {
        // out of memory: the camera-side timeout ends the move
    }
    c.cond.notify_all();
}

// Two passes: the first flags and wakes every worker so they all exit in parallel; the second
// waits on each against the one shared deadline, so the total wait does not grow with the camera
// count.
void stopAllMovesBeforeExit(int64_t deadline_ms) {
    const int32_t count = cameraObjectCount();
    for (int32_t i = 0; i < count; ++i) {
        ControlState& c = cameraObject(i)->control;
        MutexLock guard(c.lock);
        c.exit_requested = true;
        c.cond.notify_all();
    }
    for (int32_t i = 0; i < count; ++i) {
        ControlState& c = cameraObject(i)->control;
        UniqueLock lock(c.lock);
        // A camera with no running worker has nothing to wait for.
        if (!c.worker.running()) continue;
        if (!c.cond.wait_until(lock.native(), steadyAt(deadline_ms), [&]() REQUIRES(c.lock) { return c.worker_exited; }))
            coreLog("[ptz] camera %d: quitting before the last PTZ stop was confirmed", i);
    }
}
