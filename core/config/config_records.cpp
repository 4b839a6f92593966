#include "core/config/config_records.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "boundary/coded_values.h"
#include "boundary/limits.h"
#include "core/fixed_text.h"

namespace {
int32_t boolField(bool v) { return v ? 1 : 0; }

// record_limit_min is unsigned in the file and signed in the record: a value
// above the signed range is clamped to its largest value.
int32_t clampToI32(uint32_t v) {
    return v > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                          : static_cast<int32_t>(v);
}

int32_t knownPtzProtocol(int32_t v) {
    return (v == PTZ_PROTOCOL_ONVIF || v == PTZ_PROTOCOL_DAHUA) ? v : int32_t{PTZ_PROTOCOL_AUTO};
}

void fillSettings(const ConfigSettings& s, StateSnapshot& state) {
    state.layout_columns = s.layout_columns;
    state.video_stretch = boolField(s.video_stretch);
    state.cell_aspect = s.cell_aspect;
    state.show_captions = boolField(s.show_captions);
    copyToFixed(state.telemetry_url, s.telemetry_url);
    state.telemetry_enabled = s.telemetry_enabled;
    state.window_x = s.window_x;
    state.window_y = s.window_y;
    state.window_w = s.window_w;
    state.window_h = s.window_h;
    state.window_maximized = boolField(s.window_maximized);
    state.window_screen = s.window_screen;
    state.start_fullscreen = boolField(s.start_fullscreen);
    copyToFixed(state.snapshots_dir, s.snapshots_dir);
    copyToFixed(state.recordings_dir, s.recordings_dir);
    state.record_limit_min = clampToI32(s.record_limit_min);
    state.record_format = s.record_format;
    copyToFixed(state.startup_layout, s.startup_layout);
    copyToFixed(state.open_tabs, s.open_tabs);
    copyToFixed(state.active_tab, s.active_tab);
    copyToFixed(state.device_order, s.device_order);
}

void fillCamera(const ConfigCamera& c, CameraRecord& r) {
    copyToFixed(r.id, c.id);
    copyToFixed(r.name, c.name.empty() ? c.host : c.name);
    copyToFixed(r.host, c.host);
    r.onvif_port = c.onvif_port;
    r.rtsp_port = c.rtsp_port;
    copyToFixed(r.username, c.username);
    copyToFixed(r.password, c.password);
    r.connect = boolField(c.connect);
    r.grid_profile = c.grid_profile;
    r.focus_profile = c.focus_profile;
    r.invert_pan = boolField(c.invert_pan);
    r.invert_tilt = boolField(c.invert_tilt);
    r.az_pan_span = c.az_pan_span;
    r.az_tilt_span = c.az_tilt_span;
    r.az_zoom_min = c.az_zoom_min;
    r.az_zoom_max = c.az_zoom_max;
    r.ptz_protocol = knownPtzProtocol(c.ptz_protocol);
    r.web_port = c.web_port;
    copyToFixed(r.folder, c.folder);
    r.deleted = 0;
}

int32_t cameraIndexOf(const ConfigDocument& doc, const std::string& id) {
    if (id.empty()) return -1;
    size_t n = std::min(doc.cameras.size(), size_t{MAX_CAMERAS});
    for (size_t i = 0; i < n; ++i)
        if (doc.cameras[i].id == id) return static_cast<int32_t>(i);
    return -1;
}

// Grid values were checked by the reader (at most 128); anything larger is kept out of the record.
int32_t gridValue(uint32_t v) { return static_cast<int32_t>(std::min<uint32_t>(v, MAX_LAYOUT_CELLS)); }

void fillLayout(const ConfigDocument& doc, const ConfigLayout& l, LayoutRecord& r) {
    copyToFixed(r.id, l.id);
    copyToFixed(r.name, l.name);
    r.rows = gridValue(l.rows);
    r.cols = gridValue(l.cols);
    r.edit = boolField(l.edit);
    for (const ConfigCell& c : l.cells) {
        if (r.cell_count >= MAX_LAYOUT_CELLS) break;
        LayoutCell& cell = r.cells[r.cell_count++];
        cell.x = gridValue(c.x);
        cell.y = gridValue(c.y);
        cell.w = gridValue(c.w);
        cell.h = gridValue(c.h);
        copyToFixed(cell.camera, c.camera);
        cell.camera_index = cameraIndexOf(doc, c.camera);
        cell.stream = c.stream;
    }
}

ConfigSettings settingsFrom(const StateSnapshot& state) {
    ConfigSettings s;
    s.telemetry_url = fixedText(state.telemetry_url);
    s.snapshots_dir = fixedText(state.snapshots_dir);
    s.recordings_dir = fixedText(state.recordings_dir);
    s.startup_layout = fixedText(state.startup_layout);
    s.open_tabs = fixedText(state.open_tabs);
    s.active_tab = fixedText(state.active_tab);
    s.device_order = fixedText(state.device_order);
    s.layout_columns = state.layout_columns;
    s.cell_aspect = state.cell_aspect;
    s.window_x = state.window_x;
    s.window_y = state.window_y;
    s.window_w = state.window_w;
    s.window_h = state.window_h;
    s.window_screen = state.window_screen;
    s.telemetry_enabled = state.telemetry_enabled;
    s.record_limit_min = state.record_limit_min > 0 ? static_cast<uint32_t>(state.record_limit_min) : 0;
    s.record_format = static_cast<uint8_t>(std::clamp(state.record_format, 0, 255));
    s.video_stretch = state.video_stretch != 0;
    s.show_captions = state.show_captions != 0;
    s.window_maximized = state.window_maximized != 0;
    s.start_fullscreen = state.start_fullscreen != 0;
    return s;
}

ConfigCamera cameraFrom(const CameraRecord& r) {
    ConfigCamera c;
    c.id = fixedText(r.id);
    c.name = fixedText(r.name);
    c.host = fixedText(r.host);
    c.username = fixedText(r.username);
    c.password = fixedText(r.password);
    c.folder = fixedText(r.folder);
    c.onvif_port = r.onvif_port;
    c.rtsp_port = r.rtsp_port;
    c.web_port = (r.web_port >= 0 && r.web_port <= 65535) ? static_cast<uint16_t>(r.web_port) : 0;
    c.connect = r.connect != 0;
    c.invert_pan = r.invert_pan != 0;
    c.invert_tilt = r.invert_tilt != 0;
    c.grid_profile = r.grid_profile;
    c.focus_profile = r.focus_profile;
    c.az_pan_span = r.az_pan_span;
    c.az_tilt_span = r.az_tilt_span;
    c.az_zoom_min = r.az_zoom_min;
    c.az_zoom_max = r.az_zoom_max;
    c.ptz_protocol = static_cast<uint8_t>(knownPtzProtocol(r.ptz_protocol));
    return c;
}

uint32_t unsignedValue(int32_t v) { return v > 0 ? static_cast<uint32_t>(v) : 0; }

ConfigLayout layoutFrom(const LayoutRecord& r) {
    ConfigLayout l;
    l.id = fixedText(r.id);
    l.name = fixedText(r.name);
    l.rows = unsignedValue(r.rows);
    l.cols = unsignedValue(r.cols);
    l.edit = (r.edit & 0xFF) != 0;  // only the low byte of edit is significant
    int32_t n = std::clamp(r.cell_count, 0, int32_t{MAX_LAYOUT_CELLS});
    for (int32_t i = 0; i < n; ++i) {
        const LayoutCell& cell = r.cells[i];
        ConfigCell c;
        c.camera = fixedText(cell.camera);
        c.x = unsignedValue(cell.x);
        c.y = unsignedValue(cell.y);
        c.w = unsignedValue(cell.w);
        c.h = unsignedValue(cell.h);
        c.stream = cell.stream;
        l.cells.push_back(std::move(c));
    }
    return l;
}
}  // namespace

void fillSnapshot(const ConfigDocument& doc, const std::string& path, StateSnapshot& state) {
    copyToFixed(state.config_path, path);
    fillSettings(doc.settings, state);
    for (const ConfigCamera& c : doc.cameras) {
        if (state.camera_count >= MAX_CAMERAS) break;
        fillCamera(c, state.cameras[state.camera_count++]);
    }
    for (const ConfigFolder& f : doc.folders) {
        if (state.folder_count >= MAX_FOLDERS) break;
        FolderRecord& r = state.folders[state.folder_count++];
        copyToFixed(r.id, f.id);
        copyToFixed(r.name, f.name);
    }
}

std::vector<LayoutRecord> layoutRecords(const ConfigDocument& doc) {
    size_t n = std::min(doc.layouts.size(), size_t{MAX_LAYOUTS});
    std::vector<LayoutRecord> records(n);  // value-initialised: zero-filled
    for (size_t i = 0; i < n; ++i) fillLayout(doc, doc.layouts[i], records[i]);
    return records;
}

ConfigDocument documentFromRecords(const StateSnapshot& state, const std::vector<LayoutRecord>& layouts) {
    ConfigDocument doc;
    doc.settings = settingsFrom(state);
    int32_t cameras = std::clamp(state.camera_count, 0, int32_t{MAX_CAMERAS});
    for (int32_t i = 0; i < cameras; ++i)
        if (!state.cameras[i].deleted) doc.cameras.push_back(cameraFrom(state.cameras[i]));
    int32_t folders = std::clamp(state.folder_count, 0, int32_t{MAX_FOLDERS});
    for (int32_t i = 0; i < folders; ++i)
        doc.folders.push_back({std::string(fixedText(state.folders[i].id)), std::string(fixedText(state.folders[i].name))});
    for (const LayoutRecord& r : layouts) doc.layouts.push_back(layoutFrom(r));
    return doc;
}
