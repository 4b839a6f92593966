#include "core/config/devices_import.h"

#include <algorithm>
#include <cstring>

#include "core/config/config_file_io.h"
#include "core/config/config_reader.h"
#include "core/config/config_records.h"
#include "core/config/state_folders.h"
#include "core/xml/xml_scanner.h"
#include "foundation/fixed_text.h"

namespace {
template <std::size_t N>
bool sameText(const char (&a)[N], const char (&b)[N]) {
    return fixedText(a) == fixedText(b);
}

int liveCount(const StateSnapshot& s) { return s.camera_count < 0 ? 0 : std::min(s.camera_count, MAX_CAMERAS); }

// The live camera the incoming one stands for: the same id, else the same
// host, ports and user name. -1 when none.
int matchingCamera(const StateSnapshot& state, const CameraRecord& in) {
    const int n = liveCount(state);
    if (in.id[0] != '\0')
        for (int i = 0; i < n; ++i)
            if (!state.cameras[i].deleted && sameText(state.cameras[i].id, in.id)) return i;
    for (int i = 0; i < n; ++i) {
        const CameraRecord& c = state.cameras[i];
        if (!c.deleted && sameText(c.host, in.host) && c.onvif_port == in.onvif_port && c.rtsp_port == in.rtsp_port &&
            sameText(c.username, in.username))
            return i;
    }
    return -1;
}

bool idTaken(const StateSnapshot& state, std::string_view id) {
    const int n = liveCount(state);
    for (int i = 0; i < n; ++i)  // deleted cameras too: their ids may still stand in layouts
        if (fixedText(state.cameras[i].id) == id) return true;
    return false;
}

// Copies the fields whose attribute the file gives; id, folder and deleted stay.
void updateCamera(CameraRecord& cam, const CameraRecord& in, std::string_view attributes) {
    auto given = [attributes](const char* name) { return xmlAttr(attributes, name).has_value(); };
    std::memcpy(cam.host, in.host, sizeof cam.host);  // always given: an import needs a host
    if (given("name")) std::memcpy(cam.name, in.name, sizeof cam.name);
    if (given("onvif_port")) cam.onvif_port = in.onvif_port;
    if (given("rtsp_port")) cam.rtsp_port = in.rtsp_port;
    if (given("username")) std::memcpy(cam.username, in.username, sizeof cam.username);
    if (given("password")) std::memcpy(cam.password, in.password, sizeof cam.password);
    if (given("connect")) cam.connect = in.connect;
    if (given("grid_profile")) cam.grid_profile = in.grid_profile;
    if (given("focus_profile")) cam.focus_profile = in.focus_profile;
    if (given("invert_pan")) cam.invert_pan = in.invert_pan;
    if (given("invert_tilt")) cam.invert_tilt = in.invert_tilt;
    if (given("ptz_protocol")) cam.ptz_protocol = in.ptz_protocol;
    if (given("az_pan_span")) cam.az_pan_span = in.az_pan_span;
    if (given("az_tilt_span")) cam.az_tilt_span = in.az_tilt_span;
    if (given("az_zoom_min")) cam.az_zoom_min = in.az_zoom_min;
    if (given("az_zoom_max")) cam.az_zoom_max = in.az_zoom_max;
    if (given("web_port")) cam.web_port = in.web_port;
}

// The id of the folder "Imported", made when missing and there is room; empty
// when the camera stays at the top level.
std::string importedFolder(StateSnapshot& state, std::string (*newId)()) {
    const int n = stateFolderCount(state);
    for (int i = 0; i < n; ++i)
        if (fixedText(state.folders[i].name) == IMPORTED_FOLDER_NAME) return std::string(fixedText(state.folders[i].id));
    if (n >= MAX_FOLDERS) return {};
    const std::string id = newId();
    return addFolder(state, id, IMPORTED_FOLDER_NAME) ? id : std::string();
}

// Appends the incoming camera; false when it cannot be given an id.
bool addCamera(StateSnapshot& state, const CameraRecord& in, std::string (*newId)()) {
    std::string id(fixedText(in.id));
    if (id.empty() || idTaken(state, id)) id = newId();
    if (id.empty()) return false;
    const int index = liveCount(state);
    CameraRecord& cam = state.cameras[index];
    cam = in;
    copyToFixed(cam.id, id);
    copyToFixed(cam.folder, importedFolder(state, newId));
    cam.deleted = 0;
    state.camera_count = index + 1;
    return true;
}
}  // namespace

Result<std::string> readDevicesFile(const std::string& path) { return readFileUpTo(path, DEVICES_FILE_READ_LIMIT); }

std::vector<ImportedCamera> scanDevices(std::string_view text) {
    std::vector<ImportedCamera> out;
    std::size_t pos = 0;
    for (;;) {
        StartTag tag = xmlFindStartTag(text, pos, "Camera");
        if (!tag.found) return out;
        if (!tag.attributes.empty()) out.push_back({std::string(tag.attributes)});
        pos = tag.end;
    }
}

DevicesFileRead readDevicesForImport(const std::string& path) {
    DevicesFileRead out;
    Result<std::string> text = readDevicesFile(path);
    if (!text) {
        out.unreadable = true;
        out.error = text.error();
        out.failure = IMPORT_UNREADABLE_STATUS;
        return out;
    }
    out.cameras = scanDevices(*text);
    if (out.cameras.empty()) out.failure = IMPORT_EMPTY_STATUS;
    return out;
}

bool usableImportHost(std::string_view host) {
    if (host.empty()) return false;
    for (unsigned char c : host)
        if (c <= 0x20 || c == 0x7F || c == '/' || c == '?' || c == '#' || c == '@') return false;
    return true;
}

ImportCounts mergeDevices(StateSnapshot& state, const std::vector<ImportedCamera>& cameras, std::string (*newId)()) {
    ImportCounts counts;
    for (const ImportedCamera& imported : cameras) {
        const ConfigCamera parsed = readCameraAttributes(imported.attributes);
        if (parsed.host.empty() || !usableImportHost(parsed.host)) {
            ++counts.skipped;
            if (!parsed.host.empty()) ++counts.bad_hosts;
            continue;
        }
        CameraRecord in{};
        fillCameraRecord(parsed, in);
        const int match = matchingCamera(state, in);
        if (match >= 0) {
            updateCamera(state.cameras[match], in, imported.attributes);
            ++counts.updated;
        } else if (liveCount(state) >= MAX_CAMERAS || !addCamera(state, in, newId)) {
            ++counts.skipped;
        } else {
            ++counts.added;
        }
    }
    return counts;
}

std::string importStatusText(const ImportCounts& c) {
    std::string text = "Import: " + std::to_string(c.added) + " added, " + std::to_string(c.updated) + " updated";
    if (c.skipped > 0) text += ", " + std::to_string(c.skipped) + " skipped";
    if (c.bad_hosts > 0)
        text += " (" + std::to_string(c.bad_hosts) + (c.bad_hosts == 1 ? " bad host name)" : " bad host names)");
    return text;
}
