#pragma once
// Entry points of the camera manager: readiness, quit, connect and disconnect,
// refresh, focus view, stream override, active view, device reset and the
// return of frames. All but the two release entry points run on the GUI thread.
#include <cstdint>

#include "boundary/core_callbacks.h"

namespace entry_points {

void on_ready(void* ctx);
void on_quit(void* ctx);
void on_connect(void* ctx, int32_t camera);
void on_disconnect(void* ctx, int32_t camera);
void on_refresh(void* ctx, int32_t camera, int32_t unused);
void on_focus_view(void* ctx, int32_t camera, int32_t on);
void on_device_reset(void* ctx);
void on_stream_override(void* ctx, int32_t camera, int32_t profile);
void on_active_view(void* ctx, const uint32_t* cameras, int32_t count);
// Any thread.
void on_release_frame(void* ctx, int32_t camera, StreamState* owner, AVFrame* frame);
void on_release_buffer(void* ctx, int32_t camera, StreamState* owner, FrameBuffer* buffer);

}  // namespace entry_points
