// Stopping and freeing stream states: the one way a stream thread is stopped
// (its handle taken out under the state's lock, joined by whoever took it) and
// the one way a stopped state is freed (once its frames came back). Entry
// points never join: the join runs on a teardown thread of its own.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>

#include "core/camera_manager.h"
#include "core/connection/stream_switch.h"
#include "core/core_log.h"
#include "platform/allocator.h"

namespace {

// How long a teardown waits for the GUI to return a state's frames before it
// leaves the state allocated (frames still out point at it).
constexpr auto FRAME_RETURN_CAP = std::chrono::seconds(2);

// Teardown threads still running, so the end of the program can wait for them.
struct TeardownCount {
    Mutex lock;
    std::condition_variable cond;
    int running GUARDED_BY(lock) = 0;
};

// Never destroyed: detached teardown threads may still count down at exit.
TeardownCount& teardowns() {
    static auto* count = new TeardownCount;
    return *count;
}

// Runs body on a teardown thread (counted); inline when no thread can be had.
void onTeardownThread(std::function<void()> body) {
    TeardownCount& count = teardowns();
    {
        MutexLock guard(count.lock);
        ++count.running;
    }
    auto counted = [body] {
        body();
        TeardownCount& c = teardowns();
        MutexLock guard(c.lock);
        --c.running;
        c.cond.notify_all();
    };
    ThreadHandle thread;
    if (thread.start(counted)) return;  // the handle detaches
    coreLog("[core] no teardown thread; stopping on the calling thread");
    counted();
}

// Marks the state stopping and takes its thread handle out under the lock, so
// exactly one stopper joins it.
ThreadHandle takeStreamThread(StreamState* s) {
    MutexLock guard(s->lock);
    if (s->state == StreamRunState::Running) s->state = StreamRunState::Stopping;
    ThreadHandle thread = std::move(s->thread);
    // A running state always has its thread; without one nothing is left to end.
    if (!thread.running() && s->state == StreamRunState::Stopping) s->state = StreamRunState::Idle;
    s->cond.notify_all();
    return thread;
}

// Joins the taken thread and leaves the state idle. A stream thread that
// stopped its own stream on the calling thread (no teardown thread could
// start) cannot join itself: its handle goes back into the state, which
// stays stopping; the thread ends by itself and the next stop joins it.
void finishStop(StreamState* s, ThreadHandle& thread) {
    if (thread.isCallingThread()) {
        MutexLock guard(s->lock);
        s->thread = std::move(thread);
        return;
    }
    thread.join();
    MutexLock guard(s->lock);
    if (s->state == StreamRunState::Stopping) s->state = StreamRunState::Idle;
    s->cond.notify_all();
}

bool framesReturned(StreamState* s, std::chrono::steady_clock::duration cap) {
    UniqueLock guard(s->release_lock);
    return s->release_cond.wait_for(guard.native(), cap, [s] { return s->frames_in_flight.load() == 0; });
}

StreamState* takePending(CameraObject* object) {
    MutexLock guard(object->lock);
    StreamState* pending = object->pending;
    object->pending = nullptr;
    return pending;
}

StreamState* takeLastRetired(CameraObject* object) {
    MutexLock guard(object->lock);
    if (object->retired.empty()) return nullptr;
    StreamState* last = object->retired.back();
    object->retired.pop_back();
    return last;
}

}  // namespace

bool isStreaming(StreamState* state) {
    if (!state) return false;
    MutexLock guard(state->lock);
    return state->state == StreamRunState::Running;
}

void requestStreamStop(StreamState* state) {
    if (!state) return;
    auto thread = std::make_shared<ThreadHandle>(takeStreamThread(state));
    if (!thread->running()) return;  // stopped already, or another stopper joins it
    onTeardownThread([state, thread] { finishStop(state, *thread); });
}

bool waitStreamIdle(StreamState* state, const std::atomic<bool>* abandon) {
    UniqueLock guard(state->lock);
    for (;;) {
        if (state->state == StreamRunState::Idle && !state->thread.running()) return true;
        if (state->state == StreamRunState::Running) return false;
        if (abandon && abandon->load()) return false;
        state->cond.wait_for(guard.native(), std::chrono::milliseconds(100));
    }
}

void stopEngine(StreamState* state) {
    if (!state) return;
    ThreadHandle thread = takeStreamThread(state);
    if (thread.running()) {
        finishStop(state, thread);
    } else {
        waitStreamIdle(state, nullptr);
    }
}

void destroyStreamState(StreamState* state) {
    if (!state) return;
    stopEngine(state);
    if (!framesReturned(state, FRAME_RETURN_CAP)) {
        coreLog("[core] camera %d: %u frames still out; stream state kept", state->camera,
                state->frames_in_flight.load());
        return;
    }
    const int32_t camera = state->camera;
    delete state;
    // The stream's decoder, scaler and frames were the largest blocks it had;
    // their pages go back now rather than stay with the allocator.
    returnFreeMemory();
    coreLog("[core] camera %d: stream state freed", camera);
}

void retireStreamState(StreamState* state) {
    if (!state) return;
    // Marked stopping at once; the join and the free run on the teardown thread.
    auto thread = std::make_shared<ThreadHandle>(takeStreamThread(state));
    onTeardownThread([state, thread] {
        if (thread->running()) finishStop(state, *thread);
        destroyStreamState(state);
    });
}

void stopStream(CameraObject* object) {
    if (!object) return;
    discardPendingStream(object);
    requestStreamStop(object->current.load());
}

void discardPendingStream(CameraObject* object) {
    if (!object) return;
    retireStreamState(takePending(object));
    drainRetiredStreams(object);
}

void drainRetiredStreams(CameraObject* object) {
    if (!object) return;
    while (StreamState* retired = takeLastRetired(object)) retireStreamState(retired);
}

bool waitForTeardowns(std::chrono::milliseconds timeout) {
    TeardownCount& count = teardowns();
    UniqueLock guard(count.lock);
    return count.cond.wait_for(guard.native(), timeout, [&count]() REQUIRES(count.lock) { return count.running == 0; });
}
