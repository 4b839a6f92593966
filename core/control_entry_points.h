#pragma once
// Entry points of camera control and recording: each control call becomes one
// queued PtzCommand for the camera's command worker; the recording calls leave
// a request in the camera's current stream for its stream thread.
#include <cstdint>

#include "boundary/core_callbacks.h"

namespace entry_points {

void on_ptz_move(void* ctx, int32_t camera, float pan, float tilt, float zoom, int32_t timeout_s);
void on_ptz_nudge(void* ctx, int32_t camera, float pan, float tilt, float zoom);
void on_ptz_stop(void* ctx, int32_t camera);
void on_ptz_home(void* ctx, int32_t camera);
void on_preset_goto(void* ctx, int32_t camera, const char* token);
void on_preset_set(void* ctx, int32_t camera, const char* name);
void on_preset_remove(void* ctx, int32_t camera, const char* token);
void on_area_zoom(void* ctx, int32_t camera, float cx, float cy, float w, float h);
void on_focus_move(void* ctx, int32_t camera, float speed);
void on_focus_stop(void* ctx, int32_t camera);
void on_focus_auto(void* ctx, int32_t camera, int32_t on);
void on_iris_step(void* ctx, int32_t camera, float step);
void on_record_start(void* ctx, int32_t camera, const char* path, int32_t record_format);
void on_record_stop(void* ctx, int32_t camera);

}  // namespace entry_points
