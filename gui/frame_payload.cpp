#include "gui/frame_payload.h"

#include "gui/bridge_state.h"

void releaseFrameToCore(bool hardware, int camera, StreamState* owner, void* frame) {
    if (hardware) {
        if (guiCallbacks.on_release_frame)
            guiCallbacks.on_release_frame(coreContext, camera, owner, static_cast<AVFrame*>(frame));
    } else {
        if (guiCallbacks.on_release_buffer)
            guiCallbacks.on_release_buffer(coreContext, camera, owner, static_cast<FrameBuffer*>(frame));
    }
}

FramePayload::~FramePayload() { giveBack(); }

void FramePayload::giveBack() {
    if (done_) return;
    done_ = true;
    releaseFrameToCore(hardware, camera, owner, frame);
}
