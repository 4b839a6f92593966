/*
 * Fills the CoreCallbacks table the GUI calls. Most slots point at entry_points functions, and the
 * last two are lambdas forwarding to the stream-scale setters.
 */
#include "core/entry_points.h"

#include "core/camera_entry_points.h"
#include "core/connection/stream_scale.h"
#include "core/control_entry_points.h"
#include "core/settings_apply.h"

CoreCallbacks makeCoreCallbacks() {
    using namespace entry_points;
    // Value-initialised, so a slot not assigned below is left zero.
    CoreCallbacks table{};
    table.on_ready = on_ready;
    table.on_quit = on_quit;
    table.on_connect = on_connect;
    table.on_disconnect = on_disconnect;
    table.on_refresh = on_refresh;
    table.on_focus_view = on_focus_view;
    table.on_settings_changed = on_settings_changed;
    table.on_device_reset = on_device_reset;
    table.on_stream_override = on_stream_override;
    table.on_active_view = on_active_view;
    table.on_release_frame = on_release_frame;
    table.on_release_buffer = on_release_buffer;
    table.on_ptz_move = on_ptz_move;
    table.on_ptz_nudge = on_ptz_nudge;
    table.on_ptz_stop = on_ptz_stop;
    table.on_ptz_home = on_ptz_home;
    table.on_preset_goto = on_preset_goto;
    table.on_preset_set = on_preset_set;
    table.on_preset_remove = on_preset_remove;
    table.on_area_zoom = on_area_zoom;
    table.on_focus_move = on_focus_move;
    table.on_focus_stop = on_focus_stop;
    table.on_focus_auto = on_focus_auto;
    table.on_iris_step = on_iris_step;
    table.on_record_start = on_record_start;
    table.on_record_stop = on_record_stop;
    // Like every entry point, the lambdas ignore the context argument and capture nothing.
    table.on_cell_size = [](void*, int32_t camera, int32_t width, int32_t height) {
        setCellSize(camera, width, height);
    };
    // Any nonzero value means full-size frames are wanted.
    table.on_full_size_frames = [](void*, int32_t camera, int32_t on) { setFullSizeWanted(camera, on != 0); };
    return table;
}
