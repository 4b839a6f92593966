/*
 * Keeps each camera's life state and decides, under object->life_lock, whether a camera may begin
 * an attempt, start a stream, publish controls, stop or pause. Checking and acting under one lock
 * hold means a change to wanted, in_view, deleted or quitting cannot slip in between.
 * beginAttemptIfWanted treats connecting as a test-and-set, restartRunningAttempt flags
 * config_changed, and endAttempt reads that flag to either end the attempt or begin it again.
 * stopLocked is the single stop path. A stream thread never blocks on the life lock: it polls
 * try_lock, and when it has to give up it leaves pause_owed behind for the next stream thread.
 */
#include "core/camera_lifecycle.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "boundary/bridge.h"
#include "core/camera_manager.h"
#include "core/core_state.h"

namespace {

// quit and reconnecting both fall through to LifeEvent::quit, so either one leaves the camera
// idle.
LifeEvent eventOf(StopReason reason) {
    switch (reason) {
        case StopReason::disconnected: return LifeEvent::disconnected;
        case StopReason::paused: return LifeEvent::paused;
        case StopReason::deleted: return LifeEvent::deleted;
        case StopReason::quit:
        case StopReason::reconnecting: break;
    }
    return LifeEvent::quit;
}

// Null for quit and reconnecting; stopLocked returns before reading the status on quit.
const char* stopStatus(StopReason reason) {
    switch (reason) {
        case StopReason::disconnected: return "Disconnected";
        case StopReason::paused: return "Paused (not in the active view)";
        case StopReason::deleted: return "Deleted";
        case StopReason::quit:
        case StopReason::reconnecting: break;
    }
    return nullptr;
}

// The wish, and the attempt not stopped since it began. Life lock held.
bool attemptWanted(const CameraObject* object) { return cameraWanted(object) && !object->stop_requested.load(); }

// Drops every queued command and refuses new ones, under the control lock.
void closeCommandQueue(ControlState& control) {
    MutexLock guard(control.lock);
    control.accepting = false;
    control.queue.clear();
}

}  // namespace

// For example, streaming with attempt_begun stays streaming, and idle with attempt_begun becomes
// connecting. Connecting with attempt_failed becomes idle, but streaming with attempt_failed stays
// streaming, so a failed quiet reconnect keeps its stream. stream_started leaves idle and paused
// unchanged.
CameraLife nextLife(CameraLife from, LifeEvent event) {
    if (from == CameraLife::deleted) return CameraLife::deleted;
    switch (event) {
        case LifeEvent::attempt_begun:
            // A quiet reconnect of a streaming camera keeps its stream playing.
            return from == CameraLife::streaming ? CameraLife::streaming : CameraLife::connecting;
        case LifeEvent::restarted: return CameraLife::connecting;
        case LifeEvent::stream_started:
            return (from == CameraLife::connecting || from == CameraLife::streaming) ? CameraLife::streaming : from;
        case LifeEvent::attempt_failed:
            return from == CameraLife::connecting ? CameraLife::idle : from;
        case LifeEvent::disconnected: return CameraLife::idle;
        case LifeEvent::paused: return CameraLife::paused;
        case LifeEvent::deleted: return CameraLife::deleted;
        case LifeEvent::quit: return CameraLife::idle;
    }
    // Reached only for a value outside the enum.
    return from;
}

const char* cameraLifeName(CameraLife life) {
    switch (life) {
        case CameraLife::idle: return "idle";
        case CameraLife::connecting: return "connecting";
        case CameraLife::streaming: return "streaming";
        case CameraLife::paused: return "paused";
        case CameraLife::deleted: return "deleted";
    }
    return "unknown";
}

void changeLife(CameraObject* object, LifeEvent event) { object->life = nextLife(object->life, event); }

bool cameraWanted(const CameraObject* object) {
    return object->wanted.load() && object->in_view.load() && !object->deleted.load() &&
           !coreState().quitting.load();
}

bool beginAttemptIfWanted(CameraObject* object, LifeEvent event) {
    MutexLock guard(object->life_lock);
    // cameraWanted is tested first, so an unwanted camera never sets connecting. If connecting was
    // already true, the exchange leaves it true and nothing else changes.
    if (!cameraWanted(object) || object->connecting.exchange(true)) return false;
    object->stop_requested = false;
    object->config_changed = false;
    changeLife(object, event);
    return true;
}

// Example: config_changed is set, the camera is wanted and keep is false. The stream is stopped,
// life becomes connecting, connecting stays true and the result is true, so the worker runs again.
// Without the flag, connecting is cleared, and a failed attempt turns connecting into idle.
bool endAttempt(CameraObject* object, bool failed, bool keep) {
    MutexLock guard(object->life_lock);
    const bool changed = object->config_changed.exchange(false);
    if (!changed || !cameraWanted(object)) {
        if (failed) changeLife(object, LifeEvent::attempt_failed);
        object->connecting = false;
        return false;
    }
    if (keep) {
        discardPendingStream(object);
        changeLife(object, LifeEvent::attempt_begun);
    } else {
        stopStream(object);
        changeLife(object, LifeEvent::restarted);
    }
    // Clears the stop that restartRunningAttempt raised to end the previous round.
    object->stop_requested = false;
    return true;
}

bool startWhileWanted(CameraObject* object, const std::function<void()>& start) {
    MutexLock guard(object->life_lock);
    if (!attemptWanted(object)) return false;
    start();
    return true;
}

bool publishWhileWanted(CameraObject* object, const std::function<void()>& publish) {
    MutexLock guard(object->life_lock);
    // The queue is closed so an unwanted camera does not keep collecting commands.
    if (!attemptWanted(object)) {
        closeCommandQueue(object->control);
        return false;
    }
    publish();
    return true;
}

void setCameraWanted(CameraObject* object) {
    MutexLock guard(object->life_lock);
    object->wanted = true;
}

bool restartRunningAttempt(CameraObject* object) {
    MutexLock guard(object->life_lock);
    // Does nothing without a running attempt. The two flags make the attempt stop and make
    // endAttempt begin it again.
    if (!object->connecting.load()) return false;
    object->stop_requested = true;
    object->config_changed = true;
    return true;
}

namespace {

void stopLocked(CameraObject* object, int32_t camera, StopReason reason) REQUIRES(object->life_lock) {
    // A pause keeps wanted, so the camera reconnects once it is back in view. Quit also keeps it,
    // but quitting already makes cameraWanted false.
    if (reason == StopReason::disconnected || reason == StopReason::deleted) object->wanted = false;
    if (reason == StopReason::deleted) object->deleted = true;
    object->stop_requested = true;
    // Cleared so endAttempt does not restart an attempt that was stopped.
    object->config_changed = false;
    changeLife(object, eventOf(reason));
    onCameraStopping(object, camera, reason);
    stopStream(object);  // returns at once: threads are joined on teardown threads
    // On quit the GUI controls are withdrawn without clearCameraUi and no status is set.
    if (reason == StopReason::quit) {
        // The queue closes with the exit request; the worker still sends the
        // stops waiting in it, so no move outlives the program.
        {
            MutexLock control_guard(object->control.lock);
            object->control.exit_requested = true;
            object->control.cond.notify_all();
        }
        gui_set_ptz(camera, nullptr, nullptr, nullptr, 0);
        gui_set_imaging(camera, nullptr);
        return;
    }
    clearCameraUi(object, camera);
    gui_set_status(camera, stopStatus(reason));
}

}  // namespace

void stopCamera(CameraObject* object, int32_t camera, StopReason reason) {
    if (!object) return;
    MutexLock guard(object->life_lock);
    stopLocked(object, camera, reason);
}

namespace {

// The check and the stop of pauseOutOfView, life lock held.
void pauseLocked(CameraObject* object, int32_t camera) REQUIRES(object->life_lock) {
    // A camera the user disconnected or deleted was stopped then, and says so.
    if (!object->wanted.load() || object->deleted.load() || object->in_view.load()) return;
    if (coreState().quitting.load()) return;  // on_quit stopped it
    // A camera with nothing running has already stopped, and a recording one keeps its stream.
    if (!cameraRuns(object) || cameraRecording(object)) return;
    stopLocked(object, camera, StopReason::paused);
}

}  // namespace

void pauseOutOfView(CameraObject* object, int32_t camera) {
    if (!object) return;
    MutexLock guard(object->life_lock);
    pauseLocked(object, camera);
}

void pauseOutOfViewUnless(CameraObject* object, int32_t camera, const std::function<bool()>& giveUp) {
    if (!object) return;
    // try_lock instead of a blocking lock, and giveUp is checked before each try, so this thread
    // never waits on a stopper that holds the lock while joining it.
    for (;;) {
        if (giveUp()) {
            object->pause_owed = true;
            return;
        }
        if (object->life_lock.try_lock()) {
            pauseLocked(object, camera);
            object->life_lock.unlock();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void pauseIfOwed(CameraObject* object, int32_t camera, const std::function<bool()>& giveUp) {
    // The load skips a write on every packet when nothing is owed; the exchange lets only one
    // caller take an owed pause, and pauseOutOfViewUnless sets it again if it gives up.
    if (!object || !object->pause_owed.load() || !object->pause_owed.exchange(false)) return;
    pauseOutOfViewUnless(object, camera, giveUp);
}

void onCameraStopping(CameraObject*, int32_t, StopReason) {
    // Nothing yet runs on the device beyond the stream and the connect attempt.
}
