#ifndef HV_BOUNDARY_BRIDGE_H
#define HV_BOUNDARY_BRIDGE_H

/* The functions the core calls in the GUI. Any program that defines them can
   link the core: the GUI, or a test bridge. Strings are UTF-8, borrowed for the
   duration of the call; the receiver copies what it keeps. */

#include <stdint.h>
#include "caps_records.h"
#include "core_callbacks.h"
#include "state_records.h"

#ifdef __cplusplus
extern "C" {
#endif

struct AVBufferRef;

int gui_run(const CoreCallbacks* callbacks, void* context, const StateSnapshot* state);
void gui_log(const char* line);
void gui_set_status(int camera, const char* text);
/* Flags of a posted frame: the first frame of a new stream on the camera; a
   frame at the stream's full decoded size (not scaled down to its cell). */
#define HV_FRAME_NEW_STREAM 1
#define HV_FRAME_FULL_SIZE 2
/* texture: the render API's texture handle for a hardware frame (opaque; unused on OpenGL).
   flags: HV_FRAME_* bits. */
int gui_post_frame_gpu(int camera, struct StreamState* owner, struct AVFrame* frame, void* texture, int slice,
                       int width, int height, int flags);
int gui_post_frame_cpu(int camera, struct StreamState* owner, struct FrameBuffer* buffer, const uint8_t* nv12,
                       int width, int height, int flags);
/* 1 when a new frame of the camera would be shown; 0 while the cell's slot
 * is full of frames it has not yet taken, so the stream need not convert this
 * one. */
int gui_frame_wanted(int camera);
void gui_audio_push(int camera, const float* samples, int frames);
void gui_stream_opening(int camera);
void gui_set_recording(int camera, int state, const char* path);
/* The same with a note for the user: why a recording failed, or what a saved one lost. */
void gui_set_recording_detail(int camera, int state, const char* path, const char* detail);
void gui_connect_failed(int camera);
/* The outcome of a configuration save (on the saver's thread): failed 0 or 1,
   the file's path, and on failure the reason in the system's words. */
void gui_config_saved(int failed, const char* path, const char* reason);
/* 1 when a configuration save starts waiting to be written (none was), 0 when
   every save handed over is written or failed. In order with gui_config_saved. */
void gui_config_save_pending(int pending);
/* Before gui_run: the previous run ended before its last configuration change
   was written to path (the folder did not answer). The window tells it once. */
void gui_config_unsaved_last_run(const char* path);
void gui_show_error(const char* title, const char* text);
void gui_request_quit(void);
void gui_set_profiles(int camera, const char* const* names, int count);
void gui_set_ptz(int camera, const PtzCaps* caps, const char* const* names, const char* const* tokens, int count);
void gui_set_imaging(int camera, const ImagingCaps* caps);
void gui_get_state(StateSnapshot* out);
void gui_set_layouts(const LayoutRecord* layouts, int count);
int gui_get_layouts(LayoutRecord* out, int max);
/* A new reference to the shared hardware decoding device (VAAPI), or null. */
struct AVBufferRef* gui_d3d_hw_device(void);

#ifdef __cplusplus
}
#endif

#endif
