/*
 * Builds a ConfigDocument by scanning the text for start tags rather than building a tree.
 * Settings are read from the Settings tag found from the start of the text, through the
 * kSettingRows table. Then Camera, Folder and Layout tags are each read in text order, each pass
 * starting again at the beginning. Attributes wraps one tag's raw attributes: an absent attribute
 * keeps the field's default, and an unparsable one takes a per-field fallback. Entries past the
 * count limits are counted into ConfigSurplus; layouts with a bad grid and cells that do not fit
 * are dropped without counting. Allocation failure anywhere becomes OutOfMemory.
 */
#include "core/config/config_reader.h"

#include <new>
#include <optional>
#include <type_traits>
#include <variant>

#include "core/config/config_settings.h"
#include "core/config/config_values.h"
#include "core/xml/xml_scanner.h"

namespace {
// One start tag's attributes, read with the attribute value rules of the file.
class Attributes {
public:
    explicit Attributes(std::string_view raw) : raw_(raw) {}

    void text(std::string_view name, std::string& out) const {
        // A present value is entity-decoded; an absent one leaves out unchanged.
        if (auto v = xmlAttr(raw_, name)) out = xmlUnescape(*v);
    }
    // An unparsable value becomes the fallback; an absent one leaves out unchanged.
    template <typename T>
    void value(std::string_view name, T& out, std::type_identity_t<T> fallback) const {
        // type_identity_t keeps the fallback out of type deduction, so a literal 0 works for a
        // uint32_t field. For example, onvif_port="abc" gives 80.
        if (auto v = xmlAttr(raw_, name)) out = parseConfigValue<T>(*v).value_or(fallback);
    }
    std::optional<std::string_view> raw(std::string_view name) const { return xmlAttr(raw_, name); }

private:
    std::string_view raw_;
};

void readSetting(const Attributes& a, const SettingRow& row, std::string& out) { a.text(row.name, out); }

template <typename T>
void readSetting(const Attributes& a, const SettingRow& row, T& out) {
    // The fallback is the row's default, so an unparsable setting ends up the same as a missing
    // one.
    a.value(row.name, out, static_cast<T>(row.default_number));
}

void readSettings(std::string_view text, ConfigSettings& s) {
    // Only one Settings element is read.
    StartTag tag = xmlFindStartTag(text, 0, "Settings");
    if (!tag.found) return;
    Attributes a(tag.attributes);
    for (const SettingRow& row : kSettingRows)
        std::visit([&](auto field) { readSetting(a, row, s.*field); }, row.field);
}

// Cameras beyond the limit are only counted.
size_t readCameras(std::string_view text, std::vector<ConfigCamera>& out) {
    size_t pos = 0, surplus = 0;
    for (;;) {
        StartTag tag = xmlFindStartTag(text, pos, "Camera");
        if (!tag.found) return surplus;
        // Once CONFIG_MAX_CAMERAS are kept, any further Camera tags are only counted.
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
    // In 32 bits, x = 0xFFFFFFFF with w = 2 would wrap to 1.
    uint64_t ax2 = uint64_t{a.x} + a.w, ay2 = uint64_t{a.y} + a.h;
    uint64_t bx2 = uint64_t{b.x} + b.w, by2 = uint64_t{b.y} + b.h;
    // The spans are half-open, so cells that only share an edge (a.x + a.w == b.x) do not overlap.
    return a.x < bx2 && b.x < ax2 && a.y < by2 && b.y < ay2;
}

bool cellFits(const ConfigCell& cell, const ConfigLayout& layout) {
    if (cell.w == 0 || cell.h == 0) return false;
    // For example, with cols = 4, a cell at x = 3 with w = 2 ends at 5 and is rejected.
    if (uint64_t{cell.x} + cell.w > layout.cols || uint64_t{cell.y} + cell.h > layout.rows) return false;
    for (const ConfigCell& kept : layout.cells)
        if (overlaps(cell, kept)) return false;
    return true;
}

void readCells(std::string_view body, ConfigLayout& layout) {
    const uint64_t squares = uint64_t{layout.rows} * layout.cols;
    uint64_t covered = 0;  // kept regions never overlap, so their areas add up
    size_t pos = 0;
    // Kept cells fit the grid and never overlap, so covered cannot pass squares; a 2x2 grid with
    // one 2x2 cell stops after it.
    while (covered < squares) {  // a full grid takes no further region
        StartTag tag = xmlFindStartTag(body, pos, "Cell");
        if (!tag.found) return;
        pos = tag.end;
        Attributes a(tag.attributes);
        ConfigCell cell;
        // These fallbacks match the ConfigCell defaults.
        a.value("x", cell.x, 0);
        a.value("y", cell.y, 0);
        a.value("w", cell.w, 1);
        a.value("h", cell.h, 1);
        // A cell that does not fit is skipped without reading its camera or stream.
        if (!cellFits(cell, layout)) continue;
        a.text("camera", cell.camera);
        a.value("stream", cell.stream, -1);
        covered += uint64_t{cell.w} * cell.h;
        layout.cells.push_back(std::move(cell));
    }
}

bool gridAllowed(const ConfigLayout& layout) {
    if (layout.rows == 0 || layout.cols == 0) return false;
    // The product is taken in 64 bits: rows = cols = 65536 would wrap to 0 in 32 bits.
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
        a.value("rows", layout.rows, 0);
        a.value("cols", layout.cols, 0);
        // An invalid grid is dropped without adding to surplus; only valid layouts over the limit
        // are counted.
        if (!gridAllowed(layout)) continue;
        if (out.size() >= CONFIG_MAX_LAYOUTS) {
            ++surplus;
            continue;
        }
        a.text("id", layout.id);
        a.text("name", layout.name);
        // The raw value must be exactly "1"; "true" or "01" give false.
        layout.edit = a.raw("edit") == std::optional<std::string_view>("1");
        // The cells come from the element body after the start tag, when xmlElementText finds one.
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
    a.value("onvif_port", cam.onvif_port, 80);
    a.value("rtsp_port", cam.rtsp_port, 554);
    a.value("connect", cam.connect, false);
    a.value("grid_profile", cam.grid_profile, -1);
    a.value("focus_profile", cam.focus_profile, -1);
    a.value("invert_pan", cam.invert_pan, false);
    a.value("invert_tilt", cam.invert_tilt, false);
    a.value("az_pan_span", cam.az_pan_span, 0.0f);
    a.value("az_tilt_span", cam.az_tilt_span, 0.0f);
    a.value("az_zoom_min", cam.az_zoom_min, -1.0f);
    a.value("az_zoom_max", cam.az_zoom_max, 0.0f);
    // ptz_protocol is parsed by parsePtzProtocol from the raw text, not through value<T>.
    if (auto v = a.raw("ptz_protocol")) cam.ptz_protocol = parsePtzProtocol(*v);
    a.value("web_port", cam.web_port, 0);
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
        // surplus may be null, and the counts are then discarded.
        if (surplus) *surplus = counted;
        return doc;
    } catch (const std::bad_alloc&) {
        return CoreError::OutOfMemory;
    }
}
