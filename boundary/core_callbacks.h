#ifndef HV_BOUNDARY_CORE_CALLBACKS_H
#define HV_BOUNDARY_CORE_CALLBACKS_H

/* The table of entry points through which the GUI drives the core.
   Every slot takes the context pointer first; the core ignores it. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct StreamState; /* opaque to the GUI */
struct FrameBuffer; /* opaque to the GUI */
struct AVFrame;

typedef struct CoreCallbacks {
    void (*on_ready)(void* ctx);
    void (*on_quit)(void* ctx);
    void (*on_connect)(void* ctx, int32_t camera);
    void (*on_disconnect)(void* ctx, int32_t camera);
    void (*on_refresh)(void* ctx, int32_t camera, int32_t unused);
    void (*on_focus_view)(void* ctx, int32_t camera, int32_t on);
    void (*on_settings_changed)(void* ctx);
    void (*on_device_reset)(void* ctx);
    void (*on_stream_override)(void* ctx, int32_t camera, int32_t profile);
    void (*on_active_view)(void* ctx, const uint32_t* cameras, int32_t count);
    void (*on_release_frame)(void* ctx, int32_t camera, struct StreamState* owner, struct AVFrame* frame);
    void (*on_release_buffer)(void* ctx, int32_t camera, struct StreamState* owner, struct FrameBuffer* buffer);
    void (*on_ptz_move)(void* ctx, int32_t camera, float pan, float tilt, float zoom, int32_t timeout_s);
    void (*on_ptz_nudge)(void* ctx, int32_t camera, float pan, float tilt, float zoom);
    void (*on_ptz_stop)(void* ctx, int32_t camera);
    void (*on_ptz_home)(void* ctx, int32_t camera);
    void (*on_preset_goto)(void* ctx, int32_t camera, const char* token);
    void (*on_preset_set)(void* ctx, int32_t camera, const char* name);
    void (*on_preset_remove)(void* ctx, int32_t camera, const char* token);
    void (*on_area_zoom)(void* ctx, int32_t camera, float cx, float cy, float w, float h);
    void (*on_focus_move)(void* ctx, int32_t camera, float speed);
    void (*on_focus_stop)(void* ctx, int32_t camera);
    void (*on_focus_auto)(void* ctx, int32_t camera, int32_t on);
    void (*on_iris_step)(void* ctx, int32_t camera, float step);
    void (*on_record_start)(void* ctx, int32_t camera, const char* path, int32_t record_format);
    void (*on_record_stop)(void* ctx, int32_t camera);
    /* Any thread. The pixel size of the camera's cell: larger frames are scaled
       down to it in the stream thread. 0 x 0: full size. */
    void (*on_cell_size)(void* ctx, int32_t camera, int32_t width, int32_t height);
    /* Any thread. While on (a snapshot is pending), the camera's frames keep the
       stream's full size and are posted with HV_FRAME_FULL_SIZE. */
    void (*on_full_size_frames)(void* ctx, int32_t camera, int32_t on);
} CoreCallbacks;

#ifdef __cplusplus
static_assert(sizeof(CoreCallbacks) == 28 * sizeof(void*), "CoreCallbacks has 28 slots");
}
#endif

#endif
