#pragma once
// One slot per camera between the stream threads and the GUI thread. A slot
// holds up to FRAME_SLOT_DEPTH frames, oldest first: frames decoded in a burst
// (two within one tick of the frame clock, or a stream thread that waited for
// the CPU and caught up) are all shown, one present interval apart, instead of
// all but the first being lost. A frame put into a full slot pushes the oldest
// out, and the pushed-out one goes back to its caller at once (to be returned
// to the core outside the slot's lock). One wake flag for all slots, so the GUI is
// woken once per drain, not once per frame.
//
// T is the payload type with members `owner` (the stream that made it) and
// `newStream` (the first frame of a new stream on the camera). Once a new
// stream's first frame was put, frames of any other stream go straight back,
// as the cell would refuse them anyway; when a marked frame is pushed out, the
// next one of the slot inherits the mark, so the cell still learns that the
// stream changed.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mutex.h"

constexpr int FRAME_SLOT_DEPTH = 3;

template <class T>
class FrameMailboxes {
public:
    explicit FrameMailboxes(int count) : slots_(static_cast<size_t>(count > 0 ? count : 0)) {}

    int count() const { return static_cast<int>(slots_.size()); }

    struct Put {
        std::unique_ptr<T> replaced;  // the frame pushed out, or the frame itself when it is refused
        bool wake = false;            // the caller must wake the GUI thread
    };

    // Any thread. Leaves item as the newest waiting frame of its camera.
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
            if (s.count == FRAME_SLOT_DEPTH) {
                out.replaced = s.popOldest();
                s.items[0]->newStream = s.items[0]->newStream || out.replaced->newStream;
                ++s.replaced;
            }
            s.items[static_cast<size_t>(s.count++)] = std::move(item);
        }
        out.wake = !wakePending_.exchange(true);
        return out;
    }

    // GUI thread, before a drain: a frame put after this wakes again.
    void beginDrain() { wakePending_.store(false); }

    bool waiting(int camera) { return waitingCount(camera) > 0; }

    int waitingCount(int camera) {
        if (camera < 0 || camera >= count()) return 0;
        Slot& s = slots_[static_cast<size_t>(camera)];
        MutexLock lock(s.mu);
        return s.count;
    }

    // True when a frame put now would push none out.
    bool hasRoom(int camera) { return camera >= 0 && camera < count() && waitingCount(camera) < FRAME_SLOT_DEPTH; }

    // The oldest waiting frame of the camera, or null.
    std::unique_ptr<T> take(int camera) {
        if (camera < 0 || camera >= count()) return nullptr;
        Slot& s = slots_[static_cast<size_t>(camera)];
        MutexLock lock(s.mu);
        return s.count > 0 ? s.popOldest() : nullptr;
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
        std::array<std::unique_ptr<T>, FRAME_SLOT_DEPTH> items GUARDED_BY(mu);  // oldest first
        int count GUARDED_BY(mu) = 0;
        decltype(T::owner) stream GUARDED_BY(mu){};  // owner of the last new-stream frame
        uint64_t replaced GUARDED_BY(mu) = 0;

        std::unique_ptr<T> popOldest() REQUIRES(mu) {
            std::unique_ptr<T> oldest = std::move(items[0]);
            for (int i = 1; i < count; ++i) items[static_cast<size_t>(i - 1)] = std::move(items[static_cast<size_t>(i)]);
            --count;
            return oldest;
        }
    };
    std::vector<Slot> slots_;
    std::atomic<bool> wakePending_{false};
};
