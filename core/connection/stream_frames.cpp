/*
 * Counts frames lent to the GUI with an atomic slot counter capped at MAX_FRAMES_IN_FLIGHT and
 * recycles their NV12 buffers through a spare pool per stream. The stream thread reserves a slot
 * and takes a pooled or new buffer; on return the buffer goes back to the pool, or is freed when
 * the pool is full, and the slot is given back under release_lock, which wakes
 * waitForFramesReturned once the count reaches zero.
 */
#include "core/connection/stream_frames.h"

#include <new>

extern "C" {
#include <libavutil/frame.h>
}

#include "boundary/limits.h"
#include "core/connection/stream_nv12.h"

bool reserveFrameSlot(StreamState* s) {
    uint32_t v = s->frames_in_flight.load();
    // A compare-exchange loop keeps two reservers from both passing the cap; a failed exchange
    // reloads v and the check repeats.
    while (v < MAX_FRAMES_IN_FLIGHT) {
        if (s->frames_in_flight.compare_exchange_weak(v, v + 1)) return true;
    }
    return false;
}

void notifyFrameReleased(StreamState* s) {
    if (!s) return;
    MutexLock guard(s->release_lock);
    uint32_t v = s->frames_in_flight.load();
    // The count stops at zero, so an extra release leaves it at zero instead of wrapping.
    while (v > 0 && !s->frames_in_flight.compare_exchange_weak(v, v - 1)) {
    }
    s->release_cond.notify_all();
}

void waitForFramesReturned(StreamState* s) {
    UniqueLock lock(s->release_lock);
    s->release_cond.wait(lock.native(), [s] { return s->frames_in_flight.load() == 0; });
}

FramePool::~FramePool() {
    MutexLock guard(mu);
    for (FrameBuffer* buffer : spare) freeFrameBuffer(buffer);
    spare.clear();
}

FrameBuffer* allocFrameBuffer(std::size_t len) {
    auto* buffer = new (std::nothrow) FrameBuffer;
    if (!buffer) return nullptr;
    // The padding is libswscale's, which may write whole blocks past the picture.
    buffer->data = new (std::nothrow) uint8_t[len + NV12_TAIL_PADDING];
    if (!buffer->data) {
        delete buffer;
        return nullptr;
    }
    buffer->len = len;
    buffer->capacity = len;
    return buffer;
}

FrameBuffer* takeFrameBuffer(StreamState* s, std::size_t len) {
    FrameBuffer* buffer = nullptr;
    {
        MutexLock guard(s->pool.mu);
        if (!s->pool.spare.empty()) {
            buffer = s->pool.spare.back();
            s->pool.spare.pop_back();
        }
    }
    // A spare too small for a grown picture is freed rather than kept, and a new buffer of exactly
    // len bytes is allocated.
    if (buffer && buffer->capacity >= len) {
        buffer->len = len;
        return buffer;
    }
    freeFrameBuffer(buffer);  // too small: the picture grew
    s->pool_misses.fetch_add(1);
    return allocFrameBuffer(len);
}

void freeFrameBuffer(FrameBuffer* buffer) {
    if (!buffer) return;
    delete[] buffer->data;
    delete buffer;
}

void releaseFrameBuffer(StreamState* owner, FrameBuffer* buffer) {
    if (owner && buffer) {
        MutexLock guard(owner->pool.mu);
        if (owner->pool.spare.size() < MAX_FRAMES_IN_FLIGHT) {
            owner->pool.spare.push_back(buffer);
            buffer = nullptr;
        }
    }
    freeFrameBuffer(buffer);
    notifyFrameReleased(owner);
}

void releaseHardwareFrame(StreamState* owner, AVFrame* frame) {
    av_frame_free(&frame);
    notifyFrameReleased(owner);
}
