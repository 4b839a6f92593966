// The recording entry points: a request left in the camera's current stream,
// which its stream thread acts on.
#include <mutex>
#include <new>
#include <string>

#include "boundary/bridge.h"
#include "boundary/coded_values.h"
#include "core/camera_manager.h"
#include "core/control_entry_points.h"
#include "core/connection/recorder.h"
#include "core/core_state.h"

namespace entry_points {

namespace {

enum class RecordRequest { Stored, AlreadyPending, NotRunning, OutOfMemory };

RecordRequest storeRecordRequest(StreamState* state, const char* path, int32_t record_format) {
    MutexLock guard(state->lock);
    // A recorder that ended by itself (its file could not be made) waits only
    // to be freed by the stream thread, which does so before the next start.
    const bool running = state->recorder && !recorderEnded(state->recorder);
    if (running || state->record_requested || state->record_starting) return RecordRequest::AlreadyPending;
    if (state->state != StreamRunState::Running) return RecordRequest::NotRunning;
    try {
        std::string copy(path);
        state->record_path.swap(copy);
    } catch (const std::bad_alloc&) {
        return RecordRequest::OutOfMemory;
    }
    state->record_format = record_format;
    state->record_requested = true;
    return RecordRequest::Stored;
}

}  // namespace

void on_record_start(void*, int32_t camera, const char* path, int32_t record_format) {
    CameraObject* object = cameraObject(camera);
    if (!object || !path) return;
    switch (storeRecordRequest(object->current.load(), path, record_format)) {
        case RecordRequest::NotRunning:
            // The GUI waits for every start's outcome: a refused one ends there.
            gui_set_status(camera, "Not streaming - connect the camera first");
            gui_set_recording_detail(camera, RECORDING_FAILED, path, "the camera is not streaming");
            break;
        case RecordRequest::OutOfMemory:
            gui_set_recording(camera, RECORDING_FAILED, path);
            break;
        case RecordRequest::Stored:
        case RecordRequest::AlreadyPending:
            break;
    }
}

void on_record_stop(void*, int32_t camera) {
    CameraObject* object = cameraObject(camera);
    if (!object) return;
    StreamState* state = object->current.load();
    std::string cancelled;
    bool wasWaiting = false;
    {
        MutexLock guard(state->lock);
        if (state->record_requested) {
            state->record_requested = false;
            cancelled.swap(state->record_path);
            wasWaiting = true;
        }
    }
    state->stop_record_requested = true;
    // A start the stream thread had not taken yet: nothing was recorded, and
    // no recorder will report it.
    if (!wasWaiting) return;
    gui_set_recording(camera, RECORDING_EMPTY, cancelled.c_str());
    onRecordingEnded(camera);
}

}  // namespace entry_points
