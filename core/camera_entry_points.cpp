#include "core/camera_entry_points.h"

#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/frame.h>
}

#include "boundary/bridge.h"
#include "core/camera_manager.h"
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
        cameraObject(i)->wanted = true;
        updateCameraActivity(i);
    }
}

void on_quit(void*) {
    coreState().quitting = true;
    const int32_t objects = cameraObjectCount();
    for (int32_t i = 0; i < objects; ++i) {
        CameraObject* object = cameraObject(i);
        object->stop_requested = true;
        stopStream(object);
        std::lock_guard<std::mutex> guard(object->control.lock);
        object->control.exit_requested = true;
        object->control.cond.notify_all();
    }
}

void on_connect(void*, int32_t camera) {
    CameraObject* object = cameraObject(camera);
    if (!object) return;
    object->wanted = true;
    updateCameraActivity(camera);
}

void on_disconnect(void*, int32_t camera) {
    CameraObject* object = cameraObject(camera);
    if (!object) return;
    object->wanted = false;
    object->stop_requested = true;
    object->config_changed = false;
    stopStream(object);
    clearCameraUi(object, camera);
    gui_set_status(camera, "Disconnected");
}

void on_refresh(void*, int32_t camera, int32_t) {
    if (!cameraObject(camera)) return;
    reconnectCamera(camera, true);
}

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
    for (int32_t i = 0; i < objects; ++i) cameraObject(i)->in_view = false;
    for (int32_t k = 0; cameras && k < count; ++k) {
        const uint32_t v = cameras[k];
        if (v >= MAX_CAMERAS) continue;
        core.active_view[v] = true;
        if (CameraObject* object = cameraObject(static_cast<int32_t>(v))) object->in_view = true;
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

namespace {

// One frame came back: count it down (never below zero, so a stray double
// release cannot wrap the counter and block the stream) and wake a teardown
// that waits for the last one. The count changes under the release lock, so a
// waiter cannot free the state while this still touches it.
void frameReturned(StreamState* owner) {
    std::lock_guard<std::mutex> guard(owner->release_lock);
    uint32_t out = owner->frames_in_flight.load();
    while (out != 0 && !owner->frames_in_flight.compare_exchange_weak(out, out - 1)) {
    }
    owner->release_cond.notify_all();
}

// A software picture and its holder, as the stream allocated them (new[] and new).
void freePicture(FrameBuffer* buffer) {
    delete[] buffer->data;  // null for an empty picture
    delete buffer;
}

}  // namespace

void on_release_frame(void*, int32_t, StreamState* owner, AVFrame* frame) {
    if (frame) av_frame_free(&frame);
    if (owner) frameReturned(owner);
}

void on_release_buffer(void*, int32_t, StreamState* owner, FrameBuffer* buffer) {
    if (!owner || !buffer) return;
    freePicture(buffer);
    frameReturned(owner);
}

}  // namespace entry_points
