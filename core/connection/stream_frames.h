#pragma once
// Frames in flight between a stream and the GUI: the slot count (at most 4),
// the NV12 buffers of software frames, and their return.

#include <cstddef>
#include <cstdint>

#include "core/runtime_records.h"

struct AVFrame;

// Takes a slot when fewer than MAX_FRAMES_IN_FLIGHT frames are out.
bool reserveFrameSlot(StreamState* s);

// Gives a slot back and wakes a teardown waiting for the last frame; the
// decrement happens under the release lock so a waiter never frees the state
// while the notifier still touches it. The stream calls this for a slot it
// took but posted nothing with; the release entry points count a returned
// frame down with their own helper (camera_entry_points.cpp), not with this.
void notifyFrameReleased(StreamState* s);

// Waits until every frame of the state has come back.
void waitForFramesReturned(StreamState* s);

// An NV12 holder with a picture of len bytes (plus the conversion's tail
// padding), or null when out of memory.
FrameBuffer* allocFrameBuffer(std::size_t len);
void freeFrameBuffer(FrameBuffer* buffer);

// A buffer for a picture of len bytes from the stream's pool, or a new one
// (counted as a pool miss); null when out of memory. Stream thread.
FrameBuffer* takeFrameBuffer(StreamState* s, std::size_t len);

// The whole return of one frame: back to its stream's pool (or freed when the
// pool is full), then notifyFrameReleased.
void releaseFrameBuffer(StreamState* owner, FrameBuffer* buffer);
void releaseHardwareFrame(StreamState* owner, AVFrame* frame);
