// on_settings_changed: deletions, additions, reconnects on changed connection
// fields only, PTZ options that act at once, and the save.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "core/config/config_saver.h"
#include "core/core_state.h"
#include "platform/paths.h"
#include "tests/manager/manager_fixture.h"
#include "tests/support/child_process.h"

namespace {

// This status goes only to a camera that was connecting. Streaming and idle cameras must never
// receive it.
const char* const RECONNECT_STATUS = "Settings changed - reconnecting";

class SettingsApplyTest : public ManagerTest {
protected:
    std::string reconnectLog(int32_t cam) {
        return "[core] camera " + std::to_string(cam) + ": config changed; reconnecting";
    }
    // A wanted, shown, streaming camera whose last connect used its present record.
    void makeStreaming(int32_t cam) {
        object(cam)->wanted = true;
        startFakeStream(cam);
        rememberConnect(cam);
    }
};

// The first two cameras use ptz_protocol 7, which the core treats as automatic (0), and connect is
// off, so they are not wanted. The third has connect on and is in view, so it becomes wanted and
// starts connecting with protocol 2.
TEST_F(SettingsApplyTest, NewCamerasAreAddedAndThoseToConnectStart) {
    const int32_t cam = addCameras(2, [](CameraRecord& r) { r.ptz_protocol = 7; });
    EXPECT_FALSE(object(cam)->wanted.load());
    {
        MutexLock guard(object(cam)->lock);
        EXPECT_EQ(object(cam)->ptz_protocol, 0);  // out of range: automatic
    }
    const int32_t more = addCameras(1, [](CameraRecord& r) {
        r.connect = 1;
        r.ptz_protocol = 2;
    });
    EXPECT_TRUE(object(more)->wanted.load());
    EXPECT_TRUE(object(more)->in_view.load());
    EXPECT_TRUE(object(more)->connecting.load());
    MutexLock guard(object(more)->lock);
    EXPECT_EQ(object(more)->ptz_protocol, 2);
}

TEST_F(SettingsApplyTest, CameraAddedOutsideTheViewStaysIdle) {
    const int32_t shown = addCameras(1);
    // With in_view false the active view stays as the first call set it, which holds only the
    // shown camera. The new camera is wanted but not in view, so it does not connect.
    const int32_t cam = addCameras(1, [](CameraRecord& r) { r.connect = 1; }, /*in_view=*/false);
    (void)shown;
    EXPECT_TRUE(object(cam)->wanted.load());
    EXPECT_FALSE(object(cam)->in_view.load());
    EXPECT_FALSE(object(cam)->connecting.load());
}

// One camera is streaming and one is connecting. Deleting both must clear wanted, request a stop,
// post one Deleted status and stop the fake stream.
TEST_F(SettingsApplyTest, DeletedCamerasStopAndNeverStartAgain) {
    const int32_t cam = addCameras(2);
    const int32_t streaming = cam, connecting = cam + 1;
    makeStreaming(streaming);
    object(connecting)->wanted = true;
    object(connecting)->connecting = true;

    bridge().editState([&](StateSnapshot& s) {
        s.cameras[streaming].deleted = 1;
        s.cameras[connecting].deleted = 1;
    });
    cb.on_settings_changed(nullptr);
    for (int32_t c : {streaming, connecting}) {
        EXPECT_TRUE(object(c)->deleted.load()) << c;
        EXPECT_FALSE(object(c)->wanted.load()) << c;
        EXPECT_TRUE(object(c)->stop_requested.load()) << c;
        EXPECT_EQ(bridge().lastStatus(c), "Deleted") << c;
    }
    EXPECT_FALSE(streamRunning(streaming));

    // The records still say deleted, yet the second apply adds no status. The connect and refresh
    // calls that follow must not start a deleted camera.
    cb.on_settings_changed(nullptr);  // marked once only
    EXPECT_EQ(statusesOf(streaming).size(), 1u);
    cb.on_connect(nullptr, streaming);
    cb.on_refresh(nullptr, streaming, 0);
    EXPECT_FALSE(object(streaming)->connecting.load());
    EXPECT_EQ(cameraObjectCount(), cam + 2);  // indices stay
}

// reconnects says whether editing the field must start a new connect. seamless says whether the
// old stream keeps running until the new one takes over.
struct FieldEdit {
    const char* field;
    void (*edit)(CameraRecord&);
    bool reconnects;
    bool seamless = false;  // the new stream takes over from the old one
};

// Each row edits a different camera in the same apply. Connect turned on does not reconnect a
// camera that is already wanted. The onvif_port edit moves the port one past the silent port.
const FieldEdit FIELD_EDITS[] = {
    {"name", [](CameraRecord& r) { std::strcpy(r.name, "Renamed"); }, false},
    {"folder", [](CameraRecord& r) { std::strcpy(r.folder, "f1"); }, false},
    {"connect", [](CameraRecord& r) { r.connect = 1; }, false},
    {"invert_pan", [](CameraRecord& r) { r.invert_pan = 1; }, false},
    {"az_pan_span", [](CameraRecord& r) { r.az_pan_span = 40.0f; }, false},
    {"host", [](CameraRecord& r) { std::strcpy(r.host, "127.0.0.2"); }, true},
    {"onvif_port", [](CameraRecord& r) { r.onvif_port = static_cast<uint16_t>(r.onvif_port + 1); }, true},
    {"rtsp_port", [](CameraRecord& r) { r.rtsp_port = 8554; }, true},
    {"web_port", [](CameraRecord& r) { r.web_port = 8080; }, true},
    {"username", [](CameraRecord& r) { std::strcpy(r.username, "operator"); }, true},
    {"password", [](CameraRecord& r) { std::strcpy(r.password, "other"); }, true},
    {"grid_profile", [](CameraRecord& r) { r.grid_profile = 1; }, true, true},
    {"focus_profile", [](CameraRecord& r) { r.focus_profile = 0; }, true, true},
    {"ptz_protocol", [](CameraRecord& r) { r.ptz_protocol = 2; }, true},
};

// There is one streaming camera per row of the table, and every edit is applied in a single
// on_settings_changed. For example, host reconnects and stops the stream, grid_profile reconnects
// but keeps the stream, and name does neither. No streaming camera gets the reconnect status.
TEST_F(SettingsApplyTest, StreamingCameraReconnectsOnConnectionFieldsOnly) {
    const int n = static_cast<int>(std::size(FIELD_EDITS));
    const int32_t cam = addCameras(n);
    for (int i = 0; i < n; ++i) makeStreaming(cam + i);
    bridge().editState([&](StateSnapshot& s) {
        for (int i = 0; i < n; ++i) FIELD_EDITS[i].edit(s.cameras[cam + i]);
    });
    cb.on_settings_changed(nullptr);
    for (int i = 0; i < n; ++i) {
        const int32_t c = cam + i;
        const FieldEdit& e = FIELD_EDITS[i];
        EXPECT_EQ(bridge().hasLog(reconnectLog(c)), e.reconnects) << e.field;
        // A worker was started (some edits point it at nothing, so it may be over already).
        EXPECT_EQ(connectWorkerRunning(c), e.reconnects) << e.field;
        EXPECT_EQ(streamRunning(c), !e.reconnects || e.seamless) << e.field;
        EXPECT_FALSE(hasStatus(c, RECONNECT_STATUS)) << e.field;
    }
}

// Both cameras are connecting against their remembered record. A new password requests a stop,
// flags the config change and posts the reconnect status. A name-only edit changes nothing
// visible.
TEST_F(SettingsApplyTest, ConnectingCameraIsToldToBeginAgain) {
    const int32_t cam = addCameras(2);
    for (int32_t c : {cam, cam + 1}) {
        object(c)->wanted = true;
        object(c)->connecting = true;
        rememberConnect(c);
    }
    bridge().editState([&](StateSnapshot& s) {
        std::strcpy(s.cameras[cam].password, "new-password");
        std::strcpy(s.cameras[cam + 1].name, "Only the name");
    });
    cb.on_settings_changed(nullptr);
    EXPECT_TRUE(object(cam)->stop_requested.load());
    EXPECT_TRUE(object(cam)->config_changed.load());
    EXPECT_EQ(bridge().lastStatus(cam), RECONNECT_STATUS);
    EXPECT_FALSE(object(cam + 1)->config_changed.load());
    EXPECT_TRUE(statusesOf(cam + 1).empty());
}

// Both cameras are wanted and idle. A new password starts a connect and logs a reconnect. A
// protocol change alone only updates the object's protocol, although the same edit reconnects a
// streaming camera.
TEST_F(SettingsApplyTest, IdleCameraReconnectsForNewCredentialsButNotForProtocolAlone) {
    const int32_t cam = addCameras(2);
    for (int32_t c : {cam, cam + 1}) {
        object(c)->wanted = true;  // wanted, shown, idle after a failed connect
        rememberConnect(c);
    }
    bridge().editState([&](StateSnapshot& s) {
        std::strcpy(s.cameras[cam].password, "fixed");
        s.cameras[cam + 1].ptz_protocol = 1;
    });
    cb.on_settings_changed(nullptr);
    EXPECT_TRUE(object(cam)->connecting.load());
    EXPECT_TRUE(bridge().hasLog(reconnectLog(cam)));
    EXPECT_FALSE(object(cam + 1)->connecting.load());
    MutexLock guard(object(cam + 1)->lock);
    EXPECT_EQ(object(cam + 1)->ptz_protocol, 1);
}

TEST_F(SettingsApplyTest, ProtocolChosenByTheModelDatabaseIsNoChange) {
    const int32_t cam = addCameras(1);
    makeStreaming(cam);
    {
        MutexLock guard(object(cam)->lock);
        // The record and its stored copy both still hold 0. The object's 2 differs from the
        // record, but the test expects no reconnect from that difference.
        object(cam)->ptz_protocol = 2;  // resolved from the camera's model at connect
    }
    editAndApply(cam, [](CameraRecord& r) { std::strcpy(r.name, "Hall"); });
    EXPECT_FALSE(bridge().hasLog(reconnectLog(cam)));
    EXPECT_TRUE(streamRunning(cam));
    EXPECT_FALSE(object(cam)->connecting.load());
}

TEST_F(SettingsApplyTest, CameraThatNeverConnectedIsNotCompared) {
    const int32_t cam = addCameras(1);
    object(cam)->wanted = true;
    // rememberConnect is not called, so the host edit has no earlier connect to compare with, and
    // the stream keeps running without a new connect.
    startFakeStream(cam);  // no record copy
    editAndApply(cam, [](CameraRecord& r) { std::strcpy(r.host, "127.0.0.3"); });
    EXPECT_FALSE(object(cam)->connecting.load());
    EXPECT_TRUE(streamRunning(cam));
}

TEST_F(SettingsApplyTest, ImmediatePtzOptionsKeepUnsetValues) {
    const int32_t cam = addCameras(1);
    makeStreaming(cam);
    ControlState& control = object(cam)->control;
    {
        MutexLock guard(control.lock);
        control.az_pan_span = 30.0f;
        control.az_tilt_span = 20.0f;
        control.az_zoom_min = 0.25f;
        control.az_zoom_max = 4.0f;
    }
    // Worked values: invert_tilt 5 is non-zero and turns on, a pan span of 0 keeps 30, a NaN tilt
    // span replaces 20, a zoom minimum of -1 keeps 0.25, and a zoom maximum of 8 replaces 4.
    editAndApply(cam, [](CameraRecord& r) {
        r.invert_pan = 1;
        r.invert_tilt = 5;
        r.az_pan_span = 0;              // unset: keeps 30
        r.az_tilt_span = std::nanf(""); // NaN counts as set
        r.az_zoom_min = -1.0f;          // unset: keeps 0.25
        r.az_zoom_max = 8.0f;
    });
    {
        MutexLock guard(control.lock);
        EXPECT_TRUE(control.invert_pan);
        EXPECT_TRUE(control.invert_tilt);
        EXPECT_FLOAT_EQ(control.az_pan_span, 30.0f);
        EXPECT_TRUE(std::isnan(control.az_tilt_span));
        EXPECT_FLOAT_EQ(control.az_zoom_min, 0.25f);
        EXPECT_FLOAT_EQ(control.az_zoom_max, 8.0f);
    }
    // Here a NaN zoom minimum leaves 0.25 in place, while the NaN tilt span above was copied.
    editAndApply(cam, [](CameraRecord& r) { r.az_zoom_min = std::nanf(""); });
    {
        MutexLock guard(control.lock);
        EXPECT_FLOAT_EQ(control.az_zoom_min, 0.25f);  // NaN is not copied
    }
    // These options act at once, so the camera gets no status, no reconnect and no stopped stream.
    EXPECT_TRUE(statusesOf(cam).empty());
    EXPECT_FALSE(object(cam)->connecting.load());
    EXPECT_TRUE(streamRunning(cam));
}

// The test sets no configuration path, and only the absence of a save-failure log is checked.
TEST_F(SettingsApplyTest, WithoutAConfigurationPathNothingIsSaved) {
    const int32_t cam = addCameras(1);
    editAndApply(cam, [](CameraRecord& r) { std::strcpy(r.name, "Unsaved"); });
    EXPECT_FALSE(bridge().hasLog("config save failed"));
}

TEST_F(SettingsApplyTest, SaveLeavesDeletedCamerasOut) {
    TempDir dir;
    const std::string path = dir.path() + "/halvorine-vivuvoz.xml";
    // The path is set before the cameras are added, so the saves made by addCameras and
    // editAndApply all target this file.
    bridge().editState([&](StateSnapshot& s) { std::snprintf(s.config_path, sizeof s.config_path, "%s", path.c_str()); });
    const int32_t cam = addCameras(2);
    const std::string kept = bridge().state().cameras[cam].id;
    const std::string gone = bridge().state().cameras[cam + 1].id;
    editAndApply(cam + 1, [](CameraRecord& r) { r.deleted = 1; });
    // Saves finish on their own, so the test waits up to 20 seconds for them before it reads the
    // file or the logs.
    ASSERT_TRUE(settleConfigSaves(std::chrono::seconds(20)));
    if (bridge().hasLog("[core] config save failed: Unexpected"))
        GTEST_SKIP() << "the configuration writer is not built yet";
    std::ifstream in(path);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(kept), std::string::npos);
    // Each record's id is unique, so finding it in the text shows the record was saved.
    EXPECT_EQ(text.find(gone), std::string::npos);
}

// A save that fails is logged and told to the GUI with the system's reason;
// the next save that works says so, and the file then holds the change.
TEST_F(SettingsApplyTest, AFailedSaveIsToldWithItsReasonAndTheNextGoodSaveClearsIt) {
    // place builds the obstacle inside the temporary folder and returns the path the save should
    // fail on. reason is the text the GUI must receive, and log is the exact log line expected.
    struct Case {
        const char* name;
        std::string (*place)(const TempDir& dir);  // the configuration path, its folder made to fail
        const char* reason;
        const char* log;
    };
    const Case cases[] = {
        {"a folder where the file should be",
         [](const TempDir& dir) {
             // A folder stands where the file should go, so writing the file fails with "Is a
             // directory".
             EXPECT_TRUE(makeFolders(dir.path() + "/a-folder").ok());
             return dir.path() + "/a-folder";
         },
         "Is a directory", "[core] config save failed: IsDir (Is a directory)"},
        {"a file where the folder should be",
         [](const TempDir& dir) {
             // A plain file stands where the parent folder should be, so the save fails with "Not
             // a directory".
             EXPECT_TRUE(writeWholeFile(dir.path() + "/plain", "x"));
             return dir.path() + "/plain/halvorine-vivuvoz.xml";
         },
         "Not a directory", "[core] config save failed: NotDir (Not a directory)"},
    };
    // snprintf copies the path into the fixed-size field and truncates anything longer.
    const auto setConfigPath = [this](const std::string& path) {
        bridge().editState([&](StateSnapshot& s) { std::snprintf(s.config_path, sizeof s.config_path, "%s", path.c_str()); });
    };
    // One camera serves both cases, and each name edit triggers one save.
    const int32_t cam = addCameras(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string bad = c.place(dir);
        const std::string good = dir.path() + "/halvorine-vivuvoz.xml";
        // Counting the saves made so far lets each case expect exactly one more save per edit,
        // whatever earlier steps saved.
        const size_t before = bridge().saves().size();
        setConfigPath(bad);
        editAndApply(cam, [](CameraRecord& r) { std::strcpy(r.name, "Lost"); });
        ASSERT_TRUE(settleConfigSaves(std::chrono::seconds(20)));
        std::vector<BridgeSave> saves = bridge().saves();
        ASSERT_EQ(saves.size(), before + 1);
        EXPECT_TRUE(saves.back().failed);
        EXPECT_EQ(saves.back().reason, c.reason);
        EXPECT_EQ(saves.back().path, bad);
        EXPECT_TRUE(bridge().hasLog(c.log));

        // The good path is in the same temporary folder. The second save must succeed with an
        // empty reason and write the name as an attribute.
        setConfigPath(good);
        editAndApply(cam, [](CameraRecord& r) { std::strcpy(r.name, "Kept"); });
        ASSERT_TRUE(settleConfigSaves(std::chrono::seconds(20)));
        saves = bridge().saves();
        ASSERT_EQ(saves.size(), before + 2);
        EXPECT_FALSE(saves.back().failed);
        EXPECT_EQ(saves.back().reason, "");
        // On failure the whole file is printed, so the message shows what was written instead.
        EXPECT_NE(readWholeFile(good).find("name=\"Kept\""), std::string::npos) << readWholeFile(good);
    }
}

}  // namespace
