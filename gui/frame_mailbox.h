#pragma once
// One slot per camera between the stream threads and the GUI thread: only the
// newest frame waits. A newer frame replaces the waiting one, and the replaced
// one goes back to its caller at once (to be returned to the core outside the
// slot's lock). One wake flag for all slots, so the GUI is woken once per
// drain, not once per frame.
//
// T is the payload type with members `owner` (the stream that made it) and
// `newStream` (the first frame of a new stream on the camera). Once a new
// stream's first frame was put, frames of any other stream go straight back,
// as the cell would refuse them anyway; a replacement of the same stream
// inherits the mark, so the cell still learns that the stream changed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mutex.h"

template <class T>
class FrameMailboxes {
public:
    explicit FrameMailboxes(int count) : slots_(static_cast<size_t>(count > 0 ? count : 0)) {}

    int count() const { return static_cast<int>(slots_.size()); }

    struct Put {
        std::unique_ptr<T> replaced;  // the older frame, or the frame itself when the camera is out of range
        bool wake = false;            // the caller must wake the GUI thread
    };

    // Any thread. Leaves item as the only waiting frame of its camera.
    Put put(int camera, std::unique_ptr<T> item) {
        Put out;
        if (camera < 0 || camera >= count()) {
            out.replaced = std::move(item);
            return out;
        }
        Slot& s = slots_[static_cast<size_t>(camera)];
        {
            MutexLock lock(s.mu);
            if (item->newStream) s.stream = item->owner;
            if (s.stream && item->owner != s.stream) {
                ++s.replaced;
                out.replaced = std::move(item);
                return out;
            }
            if (s.item) {
                item->newStream = item->newStream || s.item->newStream;
                ++s.replaced;
            }
            out.replaced = std::move(s.item);
            s.item = std::move(item);
        }
        out.wake = !wakePending_.exchange(true);
        return out;
    }

    // GUI thread, before a drain: a frame put after this wakes again.
    void beginDrain() { wakePending_.store(false); }

    bool waiting(int camera) {
        if (camera < 0 || camera >= count()) return false;
        Slot& s = slots_[static_cast<size_t>(camera)];
        MutexLock lock(s.mu);
        return s.item != nullptr;
    }

    // The waiting frame of the camera, or null.
    std::unique_ptr<T> take(int camera) {
        if (camera < 0 || camera >= count()) return nullptr;
        Slot& s = slots_[static_cast<size_t>(camera)];
        MutexLock lock(s.mu);
        return std::move(s.item);
    }

    // Frames replaced in the camera's slot since start.
    uint64_t replacedCount(int camera) {
        if (camera < 0 || camera >= count()) return 0;
        Slot& s = slots_[static_cast<size_t>(camera)];
        MutexLock lock(s.mu);
        return s.replaced;
    }

private:
    struct Slot {
        Mutex mu;
        std::unique_ptr<T> item GUARDED_BY(mu);
        decltype(T::owner) stream GUARDED_BY(mu){};  // owner of the last new-stream frame
        uint64_t replaced GUARDED_BY(mu) = 0;
    };
    std::vector<Slot> slots_;
    std::atomic<bool> wakePending_{false};
};
