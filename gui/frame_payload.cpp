#include "gui/frame_payload.h"

#include "gui/core_link.h"

void releaseFrameToCore(bool hardware, int camera, StreamState* owner, void* frame) {
    if (hardware)
        CoreLink::releaseFrame(camera, owner, static_cast<AVFrame*>(frame));
    else
        CoreLink::releaseBuffer(camera, owner, static_cast<FrameBuffer*>(frame));
}

FramePayload::~FramePayload() { giveBack(); }

void FramePayload::giveBack() {
    if (done_) return;
    done_ = true;
    releaseFrameToCore(hardware, camera, owner, frame);
}
