/*
 * Returns a decoded frame to the core exactly once: through giveBack, from the destructor, or by
 * lending a software buffer to a LentPicture that later gives it back itself. done_ marks the
 * frame as settled, whichever path took it.
 */
#include "gui/frame_payload.h"

#include "gui/core_link.h"

void releaseFrameToCore(bool hardware, int camera, StreamState* owner, void* frame) {
    if (hardware)
        CoreLink::releaseFrame(camera, owner, static_cast<AVFrame*>(frame));
    else
        CoreLink::releaseBuffer(camera, owner, static_cast<FrameBuffer*>(frame));
}

namespace {
void giveBackBuffer(int camera, void* owner, void* buffer) {
    releaseFrameToCore(false, camera, static_cast<StreamState*>(owner), buffer);
}
}  // namespace

FramePayload::~FramePayload() { giveBack(); }

void FramePayload::giveBack() {
    if (done_) return;
    done_ = true;
    releaseFrameToCore(hardware, camera, owner, frame);
}

LentPicture FramePayload::lend() {
    // Hardware frames are never lent: the empty picture leaves the payload still owing the frame.
    if (done_ || hardware) return {};
    done_ = true;
    LentPicture::Source s;
    s.nv12 = nv12;
    s.width = width;
    s.height = height;
    s.posted = posted;
    s.giveBack = giveBackBuffer;
    s.camera = camera;
    s.owner = owner;
    s.buffer = frame;
    return LentPicture(s);
}
