#include "core/config/config_writer.h"

#include <cmath>
#include <new>

#include "boundary/coded_values.h"
#include "core/config/config_values.h"
#include "core/xml/xml_escape.h"
#include "platform/file_io.h"
#include "platform/float_text.h"

namespace {
// Appends one attribute: a space, the name, "=" and the value in double quotes.
class AttributeWriter {
public:
    explicit AttributeWriter(std::string& out) : out_(out) {}
    void text(const char* name, std::string_view value) {
        open(name);
        appendXmlEscaped(out_, value);
        out_ += '"';
    }
    void integer(const char* name, int64_t value) {
        open(name);
        out_ += std::to_string(value);
        out_ += '"';
    }
    void boolean(const char* name, bool value) { integer(name, value ? 1 : 0); }
    void real(const char* name, float value) {
        open(name);
        out_ += formatFloatPlain(value);
        out_ += '"';
    }
    void word(const char* name, const char* value) {
        open(name);
        out_ += value;
        out_ += '"';
    }

private:
    void open(const char* name) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
    }
    std::string& out_;
};

void appendSettings(std::string& out, const ConfigSettings& s) {
    out += "  <Settings";
    AttributeWriter a(out);
    a.text("telemetry_url", s.telemetry_url);
    a.integer("layout_columns", s.layout_columns);
    a.boolean("video_stretch", s.video_stretch);
    a.integer("cell_aspect", s.cell_aspect);
    a.boolean("show_captions", s.show_captions);
    a.integer("telemetry_enabled", s.telemetry_enabled);
    a.integer("window_x", s.window_x);
    a.integer("window_y", s.window_y);
    a.integer("window_w", s.window_w);
    a.integer("window_h", s.window_h);
    a.boolean("window_maximized", s.window_maximized);
    a.integer("window_screen", s.window_screen);
    a.boolean("start_fullscreen", s.start_fullscreen);
    a.text("snapshots_dir", s.snapshots_dir);
    a.text("recordings_dir", s.recordings_dir);
    if (s.record_limit_min != 0) a.integer("record_limit_min", s.record_limit_min);
    if (s.record_format != RECORD_FORMAT_FRAGMENTED_MP4) a.integer("record_format", s.record_format);
    if (!s.startup_layout.empty()) a.text("startup_layout", s.startup_layout);
    if (!s.open_tabs.empty()) a.text("open_tabs", s.open_tabs);
    if (!s.active_tab.empty()) a.text("active_tab", s.active_tab);
    if (!s.device_order.empty()) a.text("device_order", s.device_order);
    out += " />\n";
}

// az_zoom_min is "not set" when negative; a value that is not a finite number
// is kept as written, so a hand-edited file does not lose it on the next save.
bool zoomMinIsWritten(float v) { return v >= 0 || !std::isfinite(v); }

void appendFolder(std::string& out, const ConfigFolder& f) {
    out += "  <Folder";
    AttributeWriter a(out);
    a.text("id", f.id);
    a.text("name", f.name);
    out += " />\n";
}

void appendLayout(std::string& out, const ConfigLayout& l) {
    out += "  <Layout";
    AttributeWriter a(out);
    a.text("id", l.id);
    a.text("name", l.name);
    a.integer("rows", l.rows);
    a.integer("cols", l.cols);
    if (l.edit) a.word("edit", "1");
    out += ">\n";
    for (const ConfigCell& c : l.cells) {
        out += "    <Cell";
        a.integer("x", c.x);
        a.integer("y", c.y);
        a.integer("w", c.w);
        a.integer("h", c.h);
        if (!c.camera.empty()) a.text("camera", c.camera);
        if (c.stream != -1) a.integer("stream", c.stream);
        out += " />\n";
    }
    out += "  </Layout>\n";
}
}  // namespace

void appendCameraAttributes(std::string& out, const ConfigCamera& cam) {
    AttributeWriter a(out);
    if (!cam.id.empty()) a.text("id", cam.id);
    a.text("name", cam.name);
    a.text("host", cam.host);
    a.integer("onvif_port", cam.onvif_port);
    a.integer("rtsp_port", cam.rtsp_port);
    a.text("username", cam.username);
    a.text("password", cam.password);
    a.boolean("connect", cam.connect);
    a.integer("grid_profile", cam.grid_profile);
    a.integer("focus_profile", cam.focus_profile);
    a.boolean("invert_pan", cam.invert_pan);
    a.boolean("invert_tilt", cam.invert_tilt);
    a.word("ptz_protocol", ptzProtocolWord(cam.ptz_protocol));
    if (cam.az_pan_span != 0) a.real("az_pan_span", cam.az_pan_span);
    if (cam.az_tilt_span != 0) a.real("az_tilt_span", cam.az_tilt_span);
    if (zoomMinIsWritten(cam.az_zoom_min)) a.real("az_zoom_min", cam.az_zoom_min);
    if (cam.az_zoom_max != 0) a.real("az_zoom_max", cam.az_zoom_max);
    if (cam.web_port != 0) a.integer("web_port", cam.web_port);
    if (!cam.folder.empty()) a.text("folder", cam.folder);
}

std::string configText(const ConfigDocument& doc) {
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<HalvorineVivuvoz version=\"1.0\">\n";
    appendSettings(out, doc.settings);
    for (const ConfigCamera& cam : doc.cameras) {
        out += "  <Camera";
        appendCameraAttributes(out, cam);
        out += " />\n";
    }
    for (const ConfigFolder& f : doc.folders) appendFolder(out, f);
    for (const ConfigLayout& l : doc.layouts) appendLayout(out, l);
    out += "</HalvorineVivuvoz>\n";
    return out;
}

Status writeConfig(const std::string& path, const ConfigDocument& doc) {
    std::string text;
    try {
        text = configText(doc);
    } catch (const std::bad_alloc&) {
        return CoreError::OutOfMemory;
    }
    return writeFileSafely(path, text);
}
