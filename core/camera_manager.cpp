#include "core/camera_manager.h"

#include <mutex>
#include <new>

#include "boundary/bridge.h"
#include "core/connection/connect_worker.h"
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

bool runWanted(const CameraObject* object) {
    return object->wanted.load() && object->in_view.load() && !object->deleted.load() &&
           !coreState().quitting.load();
}

bool hasPendingStream(CameraObject* object) {
    std::lock_guard<std::mutex> guard(object->lock);
    return object->pending != nullptr;
}

void pauseCamera(CameraObject* object, int32_t camera) {
    object->stop_requested = true;
    stopStream(object);
    clearCameraUi(object, camera);
    gui_set_status(camera, "Paused (not in the active view)");
}

}  // namespace

void updateCameraActivity(int32_t camera) {
    CameraObject* object = cameraObject(camera);
    if (!object) return;
    if (!object->wanted.load() || !object->in_view.load()) {
        const bool pending = hasPendingStream(object);
        if (!object->connecting.load() && !isStreaming(object->current.load()) && !pending) return;
        pauseCamera(object, camera);
        return;
    }
    if (coreState().quitting.load() || object->connecting.load()) return;
    if (!isStreaming(object->current.load())) reconnectCamera(camera, false);
}

void reconnectCamera(int32_t camera, bool keep) {
    CameraObject* object = cameraObject(camera);
    if (!object || object->deleted.load() || object->connecting.load() || coreState().quitting.load()) return;
    ThreadHandle previous;
    {
        std::lock_guard<std::mutex> guard(object->lock);
        if (object->connecting.load()) return;
        previous = std::move(object->connect_worker);
    }
    previous.join();  // the attempt has ended: the camera is not connecting
    if (object->connecting.load()) return;  // the ending worker began a new attempt itself
    drainRetiredStreams(object);
    if (!keep) stopStream(object);
    object->stop_requested = false;
    object->config_changed = false;
    {
        std::lock_guard<std::mutex> guard(object->lock);
        object->keep_stream = keep;
    }
    spawnConnectWorker(object, camera);
}

void spawnConnectWorker(CameraObject* object, int32_t camera) {
    if (!object) return;
    std::unique_lock<std::mutex> guard(object->lock);
    if (object->connecting.exchange(true)) return;  // an attempt is already running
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

void onConnectAttemptEnded(int32_t camera, bool failed) {
    if (failed) return;
    CameraObject* object = cameraObject(camera);
    if (!object || !runWanted(object)) return;
    if (object->connecting.load() || isStreaming(object->current.load())) return;
    discardPendingStream(object);
    object->stop_requested = false;
    object->config_changed = false;
    {
        std::lock_guard<std::mutex> guard(object->lock);
        object->keep_stream = false;
    }
    spawnConnectWorker(object, camera);
    // A pause, disconnect or delete that slipped in between the checks above and
    // the spawn either saw connecting set (and stopped the attempt itself) or is
    // seen here.
    if (!runWanted(object)) object->stop_requested = true;
}
