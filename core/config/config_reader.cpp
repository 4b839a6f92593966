#include "core/config/config_reader.h"

#include <new>
#include <optional>

#include "core/config/config_values.h"
#include "core/xml/xml_scanner.h"

namespace {
// One start tag's attributes, read with the attribute value rules of the file.
class Attributes {
public:
    explicit Attributes(std::string_view raw) : raw_(raw) {}

    void text(std::string_view name, std::string& out) const {
        if (auto v = xmlAttr(raw_, name)) out = xmlUnescape(*v);
    }
    template <typename T, typename Parse>
    void number(std::string_view name, T& out, T fallback, Parse parse) const {
        if (auto v = xmlAttr(raw_, name)) out = parse(*v).value_or(fallback);
    }
    void i32(std::string_view name, int32_t& out, int32_t fallback) const {
        number(name, out, fallback, parseConfigI32);
    }
    void u32(std::string_view name, uint32_t& out, uint32_t fallback) const {
        number(name, out, fallback, parseConfigU32);
    }
    void u16(std::string_view name, uint16_t& out, uint16_t fallback) const {
        number(name, out, fallback, parseConfigU16);
    }
    void u8(std::string_view name, uint8_t& out, uint8_t fallback) const {
        number(name, out, fallback, parseConfigU8);
    }
    void boolean(std::string_view name, bool& out) const { number(name, out, false, parseConfigBool); }
    void f32(std::string_view name, float& out, float fallback) const {
        number(name, out, fallback, parseConfigFloat);
    }
    std::optional<std::string_view> raw(std::string_view name) const { return xmlAttr(raw_, name); }

private:
    std::string_view raw_;
};

void readSettings(std::string_view text, ConfigSettings& s) {
    StartTag tag = xmlFindStartTag(text, 0, "Settings");
    if (!tag.found) return;
    Attributes a(tag.attributes);
    a.text("telemetry_url", s.telemetry_url);
    a.i32("telemetry_enabled", s.telemetry_enabled, 0);
    a.i32("layout_columns", s.layout_columns, 0);
    a.boolean("video_stretch", s.video_stretch);
    a.i32("cell_aspect", s.cell_aspect, 0);
    a.boolean("show_captions", s.show_captions);
    a.i32("window_x", s.window_x, 0);
    a.i32("window_y", s.window_y, 0);
    a.i32("window_w", s.window_w, 0);
    a.i32("window_h", s.window_h, 0);
    a.boolean("window_maximized", s.window_maximized);
    a.i32("window_screen", s.window_screen, -1);
    a.boolean("start_fullscreen", s.start_fullscreen);
    a.text("snapshots_dir", s.snapshots_dir);
    a.text("recordings_dir", s.recordings_dir);
    a.u32("record_limit_min", s.record_limit_min, 0);
    a.u8("record_format", s.record_format, 0);
    a.text("startup_layout", s.startup_layout);
    a.text("open_tabs", s.open_tabs);
    a.text("active_tab", s.active_tab);
    a.text("device_order", s.device_order);
}

// Cameras beyond the limit are only counted.
size_t readCameras(std::string_view text, std::vector<ConfigCamera>& out) {
    size_t pos = 0, surplus = 0;
    for (;;) {
        StartTag tag = xmlFindStartTag(text, pos, "Camera");
        if (!tag.found) return surplus;
        if (out.size() < CONFIG_MAX_CAMERAS) out.push_back(readCameraAttributes(tag.attributes));
        else ++surplus;
        pos = tag.end;
    }
}

size_t readFolders(std::string_view text, std::vector<ConfigFolder>& out) {
    size_t pos = 0, surplus = 0;
    for (;;) {
        StartTag tag = xmlFindStartTag(text, pos, "Folder");
        if (!tag.found) return surplus;
        pos = tag.end;
        if (out.size() >= CONFIG_MAX_FOLDERS) {
            ++surplus;
            continue;
        }
        Attributes a(tag.attributes);
        ConfigFolder folder;
        a.text("id", folder.id);
        a.text("name", folder.name);
        out.push_back(std::move(folder));
    }
}

// Computed in 64 bits, so no value of the file can wrap around.
bool overlaps(const ConfigCell& a, const ConfigCell& b) {
    uint64_t ax2 = uint64_t{a.x} + a.w, ay2 = uint64_t{a.y} + a.h;
    uint64_t bx2 = uint64_t{b.x} + b.w, by2 = uint64_t{b.y} + b.h;
    return a.x < bx2 && b.x < ax2 && a.y < by2 && b.y < ay2;
}

bool cellFits(const ConfigCell& cell, const ConfigLayout& layout) {
    if (cell.w == 0 || cell.h == 0) return false;
    if (uint64_t{cell.x} + cell.w > layout.cols || uint64_t{cell.y} + cell.h > layout.rows) return false;
    for (const ConfigCell& kept : layout.cells)
        if (overlaps(cell, kept)) return false;
    return true;
}

void readCells(std::string_view body, ConfigLayout& layout) {
    const uint64_t squares = uint64_t{layout.rows} * layout.cols;
    uint64_t covered = 0;  // kept regions never overlap, so their areas add up
    size_t pos = 0;
    while (covered < squares) {  // a full grid takes no further region
        StartTag tag = xmlFindStartTag(body, pos, "Cell");
        if (!tag.found) return;
        pos = tag.end;
        Attributes a(tag.attributes);
        ConfigCell cell;
        a.u32("x", cell.x, 0);
        a.u32("y", cell.y, 0);
        a.u32("w", cell.w, 1);
        a.u32("h", cell.h, 1);
        if (!cellFits(cell, layout)) continue;
        a.text("camera", cell.camera);
        a.i32("stream", cell.stream, -1);
        covered += uint64_t{cell.w} * cell.h;
        layout.cells.push_back(std::move(cell));
    }
}

bool gridAllowed(const ConfigLayout& layout) {
    if (layout.rows == 0 || layout.cols == 0) return false;
    return uint64_t{layout.rows} * layout.cols <= CONFIG_MAX_GRID_SQUARES;
}

// Layouts that would be kept beyond the limit are only counted.
size_t readLayouts(std::string_view text, std::vector<ConfigLayout>& out) {
    size_t pos = 0, surplus = 0;
    for (;;) {
        StartTag tag = xmlFindStartTag(text, pos, "Layout");
        if (!tag.found) return surplus;
        pos = tag.end;
        Attributes a(tag.attributes);
        ConfigLayout layout;
        a.u32("rows", layout.rows, 0);
        a.u32("cols", layout.cols, 0);
        if (!gridAllowed(layout)) continue;
        if (out.size() >= CONFIG_MAX_LAYOUTS) {
            ++surplus;
            continue;
        }
        a.text("id", layout.id);
        a.text("name", layout.name);
        layout.edit = a.raw("edit") == std::optional<std::string_view>("1");
        if (auto body = xmlElementText(text, tag.end, tag.self_closing, "Layout")) readCells(*body, layout);
        out.push_back(std::move(layout));
    }
}
}  // namespace

ConfigCamera readCameraAttributes(std::string_view attributes) {
    Attributes a(attributes);
    ConfigCamera cam;
    a.text("id", cam.id);
    a.text("name", cam.name);
    a.text("host", cam.host);
    a.text("username", cam.username);
    a.text("password", cam.password);
    a.u16("onvif_port", cam.onvif_port, 80);
    a.u16("rtsp_port", cam.rtsp_port, 554);
    a.boolean("connect", cam.connect);
    a.i32("grid_profile", cam.grid_profile, -1);
    a.i32("focus_profile", cam.focus_profile, -1);
    a.boolean("invert_pan", cam.invert_pan);
    a.boolean("invert_tilt", cam.invert_tilt);
    a.f32("az_pan_span", cam.az_pan_span, 0.0f);
    a.f32("az_tilt_span", cam.az_tilt_span, 0.0f);
    a.f32("az_zoom_min", cam.az_zoom_min, -1.0f);
    a.f32("az_zoom_max", cam.az_zoom_max, 0.0f);
    if (auto v = a.raw("ptz_protocol")) cam.ptz_protocol = parsePtzProtocol(*v);
    a.u16("web_port", cam.web_port, 0);
    a.text("folder", cam.folder);
    return cam;
}

Result<ConfigDocument> parseConfig(std::string_view text, ConfigSurplus* surplus) {
    try {
        ConfigDocument doc;
        ConfigSurplus counted;
        readSettings(text, doc.settings);
        counted.cameras = readCameras(text, doc.cameras);
        counted.folders = readFolders(text, doc.folders);
        counted.layouts = readLayouts(text, doc.layouts);
        if (surplus) *surplus = counted;
        return doc;
    } catch (const std::bad_alloc&) {
        return CoreError::OutOfMemory;
    }
}
