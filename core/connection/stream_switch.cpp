// Hard (re)start of a stream engine and the seamless switch to a new address;
// a replaced stream is stopped and freed by core/stream_teardown.cpp.
#include "core/connection/stream_switch.h"

#include <new>

#include "boundary/bridge.h"
#include "core/camera_manager.h"
#include "core/connection/stream_engine.h"
#include "core/connection/stream_frames.h"
#include "core/core_log.h"
#include "core/core_state.h"

Status startEngine(StreamState* s, std::string_view url) {
    stopEngine(s);
    std::string copy;
    try {
        copy.assign(url);
    } catch (const std::bad_alloc&) {
        return CoreError::OutOfMemory;
    }
    MutexLock guard(s->lock);
    s->url = std::move(copy);
    s->state = StreamRunState::Running;
    if (!s->thread.start([s] { streamThread(s); })) {
        s->state = StreamRunState::Idle;
        return CoreError::Unexpected;
    }
    return {};
}

Status startSeamlessSwitch(CameraObject* object, int32_t camera, std::string_view url, uint64_t profile) {
    discardPendingStream(object);
    auto* candidate = new (std::nothrow) StreamState(camera);
    if (!candidate) return CoreError::OutOfMemory;
    candidate->profile = profile;
    candidate->seamless_candidate = true;
    candidate->muted = true;
    candidate->first_frame_callback = onSwitchFirstFrame;
    candidate->failure_callback = onSwitchFailed;
    // Published before its thread starts: a stream that fails (or shows its
    // first frame) at once finds itself pending and is handled as such.
    {
        MutexLock guard(object->lock);
        object->pending = candidate;
    }
    if (Status st = startEngine(candidate, url); !st) {
        bool ours = false;  // else a discard took it out and frees it
        {
            MutexLock guard(object->lock);
            ours = object->pending == candidate;
            if (ours) object->pending = nullptr;
        }
        if (ours) delete candidate;
        return st;
    }
    return {};
}

void onSwitchFirstFrame(StreamState* candidate) {
    CameraObject* object = cameraObject(candidate->camera);
    if (!object) return;
    StreamState* old = nullptr;
    {
        MutexLock guard(object->lock);
        if (object->pending != candidate) {
            // Not published yet (or being discarded): look again at the next frame.
            candidate->first_frame_done = false;
            return;
        }
        old = object->current.exchange(candidate);
        object->pending = nullptr;
        object->chosen_profile = candidate->profile;
    }
    if (old) old->muted = true;
    candidate->seamless_candidate = false;
    candidate->muted = false;
    candidate->new_stream = true;
    gui_set_status(candidate->camera,
                   candidate->hardware_decode.load() ? "Streaming (VAAPI)" : "Streaming (software)");
    coreLog("[core] camera %d: seamless stream switch: first frame in, taking over", candidate->camera);
    // The replaced stream's last frame comes back only after this thread
    // posts the next one: it is stopped and freed on a teardown thread.
    if (old) retireStreamState(old);
}

void onSwitchFailed(StreamState* candidate) {
    CameraObject* object = cameraObject(candidate->camera);
    if (!object) return;
    bool wasPending = false;
    {
        MutexLock guard(object->lock);
        if (object->pending == candidate) {
            object->pending = nullptr;
            wasPending = true;
            // The stream that still plays keeps its profile as the chosen one.
            object->chosen_profile = object->current.load()->profile;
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
