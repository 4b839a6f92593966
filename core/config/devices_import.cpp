/*
 * Reads a devices file, collects the attribute text of each Camera start tag, and merges them into
 * the state snapshot in file order. For each camera a match key (id, host, user name, ports) is
 * decoded first. A camera with an unusable host is skipped, and a camera matching a live one
 * updates it in place. Any other camera is appended at the live count, with a free id, into the
 * Imported folder. newId is called only when the file's id is empty or taken, or when the Imported
 * folder has to be created.
 */
#include "core/config/devices_import.h"

#include <algorithm>

#include "core/config/devices_import_attributes.h"
#include "core/config/state_folders.h"
#include "core/xml/xml_scanner.h"
#include "foundation/fixed_text.h"
#include "platform/file_io.h"

namespace {
// A negative camera_count counts as 0, and one above MAX_CAMERAS counts as MAX_CAMERAS, so every
// loop here stops at MAX_CAMERAS.
int liveCount(const StateSnapshot& s) { return s.camera_count < 0 ? 0 : std::min(s.camera_count, MAX_CAMERAS); }

// What an incoming camera is matched on; ports as numbers before any clamping.
struct MatchKey {
    std::string id, host, username;
    // These defaults are the same fallbacks readCameraAttributes stores, so a file without ports
    // matches a camera an earlier import added without ports.
    int32_t onvif_port = 80, rtsp_port = 554;
};

MatchKey matchKeyOf(std::string_view attributes) {
    MatchKey key;
    key.id = readXmlAttribute(attributes, "id");
    key.host = readXmlAttribute(attributes, "host");
    key.username = readXmlAttribute(attributes, "username");
    const std::string onvif = readXmlAttribute(attributes, "onvif_port");
    const std::string rtsp = readXmlAttribute(attributes, "rtsp_port");
    // "8080x" reads as 8080. A port that is not clamped, such as 70000, never equals a stored
    // port, while the record an update writes would hold 65535.
    if (!onvif.empty()) key.onvif_port = importInteger(onvif);
    if (!rtsp.empty()) key.rtsp_port = importInteger(rtsp);
    return key;
}

// The live camera the incoming one stands for: the same id, else the same
// host, ports and user name. -1 when none.
int matchingCamera(const StateSnapshot& state, const MatchKey& in) {
    const int n = liveCount(state);
    // An id match is searched across all live cameras before any field match, so an id wins even
    // over an earlier camera with the same host and ports.
    if (!in.id.empty())
        for (int i = 0; i < n; ++i)
            if (!state.cameras[i].deleted && fixedText(state.cameras[i].id) == in.id) return i;
    // The fallback needs all four of host, ONVIF port, RTSP port and user name to be equal;
    // deleted cameras are never matched.
    for (int i = 0; i < n; ++i) {
        const CameraRecord& c = state.cameras[i];
        if (!c.deleted && fixedText(c.host) == in.host && c.onvif_port == in.onvif_port &&
            c.rtsp_port == in.rtsp_port && fixedText(c.username) == in.username)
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

// The id of the folder "Imported", made when missing and there is room; empty
// when the camera stays at the top level.
std::string importedFolder(StateSnapshot& state, std::string (*newId)()) {
    const int n = stateFolderCount(state);
    for (int i = 0; i < n; ++i)
        if (fixedText(state.folders[i].name) == IMPORTED_FOLDER_NAME) return std::string(fixedText(state.folders[i].id));
    // When the folder table is full, the camera goes to the top level and no id is spent.
    if (n >= MAX_FOLDERS) return {};
    const std::string id = newId();
    // If addFolder fails, the camera also stays at the top level.
    return addFolder(state, id, IMPORTED_FOLDER_NAME) ? id : std::string();
}

// Appends the incoming camera; false when it cannot be given an id.
bool addCamera(StateSnapshot& state, std::string_view attributes, const MatchKey& key, std::string (*newId)()) {
    // The file's id is cut at a UTF-8 boundary to fit one byte less than the id field. A cut id
    // that is empty, or already used by any camera (deleted ones included), is replaced by
    // newId().
    std::string id(key.id.substr(0, utf8CutLength(key.id, sizeof(CameraRecord::id) - 1)));
    if (id.empty() || idTaken(state, id)) id = newId();
    // An empty newId() leaves the state unchanged, and the caller counts the camera as skipped.
    if (id.empty()) return false;
    // The caller has already checked liveCount < MAX_CAMERAS, so this slot exists.
    const int index = liveCount(state);
    CameraRecord& cam = state.cameras[index];
    // The slot is cleared first, so no field of a record that once stood there survives. The "not
    // set" values of -1 are then put in for the fields the file may leave out.
    cam = CameraRecord{};
    cam.az_zoom_min = -1;
    cam.grid_profile = cam.focus_profile = -1;
    copyToFixed(cam.id, id);
    // isNew is true here, so a file without ptz_protocol gives protocol 0 rather than keeping a
    // stale value.
    readCameraAttributes(cam, attributes, true);
    copyToFixed(cam.folder, importedFolder(state, newId));
    // camera_count grows only after the record and its folder are filled in.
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
        // A Camera tag without attributes is not collected. The scan resumes at the tag's end, so
        // each tag is visited once.
        if (!tag.attributes.empty()) out.push_back({std::string(tag.attributes)});
        pos = tag.end;
    }
}

DevicesFileRead readDevicesForImport(const std::string& path) {
    DevicesFileRead out;
    Result<std::string> text = readDevicesFile(path);
    if (!text) {
        // The error is kept so the caller can tell why the file could not be read, beside the
        // fixed status text.
        out.unreadable = true;
        out.error = text.error();
        out.failure = IMPORT_UNREADABLE_STATUS;
        return out;
    }
    out.cameras = scanDevices(*text);
    // A readable file with no Camera attributes sets a failure text while unreadable stays false.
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
        const MatchKey key = matchKeyOf(imported.attributes);
        // An empty host only counts as skipped; a non-empty unusable host also counts in
        // bad_hosts.
        if (!usableImportHost(key.host)) {
            ++counts.skipped;
            if (!key.host.empty()) ++counts.bad_hosts;
            continue;
        }
        const int match = matchingCamera(state, key);
        if (match >= 0) {
            // isNew is false, so the match keeps its id, folder and, when the file names none, its
            // PTZ protocol.
            readCameraAttributes(state.cameras[match], imported.attributes, false);
            ++counts.updated;
        } else if (liveCount(state) >= MAX_CAMERAS || !addCamera(state, imported.attributes, key, newId)) {
            ++counts.skipped;
        } else {
            ++counts.added;
        }
    }
    return counts;
}

std::string importStatusText(const ImportCounts& c) {
    // For example, counts 2/1/3/2 give "Import: 2 added, 1 updated, 3 skipped (2 bad host names)".
    std::string text = "Import: " + std::to_string(c.added) + " added, " + std::to_string(c.updated) + " updated";
    if (c.skipped > 0) text += ", " + std::to_string(c.skipped) + " skipped";
    if (c.bad_hosts > 0)
        text += " (" + std::to_string(c.bad_hosts) + (c.bad_hosts == 1 ? " bad host name)" : " bad host names)");
    return text;
}
