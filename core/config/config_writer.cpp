/*
 * Builds the configuration file text by appending to one string: the XML header and root element,
 * one Settings element from the kSettingRows table, a Camera element per camera, then the Folder
 * elements and the Layout elements with their Cell children. AttributeWriter formats every
 * name="value" pair. appendCameraAttributes is shared with the devices export, so both files write
 * cameras the same way. writeConfig builds the whole text before calling writeFileSafely, so a
 * failure to allocate memory ends the save before the file is touched.
 */
#include "core/config/config_writer.h"

#include <cmath>
#include <new>
#include <variant>

#include "core/config/config_settings.h"
#include "core/config/config_values.h"
#include "core/xml/xml_escape.h"
#include "platform/file_io.h"
#include "platform/float_text.h"

namespace {
// Appends one attribute: a space, the name, "=" and the value in double quotes.
class AttributeWriter {
public:
    // Holds a reference to the output string, so the writer must not outlive that string.
    explicit AttributeWriter(std::string& out) : out_(out) {}
    void text(const char* name, std::string_view value) {
        open(name);
        // Only text() escapes its value; integer(), real() and word() append their value as it is,
        // so word() is given only fixed words from this code.
        appendXmlEscaped(out_, value);
        out_ += '"';
    }
    void integer(const char* name, int64_t value) {
        open(name);
        out_ += std::to_string(value);
        out_ += '"';
    }
    // Flags go through integer(), so true is written as 1 and false as 0, two of the words
    // parseConfigBool accepts.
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

void appendSetting(AttributeWriter& a, const SettingRow& row, const std::string& value) {
    // A string setting marked UnlessDefault is omitted only when its value matches default_text
    // exactly.
    if (row.written == Written::UnlessDefault && value == row.default_text) return;
    a.text(row.name, value);
}

// Flags are written as 0 and 1, like every other number.
template <typename T>
void appendSetting(AttributeWriter& a, const SettingRow& row, T value) {
    // Numbers and flags are compared as int64 with default_number: a bool field that is true,
    // against a default_number of 1, is left out.
    if (row.written == Written::UnlessDefault && static_cast<int64_t>(value) == row.default_number) return;
    a.integer(row.name, static_cast<int64_t>(value));
}

void appendSettings(std::string& out, const ConfigSettings& s) {
    out += "  <Settings";
    AttributeWriter a(out);
    // row.field holds a member pointer; std::visit picks the appendSetting overload from the
    // pointer's type, so each setting is written in table order, formatted by the type of its own
    // field.
    for (const SettingRow& row : kSettingRows)
        std::visit([&](auto field) { appendSetting(a, row, s.*field); }, row.field);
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
    // edit appears only when set, as the word 1; a layout with edit off has no edit attribute at
    // all.
    if (l.edit) a.word("edit", "1");
    out += ">\n";
    for (const ConfigCell& c : l.cells) {
        out += "    <Cell";
        // The same writer keeps appending into out after the Layout's ">" and each "<Cell",
        // because it writes straight into the shared string.
        a.integer("x", c.x);
        a.integer("y", c.y);
        a.integer("w", c.w);
        a.integer("h", c.h);
        if (!c.camera.empty()) a.text("camera", c.camera);
        // A stream of -1 is left out, so a cell without a stream choice carries no stream
        // attribute.
        if (c.stream != -1) a.integer("stream", c.stream);
        out += " />\n";
    }
    out += "  </Layout>\n";
}
}  // namespace

void appendCameraAttributes(std::string& out, const ConfigCamera& cam) {
    AttributeWriter a(out);
    // An empty id is left out rather than written as an empty attribute.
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
    // The protocol is stored as a number but written as its word.
    a.word("ptz_protocol", ptzProtocolWord(cam.ptz_protocol));
    // A zero span or zoom maximum counts as not set and is left out; a zero web_port is left out
    // the same way.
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
    // The elements always come in this order: Settings, Cameras, Folders, Layouts.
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
        // Only the building of the text is inside the try, so bad_alloc returns OutOfMemory
        // without calling writeFileSafely.
        text = configText(doc);
    } catch (const std::bad_alloc&) {
        return CoreError::OutOfMemory;
    }
    return writeFileSafely(path, text);
}
