// Stopping and freeing a camera's stream states (current, pending, retired).
#include <chrono>
#include <mutex>

#include "core/camera_manager.h"
#include "core/core_log.h"

namespace {

// Tells the state's thread to stop, joins it outside the lock and leaves the
// state idle. The handle is taken out under the lock, so it is joined once.
void haltStreamThread(StreamState* state) {
    ThreadHandle thread;
    bool was_running = false;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        was_running = state->state == StreamRunState::Running;
        if (was_running) state->state = StreamRunState::Stopping;
        thread = std::move(state->thread);
        state->cond.notify_all();
    }
    thread.join();
    if (was_running) {
        std::lock_guard<std::mutex> guard(state->lock);
        state->state = StreamRunState::Idle;
        state->cond.notify_all();
    }
}

StreamState* takePending(CameraObject* object) {
    std::lock_guard<std::mutex> guard(object->lock);
    StreamState* pending = object->pending;
    object->pending = nullptr;
    return pending;
}

StreamState* takeLastRetired(CameraObject* object) {
    std::lock_guard<std::mutex> guard(object->lock);
    if (object->retired.empty()) return nullptr;
    StreamState* last = object->retired.back();
    object->retired.pop_back();
    return last;
}

}  // namespace

bool isStreaming(StreamState* state) {
    if (!state) return false;
    std::lock_guard<std::mutex> guard(state->lock);
    return state->state == StreamRunState::Running;
}

void stopStreamState(StreamState* state) {
    if (!state) return;
    haltStreamThread(state);
    std::lock_guard<std::mutex> guard(state->lock);
    std::string().swap(state->url);
}

void stopStream(CameraObject* object) {
    if (!object) return;
    discardPendingStream(object);
    if (StreamState* current = object->current.load()) haltStreamThread(current);
}

void discardPendingStream(CameraObject* object) {
    if (!object) return;
    if (StreamState* pending = takePending(object)) {
        stopStreamState(pending);
        freeStreamState(pending);
    }
    drainRetiredStreams(object);
}

void drainRetiredStreams(CameraObject* object) {
    if (!object) return;
    while (StreamState* retired = takeLastRetired(object)) {
        stopStreamState(retired);
        freeStreamState(retired);
    }
}

void freeStreamState(StreamState* state) {
    if (!state) return;
    {
        std::unique_lock<std::mutex> guard(state->release_lock);
        state->release_cond.wait_for(guard, std::chrono::milliseconds(200),
                                     [state] { return state->frames_in_flight.load() == 0; });
    }
    const uint32_t out = state->frames_in_flight.load();
    if (out != 0) {
        coreLog("[core] camera %d: %u frames still out; stream state kept", state->camera, out);
        return;
    }
    delete state;
}
