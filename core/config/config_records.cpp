#include "core/config/config_records.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>

#include "boundary/coded_values.h"
#include "boundary/limits.h"
#include "core/config/config_values.h"
#include "foundation/fixed_text.h"

namespace {
int32_t boolField(bool v) { return v ? 1 : 0; }

// Names a field for a log line: "password of camera 3", "open_tabs".
struct FieldName {
    const char* field;
    const char* owner = nullptr;  // "camera", "folder", "layout"; null for a setting
    size_t index = 0;
    size_t cell = SIZE_MAX;       // a layout cell's position, or none
};

std::string describe(const FieldName& n) {
    std::string text = n.field;
    if (n.owner) text += std::string(" of ") + n.owner + " " + std::to_string(n.index);
    if (n.cell != SIZE_MAX) text += " cell " + std::to_string(n.cell);
    return text;
}

// Copies a value into its record field; a value that does not fit whole is
// noted in cuts (when given), by name and length only.
template <size_t N>
void copyField(char (&dst)[N], std::string_view value, std::vector<ConfigCut>* cuts, const FieldName& name) {
    size_t stored = copyToFixed(dst, value);
    if (cuts && stored < value.size()) cuts->push_back({describe(name), value.size(), N - 1});
}

// The ranges the program handles for the numeric settings. A value outside a
// range is clamped to it; for a choice among a few values, an unknown value
// becomes the default 0.
struct SettingRule {
    const char* name;
    int64_t low, high;
    bool choice;
};
// 0 automatic, 1..4 fixed columns; above 4 the grid is automatic and an All Cameras page holds the
// value squared (8 shows 64 cameras at once); 12 squared already holds every camera.
constexpr SettingRule kLayoutColumns{"layout_columns", 0, 12, false};
constexpr SettingRule kCellAspect{"cell_aspect", 0, 2, true};
constexpr SettingRule kRecordFormat{"record_format", 0, 2, true};
constexpr SettingRule kRecordLimit{"record_limit_min", 0, INT32_MAX, false};
// Window placement within the coordinate range of the window system (16 bits).
constexpr SettingRule kWindowX{"window_x", -32768, 32767, false};
constexpr SettingRule kWindowY{"window_y", -32768, 32767, false};
constexpr SettingRule kWindowW{"window_w", 0, 32767, false};
constexpr SettingRule kWindowH{"window_h", 0, 32767, false};
constexpr SettingRule kWindowScreen{"window_screen", -1, INT32_MAX, false};

int32_t applyRule(const SettingRule& rule, int64_t v) {
    if (v >= rule.low && v <= rule.high) return static_cast<int32_t>(v);
    if (rule.choice) return 0;
    return static_cast<int32_t>(v < rule.low ? rule.low : rule.high);
}

void noteRule(std::vector<SettingClamp>& out, const SettingRule& rule, int64_t v) {
    int32_t used = applyRule(rule, v);
    if (used != v) out.push_back({rule.name, v, used, rule.low, rule.high});
}

void fillSettings(const ConfigSettings& s, StateSnapshot& state, std::vector<ConfigCut>* cuts) {
    state.layout_columns = applyRule(kLayoutColumns, s.layout_columns);
    state.video_stretch = boolField(s.video_stretch);
    state.cell_aspect = applyRule(kCellAspect, s.cell_aspect);
    state.show_captions = boolField(s.show_captions);
    copyField(state.telemetry_url, s.telemetry_url, cuts, {"telemetry_url"});
    state.telemetry_enabled = s.telemetry_enabled;
    state.window_x = applyRule(kWindowX, s.window_x);
    state.window_y = applyRule(kWindowY, s.window_y);
    state.window_w = applyRule(kWindowW, s.window_w);
    state.window_h = applyRule(kWindowH, s.window_h);
    state.window_maximized = boolField(s.window_maximized);
    state.window_screen = applyRule(kWindowScreen, s.window_screen);
    state.start_fullscreen = boolField(s.start_fullscreen);
    copyField(state.snapshots_dir, s.snapshots_dir, cuts, {"snapshots_dir"});
    copyField(state.recordings_dir, s.recordings_dir, cuts, {"recordings_dir"});
    state.record_limit_min = applyRule(kRecordLimit, s.record_limit_min);
    state.record_format = applyRule(kRecordFormat, s.record_format);
    copyField(state.startup_layout, s.startup_layout, cuts, {"startup_layout"});
    copyField(state.open_tabs, s.open_tabs, cuts, {"open_tabs"});
    copyField(state.active_tab, s.active_tab, cuts, {"active_tab"});
    copyField(state.device_order, s.device_order, cuts, {"device_order"});
}

void fillCamera(const ConfigCamera& c, CameraRecord& r, size_t index, std::vector<ConfigCut>* cuts) {
    copyField(r.id, c.id, cuts, {"id", "camera", index});
    // A name taken from the host loses nothing of the file when cut.
    copyField(r.name, c.name.empty() ? c.host : c.name, c.name.empty() ? nullptr : cuts, {"name", "camera", index});
    copyField(r.host, c.host, cuts, {"host", "camera", index});
    r.onvif_port = c.onvif_port;
    r.rtsp_port = c.rtsp_port;
    copyField(r.username, c.username, cuts, {"username", "camera", index});
    copyField(r.password, c.password, cuts, {"password", "camera", index});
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
    copyField(r.folder, c.folder, cuts, {"folder", "camera", index});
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

void fillLayout(const ConfigDocument& doc, const ConfigLayout& l, LayoutRecord& r, size_t index,
                std::vector<ConfigCut>* cuts) {
    copyField(r.id, l.id, cuts, {"id", "layout", index});
    copyField(r.name, l.name, cuts, {"name", "layout", index});
    r.rows = gridValue(l.rows);
    r.cols = gridValue(l.cols);
    r.edit = boolField(l.edit);
    for (const ConfigCell& c : l.cells) {
        if (r.cell_count >= MAX_LAYOUT_CELLS) break;
        const size_t position = static_cast<size_t>(r.cell_count);
        LayoutCell& cell = r.cells[r.cell_count++];
        cell.x = gridValue(c.x);
        cell.y = gridValue(c.y);
        cell.w = gridValue(c.w);
        cell.h = gridValue(c.h);
        copyField(cell.camera, c.camera, cuts, {"camera", "layout", index, position});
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
    c.ptz_protocol = knownPtzProtocol(r.ptz_protocol);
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

void fillSnapshot(const ConfigDocument& doc, const std::string& path, StateSnapshot& state,
                  std::vector<ConfigCut>* cuts) {
    copyToFixed(state.config_path, path);
    fillSettings(doc.settings, state, cuts);
    for (const ConfigCamera& c : doc.cameras) {
        if (state.camera_count >= MAX_CAMERAS) break;
        const size_t index = static_cast<size_t>(state.camera_count);
        fillCamera(c, state.cameras[state.camera_count++], index, cuts);
    }
    for (const ConfigFolder& f : doc.folders) {
        if (state.folder_count >= MAX_FOLDERS) break;
        const size_t index = static_cast<size_t>(state.folder_count);
        FolderRecord& r = state.folders[state.folder_count++];
        copyField(r.id, f.id, cuts, {"id", "folder", index});
        copyField(r.name, f.name, cuts, {"name", "folder", index});
    }
}

void fillCameraRecord(const ConfigCamera& camera, CameraRecord& record) { fillCamera(camera, record, 0, nullptr); }

std::vector<LayoutRecord> layoutRecords(const ConfigDocument& doc, std::vector<ConfigCut>* cuts) {
    size_t n = std::min(doc.layouts.size(), size_t{MAX_LAYOUTS});
    std::vector<LayoutRecord> records(n);  // value-initialised: zero-filled
    for (size_t i = 0; i < n; ++i) fillLayout(doc, doc.layouts[i], records[i], i, cuts);
    return records;
}

std::vector<ConfigCut> configCuts(const ConfigDocument& doc) {
    std::vector<ConfigCut> cuts;
    auto scratch = std::make_unique<StateSnapshot>();
    fillSnapshot(doc, std::string(), *scratch, &cuts);
    (void)layoutRecords(doc, &cuts);
    return cuts;
}

std::vector<SettingClamp> settingClamps(const ConfigSettings& s) {
    std::vector<SettingClamp> out;
    noteRule(out, kLayoutColumns, s.layout_columns);
    noteRule(out, kCellAspect, s.cell_aspect);
    noteRule(out, kWindowX, s.window_x);
    noteRule(out, kWindowY, s.window_y);
    noteRule(out, kWindowW, s.window_w);
    noteRule(out, kWindowH, s.window_h);
    noteRule(out, kWindowScreen, s.window_screen);
    noteRule(out, kRecordLimit, s.record_limit_min);
    noteRule(out, kRecordFormat, s.record_format);
    return out;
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
