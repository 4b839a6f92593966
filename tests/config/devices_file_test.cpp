// Devices export and import: hostile import files, and an export read back
// into a fresh configuration.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/config/config_document.h"
#include "core/config/config_records.h"
#include "core/config/devices_export.h"
#include "core/config/devices_import.h"
#include "foundation/fixed_text.h"
#include "tests/support/child_process.h"

namespace {
// Gives new-1, new-2 and so on in call order. The counter is static and keeps rising across tests,
// so only the ids' distinctness can be relied on.
std::string countingId() {
    static int next = 0;
    return "new-" + std::to_string(++next);
}

// A live record with ONVIF port 80, RTSP port 554, user admin, connect on, both profiles -1 and
// area-zoom minimum -1. Its name is built from the host.
CameraRecord camera(const char* id, const char* host, const char* password) {
    CameraRecord c{};
    copyToFixed(c.id, id);
    copyToFixed(c.name, std::string("Cam ") + host);
    copyToFixed(c.host, host);
    c.onvif_port = 80;
    c.rtsp_port = 554;
    copyToFixed(c.username, "admin");
    copyToFixed(c.password, password);
    c.connect = 1;
    c.grid_profile = c.focus_profile = -1;
    c.az_zoom_min = -1;
    return c;
}

// Two live cameras and a deleted one.
std::unique_ptr<StateSnapshot> existingState() {
    // Slot 2 is deleted but still counted in camera_count, so new cameras land from slot 3 onward.
    auto s = std::make_unique<StateSnapshot>();
    s->cameras[0] = camera("a1", "10.0.0.1", "secret");
    s->cameras[1] = camera("b1", "10.0.0.2", "other");
    s->cameras[2] = camera("gone", "10.0.0.9", "x");
    s->cameras[2].deleted = 1;
    s->camera_count = 3;
    return s;
}

// The import as the main window runs it: read, then merge, then the status text.
std::string runImport(const std::string& path, StateSnapshot& state) {
    // A read failure returns its status text at once and leaves the state untouched; otherwise the
    // merge counts become the status line.
    DevicesFileRead read = readDevicesForImport(path);
    if (!read.failure.empty()) return read.failure;
    return importStatusText(mergeDevices(state, read.cameras, countingId));
}

const CameraRecord* byHost(const StateSnapshot& s, std::string_view host) {
    // Deleted records are skipped, and the first live camera with that host is returned.
    for (int i = 0; i < s.camera_count; ++i)
        if (!s.cameras[i].deleted && fixedText(s.cameras[i].host) == host) return &s.cameras[i];
    return nullptr;
}

std::string wrap(const std::string& cameras) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HalvorineVivuvoz version=\"1.0\">\n" + cameras +
           "</HalvorineVivuvoz>\n";
}

struct HostileCase {
    const char* name;
    // Makes the file to import in dir and returns its path.
    std::function<std::string(const std::string& dir)> make;
    std::string status;
    int cameraCount;  // camera_count after the import (3 before)
    std::function<void(const StateSnapshot&)> check;
};

// Captures the text by value, so the lambda can run after the caller's string is gone. Each file
// goes to devices.xml in the case's own folder.
std::function<std::string(const std::string&)> fileWith(std::string text) {
    return [text](const std::string& dir) {
        const std::string path = dir + "/devices.xml";
        EXPECT_TRUE(writeWholeFile(path, text));
        return path;
    };
}
}  // namespace

TEST(DevicesImport, HostileFilesGiveTheirStatusAndKeepTheCameras) {
    std::string large = wrap("  <Camera host=\"10.0.0.77\" />\n");
    // Pads an otherwise valid file with spaces to one byte over DEVICES_FILE_READ_LIMIT, so only
    // its size makes it unreadable.
    large += std::string(DEVICES_FILE_READ_LIMIT + 1 - large.size(), ' ');
    const std::vector<HostileCase> cases = {
        {"too large", fileWith(large), IMPORT_UNREADABLE_STATUS, 3, nullptr},
        {"a folder", [](const std::string& dir) { return dir; }, IMPORT_UNREADABLE_STATUS, 3, nullptr},
        {"a FIFO",
         [](const std::string& dir) {
             const std::string path = dir + "/fifo.xml";
             // The reader must report the FIFO as unreadable instead of waiting for a writer that
             // never comes.
             EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
             return path;
         },
         IMPORT_UNREADABLE_STATUS, 3, nullptr},
        {"missing", [](const std::string& dir) { return dir + "/none.xml"; }, IMPORT_UNREADABLE_STATUS, 3, nullptr},
        {"no camera element", fileWith(wrap("  <Cameras host=\"10.0.0.5\" />\n  <Camera />\n")), IMPORT_EMPTY_STATUS,
         3, nullptr},
        {"comments",
         fileWith(wrap("  <!-- <Camera host=\"10.0.0.50\" name=\"Commented\" /> -->\n"
                       "  <Camera host=\"10.0.0.51\" name=\"A &amp; B &#38; C\" />\n")),
         "Import: 1 added, 0 updated", 4,
         [](const StateSnapshot& s) {
             // The element inside the XML comment must not be imported.
             EXPECT_EQ(byHost(s, "10.0.0.50"), nullptr);
             const CameraRecord* c = byHost(s, "10.0.0.51");
             ASSERT_NE(c, nullptr);
             EXPECT_STREQ(c->name, "A & B & C");  // decoded as the configuration reader decodes
             EXPECT_STREQ(c->username, "");        // absent: none
             // Adding a camera creates one folder named IMPORTED_FOLDER_NAME and files the new
             // camera in it.
             EXPECT_EQ(s.folder_count, 1);
             EXPECT_STREQ(s.folders[0].name, IMPORTED_FOLDER_NAME);
             EXPECT_STREQ(c->folder, s.folders[0].id);
         }},
        {"bad hosts",
         fileWith(wrap("  <Camera host=\"cam/1\" />\n  <Camera host=\"a b\" />\n  <Camera host=\"x@y\" />\n"
                       "  <Camera host=\"q?\" />\n  <Camera host=\"h#\" />\n  <Camera host=\"&#9;tab\" />\n"
                       "  <Camera host=\"\" name=\"no host\" />\n  <Camera host=\"cam-ok.local\" />\n")),
         "Import: 1 added, 0 updated, 7 skipped (6 bad host names)", 4,
         [](const StateSnapshot& s) { EXPECT_NE(byHost(s, "cam-ok.local"), nullptr); }},
        {"duplicate ids and a deleted camera's id",
         fileWith(wrap("  <Camera id=\"dup\" host=\"10.0.0.70\" password=\"p1\" />\n"
                       "  <Camera id=\"dup\" host=\"10.0.0.71\" />\n"
                       "  <Camera id=\"gone\" host=\"10.0.0.72\" />\n")),
         "Import: 2 added, 1 updated", 5,
         [](const StateSnapshot& s) {
             EXPECT_EQ(byHost(s, "10.0.0.70"), nullptr);  // the second one updated the first
             const CameraRecord* dup = byHost(s, "10.0.0.71");
             ASSERT_NE(dup, nullptr);
             EXPECT_STREQ(dup->id, "dup");
             EXPECT_STREQ(dup->password, "");  // moved to another host without credentials
             const CameraRecord* revived = byHost(s, "10.0.0.72");
             ASSERT_NE(revived, nullptr);
             // The deleted camera's id is not reused: that element is added with a fresh id, which
             // gives 2 added, 1 updated and five records.
             EXPECT_STRNE(revived->id, "gone");
         }},
    };
    // Each case starts from its own temporary folder and a fresh three-camera state.
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto state = existingState();
        const std::string path = c.make(dir.path());
        EXPECT_EQ(runImport(path, *state), c.status);
        EXPECT_EQ(state->camera_count, c.cameraCount);
        EXPECT_STREQ(state->cameras[0].password, "secret");  // none of these files names camera a1
        if (c.check) c.check(*state);
    }
}

namespace {
struct AttributeCase {
    const char* tag;  // the attributes of one Camera element
    bool updates;     // true: it matches camera a1 (10.0.0.1, admin, "secret")
    std::function<void(const CameraRecord&)> check;
};

// Camera a1 with every optional value set, so an update shows what it keeps.
std::unique_ptr<StateSnapshot> richState() {
    // Gives a1 protocol 2, pan and tilt spans, a zoom range, web port 8081, grid profile 1 and
    // inverted pan, so an update shows which values stay.
    auto s = existingState();
    CameraRecord& a = s->cameras[0];
    a.ptz_protocol = 2;
    a.az_pan_span = 0.5f;
    a.az_tilt_span = 0.25f;
    a.az_zoom_min = 1;
    a.az_zoom_max = 20;
    a.web_port = 8081;
    a.grid_profile = 1;
    a.invert_pan = 1;
    return s;
}
}  // namespace

TEST(DevicesImport, AttributeRulesForNewAndUpdatedCameras) {
    // The attributes whose rule shows in one number of the camera.
    struct NumberCase {
        const char* tag;
        bool updates;
        int32_t CameraRecord::*field;
        int32_t want;
    };
    // The protocol name is matched case-sensitively: a capitalised name reads as 0, and so does
    // the unknown number 7.
    const NumberCase numbers[] = {
        // connect: on when empty or absent, else only for "true" and "1".
        {"host=\"10.9.0.1\"", false, &CameraRecord::connect, 1},
        {"host=\"10.9.0.1\" connect=\"\"", false, &CameraRecord::connect, 1},
        {"host=\"10.9.0.1\" connect=\"true\"", false, &CameraRecord::connect, 1},
        {"host=\"10.9.0.1\" connect=\"YES\"", false, &CameraRecord::connect, 0},
        {"host=\"10.9.0.1\" connect=\"2\"", false, &CameraRecord::connect, 0},
        {"id=\"a1\" host=\"10.0.0.1\" connect=\"0\"", true, &CameraRecord::connect, 0},
        // The PTZ protocol: "dahua" as written, or its number.
        {"host=\"10.9.0.3\" ptz_protocol=\"Dahua\"", false, &CameraRecord::ptz_protocol, 0},
        {"host=\"10.9.0.3\" ptz_protocol=\"dahua\"", false, &CameraRecord::ptz_protocol, 2},
        {"host=\"10.9.0.3\" ptz_protocol=\"1\"", false, &CameraRecord::ptz_protocol, 1},
        {"host=\"10.9.0.3\" ptz_protocol=\"7\"", false, &CameraRecord::ptz_protocol, 0},
    };
    std::vector<AttributeCase> cases;
    for (const NumberCase& n : numbers)
        cases.push_back({n.tag, n.updates, [n](const CameraRecord& c) { EXPECT_EQ(c.*n.field, n.want); }});
    const AttributeCase others[] = {
        // Credentials: absent means none, on an update too, and never the stored ones at a new address.
        {"id=\"a1\" host=\"10.66.6.6\"", true,
         [](const CameraRecord& c) {
             EXPECT_STREQ(c.host, "10.66.6.6");
             EXPECT_STREQ(c.username, "");
             EXPECT_STREQ(c.password, "");
         }},
        {"id=\"a1\" host=\"10.0.0.1\" onvif_port=\"8000\"", true,
         [](const CameraRecord& c) {
             EXPECT_EQ(c.onvif_port, 8000);
             EXPECT_STREQ(c.password, "");
         }},
        {"id=\"a1\" host=\"10.66.6.6\" username=\"admin\"", true,
         [](const CameraRecord& c) {
             EXPECT_STREQ(c.username, "admin");
             EXPECT_STREQ(c.password, "");
         }},
        {"id=\"a1\" host=\"10.0.0.1\"", true,
         [](const CameraRecord& c) {
             EXPECT_STREQ(c.username, "");
             EXPECT_STREQ(c.password, "");
         }},
        {"id=\"a1\" host=\"10.66.6.6\" username=\"u\" password=\"p&amp;q\"", true,
         [](const CameraRecord& c) {
             EXPECT_STREQ(c.username, "u");
             EXPECT_STREQ(c.password, "p&q");
         }},
        {"host=\"10.0.0.1\" username=\"admin\"", true,  // matched by address and user name
         [](const CameraRecord& c) { EXPECT_STREQ(c.password, ""); }},
        // Absent attributes on an update take their defaults, except the PTZ protocol, the
        // area-zoom values and the web port, which stay.
        {"id=\"a1\" host=\"10.0.0.7\"", true,
         [](const CameraRecord& c) {
             EXPECT_STREQ(c.name, "10.0.0.7");
             EXPECT_EQ(c.onvif_port, 80);
             EXPECT_EQ(c.rtsp_port, 554);
             EXPECT_EQ(c.grid_profile, -1);
             EXPECT_EQ(c.invert_pan, 0);
             EXPECT_EQ(c.ptz_protocol, 2);
             EXPECT_EQ(c.az_pan_span, 0.5f);
             EXPECT_EQ(c.az_zoom_min, 1.0f);
             EXPECT_EQ(c.web_port, 8081);
             EXPECT_STREQ(c.id, "a1");
             EXPECT_STREQ(c.folder, "");
         }},
        {"id=\"a1\" host=\"10.0.0.1\" ptz_protocol=\"\" az_pan_span=\"\" az_zoom_min=\"\" az_zoom_max=\"\" web_port=\"\"",
         true,
         [](const CameraRecord& c) {
             EXPECT_EQ(c.ptz_protocol, 2);
             EXPECT_EQ(c.az_pan_span, 0.0f);
             EXPECT_EQ(c.az_zoom_min, -1.0f);
             EXPECT_EQ(c.az_zoom_max, 0.0f);
             EXPECT_EQ(c.web_port, 0);
             EXPECT_EQ(c.az_tilt_span, 0.25f);
         }},
        // Ports: read as far as the digits go, then clamped; the web port is not clamped.
        {"host=\"10.9.0.2\" onvif_port=\"70000\" rtsp_port=\"-1\" web_port=\"70000\"", false,
         [](const CameraRecord& c) {
             EXPECT_EQ(c.onvif_port, 65535);
             EXPECT_EQ(c.rtsp_port, 0);
             EXPECT_EQ(c.web_port, 70000);
         }},
        {"host=\"10.9.0.2\" onvif_port=\" 8080x\" rtsp_port=\"abc\" web_port=\"-5\"", false,
         [](const CameraRecord& c) {
             EXPECT_EQ(c.onvif_port, 8080);
             EXPECT_EQ(c.rtsp_port, 0);
             EXPECT_EQ(c.web_port, -5);
         }},
        {"host=\"10.9.0.2\" onvif_port=\"99999999999\" rtsp_port=\"\"", false,
         [](const CameraRecord& c) {
             EXPECT_EQ(c.onvif_port, 65535);
             EXPECT_EQ(c.rtsp_port, 554);
         }},
        // The other values.
        {"host=\"10.9.0.3\" grid_profile=\"2\" focus_profile=\"abc\" invert_pan=\"TRUE\" invert_tilt=\"1\"", false,
         [](const CameraRecord& c) {
             EXPECT_EQ(c.grid_profile, 2);
             EXPECT_EQ(c.focus_profile, 0);
             EXPECT_EQ(c.invert_pan, 0);
             EXPECT_EQ(c.invert_tilt, 1);
             EXPECT_EQ(c.az_zoom_min, -1.0f);  // absent on a new camera
         }},
        {"host=\"10.9.0.3\" az_pan_span=\"0x1p-2\" az_tilt_span=\"1.5abc\" az_zoom_max=\"1e99\"", false,
         [](const CameraRecord& c) {
             EXPECT_EQ(c.az_pan_span, 0.25f);
             EXPECT_EQ(c.az_tilt_span, 1.5f);
             EXPECT_TRUE(std::isinf(c.az_zoom_max));
         }},
        {"host=\"10.9.0.3\" az_pan_span=\"--5\" az_tilt_span=\" -2.5e-99\" az_zoom_min=\"x\"", false,
         [](const CameraRecord& c) {
             EXPECT_EQ(c.az_pan_span, 0.0f);
             EXPECT_EQ(c.az_tilt_span, 0.0f);
             EXPECT_EQ(c.az_zoom_min, 0.0f);
         }},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    // Each case merges one Camera element into a fresh rich state. An update must land on slot 0
    // (a1), and an addition on slot 3, the first slot after the three existing records.
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.tag);
        auto state = richState();
        const ImportCounts counts = mergeDevices(*state, scanDevices(wrap(std::string("  <Camera ") + c.tag + " />\n")),
                                                 countingId);
        EXPECT_EQ(counts.updated, c.updates ? 1 : 0);
        EXPECT_EQ(counts.added, c.updates ? 0 : 1);
        c.check(state->cameras[c.updates ? 0 : 3]);
    }
}

// 202 elements meet 3 existing records: 125 are added, reaching MAX_CAMERAS, and the remaining 77
// are skipped.
TEST(DevicesImport, OneFileTwiceAddsNothingTheSecondTimeAndTheLimitHolds) {
    TempDir dir;
    const std::string longId(70, 'i');  // stored cut to 63 bytes
    std::string cams = "  <Camera id=\"" + longId + "\" host=\"10.0.1.1\" />\n  <Camera host=\"10.0.1.2\" />\n";
    for (int i = 0; i < 200; ++i) cams += "  <Camera host=\"10.1.0." + std::to_string(i) + "\" />\n";
    const std::string path = dir.path() + "/devices.xml";
    ASSERT_TRUE(writeWholeFile(path, wrap(cams)));
    auto state = existingState();
    EXPECT_EQ(runImport(path, *state), "Import: 125 added, 0 updated, 77 skipped");
    EXPECT_EQ(state->camera_count, MAX_CAMERAS);
    // The 70-byte id is stored as its first 63 bytes.
    EXPECT_EQ(fixedText(state->cameras[3].id), longId.substr(0, 63));
    // On the second run every stored camera matches, the long id through its cut form, so all 125
    // are updated and the same 77 skipped.
    EXPECT_EQ(runImport(path, *state), "Import: 0 added, 125 updated, 77 skipped");
    EXPECT_EQ(state->camera_count, MAX_CAMERAS);
}

// With all MAX_FOLDERS slots taken, no import folder can be made, so the new camera is left with
// no folder.
TEST(DevicesImport, ThirtyTwoFoldersLeaveImportedCamerasAtTheTop) {
    TempDir dir;
    auto state = existingState();
    for (int i = 0; i < MAX_FOLDERS; ++i) copyToFixed(state->folders[i].name, "F" + std::to_string(i));
    state->folder_count = MAX_FOLDERS;
    const std::string path = dir.path() + "/devices.xml";
    ASSERT_TRUE(writeWholeFile(path, wrap("  <Camera host=\"10.0.2.1\" />\n")));
    EXPECT_EQ(runImport(path, *state), "Import: 1 added, 0 updated");
    EXPECT_STREQ(byHost(*state, "10.0.2.1")->folder, "");
}

// Camera b1 gets text that needs escapes, a tiny negative float and every optional value.
// Importing the export into a fresh configuration must give the same records, except for folder.
TEST(DevicesExport, ExportThenImportOnAFreshConfigurationGivesTheSameCameras) {
    TempDir dir;
    auto source = existingState();
    CameraRecord& odd = source->cameras[1];
    copyToFixed(odd.name, "Hall \"east\" <&> 'x'");
    copyToFixed(odd.password, "p&ss<\"'>");
    odd.az_pan_span = 0.17f;
    odd.az_tilt_span = -3.5e-7f;
    odd.az_zoom_min = 0;
    odd.az_zoom_max = 32;
    odd.web_port = 8080;
    odd.ptz_protocol = 2;
    odd.invert_tilt = 1;
    odd.grid_profile = 1;
    copyToFixed(odd.folder, "some-folder");

    const std::string path = dir.path() + "/devices.xml";
    DevicesText text = devicesFileText(*source);
    // The status uses the singular only for exactly one device; zero takes the plural.
    EXPECT_EQ(exportedStatusText(text.count), "Exported 2 devices");
    EXPECT_EQ(exportedStatusText(1), "Exported 1 device");
    EXPECT_EQ(exportedStatusText(0), "Exported 0 devices");
    ASSERT_TRUE(writeDevicesFile(path, text.text).ok());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds passwords
    // Folders are not exported; the import files the cameras in its own folder.
    EXPECT_EQ(text.text.find("folder="), std::string::npos);

    auto fresh = std::make_unique<StateSnapshot>();
    // A fresh state from an empty document, so the import starts with no cameras or folders.
    fillSnapshot(ConfigDocument{}, dir.path() + "/halvorine-vivuvoz.xml", *fresh);
    EXPECT_EQ(runImport(path, *fresh), "Import: 2 added, 0 updated");
    ASSERT_EQ(fresh->camera_count, 2);
    for (int i = 0; i < 2; ++i) {
        CameraRecord got = fresh->cameras[i];
        CameraRecord want = source->cameras[i];
        EXPECT_STREQ(got.folder, fresh->folders[0].id);
        // Clears folder on both copies so that memcmp compares every other byte of the records.
        std::memset(got.folder, 0, sizeof got.folder);
        std::memset(want.folder, 0, sizeof want.folder);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "camera " << i;
    }
    // A second import of the same file matches both cameras and adds none.
    EXPECT_EQ(runImport(path, *fresh), "Import: 0 added, 2 updated");
    EXPECT_EQ(fresh->camera_count, 2);
}

TEST(DevicesExport, AFailedWriteLeavesNoFileBehind) {
    TempDir dir;
    auto state = existingState();
    // 100 records make the export far larger than the 4096-byte limit set below.
    for (int i = 3; i < 100; ++i) state->cameras[i] = camera(("c" + std::to_string(i)).c_str(), "10.0.3.1", "pw");
    state->camera_count = 100;
    const std::string text = devicesFileText(*state).text;
    const std::string path = dir.path() + "/devices.xml";

    // A file size limit makes a write fail part-way.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Status written = writeDevicesFile(path, text);
    // The limit and the handler are restored before any assertion, so a failure cannot leave them
    // in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_FALSE(written.ok());

    ASSERT_TRUE(writeWholeFile(dir.path() + "/keep.xml", "old"));
    EXPECT_FALSE(writeDevicesFile(dir.path(), text).ok());                 // a folder
    EXPECT_FALSE(writeDevicesFile(dir.path() + "/keep.xml/x", text).ok());  // below a file
    EXPECT_EQ(readWholeFile(dir.path() + "/keep.xml"), "old");

    int entries = 0;
    DIR* d = opendir(dir.path().c_str());
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) ++entries;
    closedir(d);
    EXPECT_EQ(entries, 1);  // keep.xml only: no partial export, no temporary file
}
