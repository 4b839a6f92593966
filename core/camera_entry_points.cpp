#include "core/camera_entry_points.h"

#include <memory>
#include <mutex>

#include "boundary/bridge.h"
#include "core/camera_lifecycle.h"
#include "core/camera_manager.h"
#include "core/config/closing_claim.h"
#include "core/connection/stream_frames.h"
#include "core/core_log.h"
#include "core/core_state.h"

namespace entry_points {

void on_ready(void*) {
    const int32_t objects = cameraObjectCount();
    coreLog("[core] on_ready: %d cameras", objects);
    auto state = std::make_unique<StateSnapshot>();
    gui_get_state(state.get());
    for (int32_t i = 0; i < objects && i < state->camera_count && i < MAX_CAMERAS; ++i) {
        if (!state->cameras[i].connect) continue;
        setCameraWanted(cameraObject(i));
        updateCameraActivity(i);
    }
}

void on_quit(void*) {
    coreState().quitting = true;
    // The window's last save was handed over just before: later starts wait only for it.
    letGoOfClaimOnceSaved();
    const int32_t objects = cameraObjectCount();
    for (int32_t i = 0; i < objects; ++i) stopCamera(cameraObject(i), i, StopReason::quit);
}

void on_connect(void*, int32_t camera) {
    CameraObject* object = cameraObject(camera);
    if (!object) return;
    setCameraWanted(object);
    updateCameraActivity(camera);
}

void on_disconnect(void*, int32_t camera) {
    CameraObject* object = cameraObject(camera);
    if (!object) return;
    stopCamera(object, camera, StopReason::disconnected);
}

// A camera that is not wanted (disconnected, deleted, out of view) is left
// alone: reconnectCamera begins an attempt only for a wanted camera.
void on_refresh(void*, int32_t camera, int32_t) { reconnectCamera(camera, true); }

void on_focus_view(void*, int32_t camera, int32_t on) {
    CameraObject* object = cameraObject(camera);
    if (!object) return;
    object->focus_view = on != 0;
    // Only a streaming camera reconnects, so the connect picks its profile anew.
    if (isStreaming(object->current.load())) reconnectCamera(camera, true);
}

void on_stream_override(void*, int32_t camera, int32_t profile) {
    CameraObject* object = cameraObject(camera);
    if (!object) return;
    object->stream_override = profile;
    if (isStreaming(object->current.load()) && !object->focus_view.load()) reconnectCamera(camera, true);
}

void on_active_view(void*, const uint32_t* cameras, int32_t count) {
    CoreState& core = coreState();
    for (auto& flag : core.active_view) flag = false;
    core.view_set = true;
    const int32_t objects = cameraObjectCount();
    for (int32_t k = 0; cameras && k < count; ++k) {
        const uint32_t v = cameras[k];
        if (v < MAX_CAMERAS) core.active_view[v] = true;
    }
    for (int32_t i = 0; i < objects; ++i) {
        CameraObject* object = cameraObject(i);
        MutexLock guard(object->life_lock);
        object->in_view = core.active_view[static_cast<size_t>(i)].load();
    }
    for (int32_t i = 0; i < objects; ++i) updateCameraActivity(i);
}

void on_device_reset(void*) {
    const int32_t objects = cameraObjectCount();
    for (int32_t i = 0; i < objects; ++i) {
        if (!isStreaming(cameraObject(i)->current.load())) continue;
        coreLog("[core] device reset: restarting camera %d", i);
        reconnectCamera(i, false);
    }
}

// The frame is freed and its slot given back (see stream_frames.h).
void on_release_frame(void*, int32_t, StreamState* owner, AVFrame* frame) { releaseHardwareFrame(owner, frame); }

void on_release_buffer(void*, int32_t, StreamState* owner, FrameBuffer* buffer) {
    if (!buffer) return;  // nothing was handed out
    releaseFrameBuffer(owner, buffer);
}

}  // namespace entry_points
