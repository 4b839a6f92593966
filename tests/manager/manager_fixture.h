#pragma once
// Shared set-up of the camera manager tests: the entry point table as the GUI
// gets it, cameras added the way the GUI adds them (on_settings_changed), and
// stand-ins for a running stream and a past connect.
//
// The camera list is process-wide and never shrinks, so every test adds fresh
// cameras; the cameras of earlier tests are marked deleted (which also stops
// whatever they still ran).

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "boundary/core_callbacks.h"
#include "core/runtime_records.h"
#include "tests/support/recording_bridge.h"

// A port on 127.0.0.1 that takes connections and never answers: a connect
// attempt against it stays busy for seconds, whatever connect worker runs.
int silentCameraPort();

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override;

    RecordingBridge& bridge() { return RecordingBridge::instance(); }

    // Adds n cameras through on_settings_changed (host = the silent port,
    // connect off unless fill sets it). With in_view the active view is set
    // to exactly the new cameras first. Returns the first new index.
    int32_t addCameras(int n, const std::function<void(CameraRecord&)>& fill = {}, bool in_view = true);
    // Edits one camera's record in the GUI state, then calls on_settings_changed.
    void editAndApply(int32_t camera, const std::function<void(CameraRecord&)>& edit);
    void showOnly(std::initializer_list<int32_t> cameras);

    CameraObject* object(int32_t camera);
    // Marks the current stream running with a thread that waits to be stopped.
    void startFakeStream(int32_t camera);
    bool streamRunning(int32_t camera);
    // The camera's connect worker and its current stream's thread, read under their locks.
    bool connectWorkerRunning(int32_t camera);
    bool streamThreadRunning(int32_t camera);
    // Stores the camera's present record as the one its last connect used.
    void rememberConnect(int32_t camera);
    std::vector<std::string> statusesOf(int32_t camera) { return bridge().statusesOf(camera); }
    bool hasStatus(int32_t camera, const std::string& text);

    CoreCallbacks cb{};
};
