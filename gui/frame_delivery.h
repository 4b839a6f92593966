#pragma once
// The bridge's frame mailboxes (a few waiting frames per camera, oldest
// first), as the GUI thread sees them. The frame clock drains them.
#include <cstdint>
#include <memory>

struct FramePayload;

// Called at the start of a frame clock tick: a frame posted after this wakes
// the GUI thread again.
void beginFrameDrain();
bool frameWaiting(int camera);
std::unique_ptr<FramePayload> takeFrame(int camera);
// Frames replaced by a newer one before the GUI took them, since start.
uint64_t framesReplaced(int camera);
// Returns every waiting frame of the camera to the core.
void giveBackFrames(int camera);
// Returns every waiting frame to the core (closing, or nobody to show them).
void flushFrames();
