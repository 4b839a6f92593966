#include "core/camera_manager.h"

#include <mutex>
#include <new>

#include "boundary/bridge.h"
#include "core/camera_lifecycle.h"
#include "core/connection/connect_worker.h"
#include "core/connection/recorder.h"
#include "core/core_log.h"
#include "core/core_state.h"

Result<CameraObject*> addCamera() {
    CoreState& core = coreState();
    const int32_t index = core.camera_count.load(std::memory_order_acquire);
    if (index >= MAX_CAMERAS) return CoreError::OutOfMemory;
    auto* object = new (std::nothrow) CameraObject();
    if (!object) return CoreError::OutOfMemory;
    auto* first = new (std::nothrow) StreamState(index);
    if (!first) {
        delete object;
        return CoreError::OutOfMemory;
    }
    object->current.store(first);
    // Fill the slot first, then publish the count: readers never see an empty slot.
    core.cameras[static_cast<size_t>(index)] = object;
    core.camera_count.store(index + 1, std::memory_order_release);
    return object;
}

namespace {

// Starts the worker of an attempt that beginAttemptIfWanted began.
void launchConnectWorker(CameraObject* object, int32_t camera) {
    UniqueLock guard(object->lock);
    ThreadHandle worker;
    if (!worker.start([camera] { connectWorkerMain(camera); })) {
        object->connecting = false;
        guard.unlock();
        coreLog("[core] camera %d: failed to start the connect worker", camera);
        gui_set_status(camera, "Connect failed (worker thread)");
        return;
    }
    // Stored while the lock is still held, so the new worker finds its own
    // handle here. A finished predecessor nobody joined is detached by the move.
    object->connect_worker = std::move(worker);
}

}  // namespace

bool cameraRuns(CameraObject* object) {
    MutexLock guard(object->lock);
    return object->connecting.load() || object->pending != nullptr || isStreaming(object->current.load());
}

bool cameraRecording(CameraObject* object) {
    MutexLock guard(object->lock);
    StreamState* s = object->current.load();
    MutexLock stream_guard(s->lock);
    return s->record_requested || s->record_starting || (s->recorder && !recorderEnded(s->recorder));
}

void onRecordingEnded(int32_t camera) { pauseOutOfView(cameraObject(camera), camera); }

void updateCameraActivity(int32_t camera) {
    CameraObject* object = cameraObject(camera);
    if (!object) return;
    // A camera the user disconnected or deleted was stopped then, and says so.
    if (!object->wanted.load() || object->deleted.load()) return;
    if (!object->in_view.load()) {
        pauseOutOfView(object, camera);
        return;
    }
    if (coreState().quitting.load() || object->connecting.load()) return;
    if (!isStreaming(object->current.load())) reconnectCamera(camera, false);
}

void reconnectCamera(int32_t camera, bool keep) {
    CameraObject* object = cameraObject(camera);
    if (!object) return;
    // A camera that is not wanted, or already connecting, is left as it is.
    if (!beginAttemptIfWanted(object, keep ? LifeEvent::attempt_begun : LifeEvent::restarted)) return;
    onCameraStopping(object, camera, StopReason::reconnecting);
    drainRetiredStreams(object);
    if (!keep) stopStream(object);  // returns at once; the attempt waits for the old thread
    {
        MutexLock guard(object->lock);
        object->keep_stream = keep;
    }
    launchConnectWorker(object, camera);
}

void spawnConnectWorker(CameraObject* object, int32_t camera) {
    if (!object || !beginAttemptIfWanted(object, LifeEvent::attempt_begun)) return;
    launchConnectWorker(object, camera);
}

void onConnectAttemptEnded(int32_t camera, bool failed) {
    if (failed) return;
    CameraObject* object = cameraObject(camera);
    if (!object || !cameraWanted(object)) return;
    if (object->connecting.load() || isStreaming(object->current.load())) return;
    discardPendingStream(object);
    // A pause, disconnect or delete that slipped in after the checks above is
    // seen here, under the life lock.
    if (!beginAttemptIfWanted(object, LifeEvent::restarted)) return;
    {
        MutexLock guard(object->lock);
        object->keep_stream = false;
    }
    launchConnectWorker(object, camera);
}
