// Hard (re)start of a stream engine, the seamless switch to a new address,
// and the teardown of a replaced stream once the GUI returned its frames.
#include "core/connection/stream_switch.h"

#include <chrono>
#include <new>
#include <thread>

#include "boundary/bridge.h"
#include "core/camera_manager.h"
#include "core/connection/stream_engine.h"
#include "core/connection/stream_frames.h"
#include "core/core_log.h"
#include "core/core_state.h"

namespace {

void retireStreamThread(StreamState* s) { destroyStreamState(s); }

// A replaced stream is torn down on a thread of its own: its last frame comes
// back only after the candidate's thread posts the next one.
void startTeardown(StreamState* old) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        ThreadHandle teardown;
        if (teardown.start([old] { retireStreamThread(old); })) return;  // the handle detaches
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // No thread to be had: stop the old engine here and leave the record
    // allocated, since frames the GUI still holds point at it.
    stopEngine(old);
    coreLog("[stream] camera %d: no teardown thread; replaced stream stopped and left allocated", old->camera);
}

}  // namespace

void stopEngine(StreamState* s) {
    ThreadHandle thread;
    bool tookThread = false;
    {
        std::lock_guard<std::mutex> guard(s->lock);
        bool wasRunning = s->state == StreamRunState::Running;
        if (wasRunning) s->state = StreamRunState::Stopping;
        tookThread = wasRunning || s->thread.running();
        thread = std::move(s->thread);  // only one stopper gets the handle
        s->cond.notify_all();
    }
    thread.join();
    if (!tookThread) return;
    std::lock_guard<std::mutex> guard(s->lock);
    if (s->state == StreamRunState::Stopping && !s->thread.running()) s->state = StreamRunState::Idle;
    s->cond.notify_all();
}

Status startEngine(StreamState* s, std::string_view url) {
    stopEngine(s);
    std::string copy;
    try {
        copy.assign(url);
    } catch (const std::bad_alloc&) {
        return CoreError::OutOfMemory;
    }
    std::lock_guard<std::mutex> guard(s->lock);
    s->url = std::move(copy);
    s->state = StreamRunState::Running;
    if (!s->thread.start([s] { streamThread(s); })) {
        s->state = StreamRunState::Idle;
        return CoreError::Unexpected;
    }
    return {};
}

Status startSeamlessSwitch(CameraObject* object, int32_t camera, std::string_view url) {
    discardPendingStream(object);
    auto* candidate = new (std::nothrow) StreamState(camera);
    if (!candidate) return CoreError::OutOfMemory;
    candidate->seamless_candidate = true;
    candidate->muted = true;
    candidate->first_frame_callback = onSwitchFirstFrame;
    candidate->failure_callback = onSwitchFailed;
    if (Status st = startEngine(candidate, url); !st) {
        delete candidate;
        return st;
    }
    std::lock_guard<std::mutex> guard(object->lock);
    object->pending = candidate;
    return {};
}

void onSwitchFirstFrame(StreamState* candidate) {
    CameraObject* object = cameraObject(candidate->camera);
    if (!object) return;
    StreamState* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(object->lock);
        if (object->pending != candidate) {
            // Not published yet (or being discarded): look again at the next frame.
            candidate->first_frame_done = false;
            return;
        }
        old = object->current.exchange(candidate);
        object->pending = nullptr;
    }
    if (old) old->muted = true;
    candidate->seamless_candidate = false;
    candidate->muted = false;
    candidate->new_stream = true;
    gui_set_status(candidate->camera,
                   candidate->hardware_decode.load() ? "Streaming (VAAPI)" : "Streaming (software)");
    coreLog("[core] camera %d: seamless stream switch: first frame in, taking over", candidate->camera);
    if (old) startTeardown(old);
}

void onSwitchFailed(StreamState* candidate) {
    CameraObject* object = cameraObject(candidate->camera);
    if (!object) return;
    bool wasPending = false;
    {
        std::lock_guard<std::mutex> guard(object->lock);
        if (object->pending == candidate) {
            object->pending = nullptr;
            wasPending = true;
            try {
                object->retired.push_back(candidate);
            } catch (const std::bad_alloc&) {
                // The list cannot grow: the candidate stays unlisted.
            }
        }
        // Not pending: whoever took it out (a discard) stops and frees it.
    }
    if (wasPending) gui_set_status(candidate->camera, "Stream switch failed; keeping current stream");
}

void destroyStreamState(StreamState* s) {
    stopEngine(s);
    waitForFramesReturned(s);
    stopStreamState(s);
    delete s;
}
