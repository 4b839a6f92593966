/*
 * Moves configuration between the parsed ConfigDocument and the fixed-size shared records.
 * fillSnapshot and layoutRecords copy the document in: text is cut to its buffers and numbers are
 * brought into each SettingRow's range, and any cut is noted in an optional list. configCuts and
 * settingClamps run the same paths only to report what would be lost, without keeping the records.
 * documentFromRecords goes the other way: it reads the records back with their counts clamped to
 * the array sizes and leaves deleted cameras out. Settings are handled by walking kSettingRows and
 * visiting each row's member pointer, so the field's type picks the overload of fillSetting or
 * takeSetting.
 */
#include "core/config/config_records.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>

#include "boundary/limits.h"
#include "core/config/config_settings.h"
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

// Each part is added only when it is set. For example, {"camera", "layout", 2, 5} gives "camera of
// layout 2 cell 5", and {"open_tabs"} gives just "open_tabs".
std::string describe(const FieldName& n) {
    std::string text = n.field;
    if (n.owner) text += std::string(" of ") + n.owner + " " + std::to_string(n.index);
    if (n.cell != SIZE_MAX) text += " cell " + std::to_string(n.cell);
    return text;
}

// Copies a value into its record field; a value that does not fit whole is
// noted in cuts (when given), by name and length only.
void copyField(std::span<char> dst, std::string_view value, std::vector<ConfigCut>* cuts, const FieldName& name) {
    // A cut is detected because copyToFixed stored fewer bytes than the value holds. The room
    // reported is the buffer less one byte, the byte kept for the terminator.
    size_t stored = copyToFixed(dst.data(), dst.size(), value);
    if (cuts && stored < value.size()) cuts->push_back({describe(name), value.size(), dst.size() - 1});
}

// The value the program uses for v: v itself inside the row's range, else the
// nearer end, or the default for a choice among a few values.
int32_t usedValue(const SettingRow& row, int64_t v) {
    // Example for window_w, range 0..32767: 40000 gives 32767 and -5 gives 0. For the cell_aspect
    // choice row, an out-of-range value gives CELL_ASPECT_FILL, the row's default, instead of an
    // end.
    const SettingRange& range = row.range;
    if (v >= range.low && v <= range.high) return static_cast<int32_t>(v);
    if (range.choice) return static_cast<int32_t>(row.default_number);
    return static_cast<int32_t>(v < range.low ? range.low : range.high);
}

// Text rows write into the record's whole buffer, and a cut is named by the setting alone, with no
// owner.
void fillSetting(const SettingRow& row, const std::string& value, StateSnapshot& state,
                 std::vector<ConfigCut>* cuts) {
    copyField(row.text.buffer(state), value, cuts, {row.name});
}

// Widening to int64 first lets a uint32 value above INT32_MAX compare correctly before usedValue
// narrows it. For example, 4000000000 is brought down to the range's high end.
template <typename T>
void fillSetting(const SettingRow& row, T value, StateSnapshot& state, std::vector<ConfigCut>*) {
    state.*row.number = usedValue(row, static_cast<int64_t>(value));
}

void fillSettings(const ConfigSettings& s, StateSnapshot& state, std::vector<ConfigCut>* cuts) {
    // A std::string member binds to the non-template overload, which is preferred on an exact tie;
    // every other member type goes to the template.
    for (const SettingRow& row : kSettingRows)
        std::visit([&](auto field) { fillSetting(row, s.*field, state, cuts); }, row.field);
}

// A number or flag setting's value in the document, widened; none for a text.
std::optional<int64_t> numberOf(const ConfigSettings& s, const SettingRow& row) {
    return std::visit(
        [&](auto field) -> std::optional<int64_t> {
            // Text rows give no number, so settingClamps skips them.
            if constexpr (std::is_same_v<decltype(field), std::string ConfigSettings::*>) return std::nullopt;
            else return static_cast<int64_t>(s.*field);
        },
        row.field);
}

// Every filled record starts undeleted, and ptz_protocol passes through knownPtzProtocol on the
// way in as well as on the way out. Ports are copied as they are.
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

// Only the first MAX_CAMERAS cameras are searched, the same ones fillSnapshot copies, so a found
// index always points into state.cameras. On duplicate ids the first match wins. An empty id gives
// -1, so it never matches a camera whose id is empty.
int32_t cameraIndexOf(const ConfigDocument& doc, const std::string& id) {
    if (id.empty()) return -1;
    size_t n = std::min(doc.cameras.size(), size_t{MAX_CAMERAS});
    for (size_t i = 0; i < n; ++i)
        if (doc.cameras[i].id == id) return static_cast<int32_t>(i);
    return -1;
}

// Grid values were checked by the reader (at most 128); anything larger is kept out of the record.
int32_t gridValue(uint32_t v) { return static_cast<int32_t>(std::min<uint32_t>(v, MAX_LAYOUT_CELLS)); }

// Expects r.cell_count to start at zero, as layoutRecords' zero-filled records provide. Cells
// beyond MAX_LAYOUT_CELLS are dropped without being noted as cuts.
void fillLayout(const ConfigDocument& doc, const ConfigLayout& l, LayoutRecord& r, size_t index,
                std::vector<ConfigCut>* cuts) {
    copyField(r.id, l.id, cuts, {"id", "layout", index});
    copyField(r.name, l.name, cuts, {"name", "layout", index});
    r.rows = gridValue(l.rows);
    r.cols = gridValue(l.cols);
    r.edit = boolField(l.edit);
    for (const ConfigCell& c : l.cells) {
        if (r.cell_count >= MAX_LAYOUT_CELLS) break;
        // The position is taken before cell_count is incremented, so a cut names the cell's own
        // position.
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

void takeSetting(const SettingRow& row, const StateSnapshot& state, std::string& out) { out = row.text.text(state); }

// The record's value as the document's field holds it: the nearest value of its type.
template <typename T>
void takeSetting(const SettingRow& row, const StateSnapshot& state, T& out) {
    // Example for a uint8_t field: a record value of 300 gives 255 and -1 gives 0. For a flag, any
    // non-zero value gives true.
    const int32_t v = state.*row.number;
    if constexpr (std::is_same_v<T, bool>) out = v != 0;
    else out = static_cast<T>(std::clamp<int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

ConfigSettings settingsFrom(const StateSnapshot& state) {
    ConfigSettings s;
    for (const SettingRow& row : kSettingRows)
        std::visit([&](auto field) { takeSetting(row, state, s.*field); }, row.field);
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
    // A port outside 0..65535 becomes 0 instead of wrapping: 70000 gives 0, not 4464.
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

// Negative grid values become 0 rather than wrapping to huge unsigned numbers.
uint32_t unsignedValue(int32_t v) { return v > 0 ? static_cast<uint32_t>(v) : 0; }

ConfigLayout layoutFrom(const LayoutRecord& r) {
    ConfigLayout l;
    l.id = fixedText(r.id);
    l.name = fixedText(r.name);
    l.rows = unsignedValue(r.rows);
    l.cols = unsignedValue(r.cols);
    l.edit = (r.edit & 0xFF) != 0;  // only the low byte of edit is significant
    // Clamping the count means a corrupt cell_count can never read past the cells array.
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

// state must be zero-filled, because the loops append at camera_count and folder_count. Cameras
// and folders beyond the limits are skipped without being noted as cuts.
void fillSnapshot(const ConfigDocument& doc, const std::string& path, StateSnapshot& state,
                  std::vector<ConfigCut>* cuts) {
    // config_path is never noted as a cut, whatever its length.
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
    // The index i passed here is the layout's position used in cut names, such as "name of layout
    // 3".
    for (size_t i = 0; i < n; ++i) fillLayout(doc, doc.layouts[i], records[i], i, cuts);
    return records;
}

std::vector<ConfigCut> configCuts(const ConfigDocument& doc) {
    std::vector<ConfigCut> cuts;
    // make_unique value-initialises the snapshot, which gives fillSnapshot the zero-filled state
    // it needs. The empty path keeps config_path out of the cuts.
    auto scratch = std::make_unique<StateSnapshot>();
    fillSnapshot(doc, std::string(), *scratch, &cuts);
    (void)layoutRecords(doc, &cuts);
    return cuts;
}

std::vector<SettingClamp> settingClamps(const ConfigSettings& s) {
    std::vector<SettingClamp> out;
    for (const SettingRow& row : kSettingRows) {
        std::optional<int64_t> value = numberOf(s, row);
        if (!value) continue;
        int32_t used = usedValue(row, *value);
        // Only settings whose used value differs are reported. Example: window_x 40000 is reported
        // as {window_x, 40000, 32767, -32768, 32767}.
        if (used != *value) out.push_back({row.name, *value, used, row.range.low, row.range.high});
    }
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
