#include "core/config/config_document.h"

#include <cstring>

namespace {
// Float fields compare by their bits, so a NaN read back equals the NaN written.
bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

bool operator==(const ConfigCamera& a, const ConfigCamera& b) {
    return a.id == b.id && a.name == b.name && a.host == b.host && a.username == b.username &&
           a.password == b.password && a.folder == b.folder && a.onvif_port == b.onvif_port &&
           a.rtsp_port == b.rtsp_port && a.web_port == b.web_port && a.connect == b.connect &&
           a.invert_pan == b.invert_pan && a.invert_tilt == b.invert_tilt && a.grid_profile == b.grid_profile &&
           a.focus_profile == b.focus_profile && sameFloat(a.az_pan_span, b.az_pan_span) &&
           sameFloat(a.az_tilt_span, b.az_tilt_span) && sameFloat(a.az_zoom_min, b.az_zoom_min) &&
           sameFloat(a.az_zoom_max, b.az_zoom_max) && a.ptz_protocol == b.ptz_protocol;
}

bool operator==(const ConfigCell& a, const ConfigCell& b) {
    return a.camera == b.camera && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.stream == b.stream;
}

bool operator==(const ConfigLayout& a, const ConfigLayout& b) {
    return a.id == b.id && a.name == b.name && a.rows == b.rows && a.cols == b.cols && a.edit == b.edit &&
           a.cells == b.cells;
}

bool operator==(const ConfigFolder& a, const ConfigFolder& b) { return a.id == b.id && a.name == b.name; }

bool operator==(const ConfigSettings& a, const ConfigSettings& b) {
    return a.telemetry_url == b.telemetry_url && a.snapshots_dir == b.snapshots_dir &&
           a.recordings_dir == b.recordings_dir && a.startup_layout == b.startup_layout &&
           a.open_tabs == b.open_tabs && a.active_tab == b.active_tab && a.device_order == b.device_order &&
           a.layout_columns == b.layout_columns && a.cell_aspect == b.cell_aspect && a.window_x == b.window_x &&
           a.window_y == b.window_y && a.window_w == b.window_w && a.window_h == b.window_h &&
           a.window_screen == b.window_screen && a.telemetry_enabled == b.telemetry_enabled &&
           a.record_limit_min == b.record_limit_min && a.record_format == b.record_format &&
           a.video_stretch == b.video_stretch && a.show_captions == b.show_captions &&
           a.window_maximized == b.window_maximized && a.start_fullscreen == b.start_fullscreen;
}

bool operator==(const ConfigDocument& a, const ConfigDocument& b) {
    return a.cameras == b.cameras && a.layouts == b.layouts && a.folders == b.folders && a.settings == b.settings;
}
