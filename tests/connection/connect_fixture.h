#pragma once
// A camera object wired to the recording bridge, for connect tests: its record
// sits at its index in the bridge's snapshot; teardown stops whatever runs.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/camera_manager.h"
#include "core/core_state.h"
#include "tests/connection/sim_camera.h"
#include "tests/support/recording_bridge.h"

// A TCP port on 127.0.0.1 that nothing listens on (bound, then released).
int closedLocalPort();

// A record for the simulated camera at 127.0.0.1:port with its default login.
CameraRecord simRecord(int port, const std::string& user = "admin", const std::string& password = "secret");

// Ends a camera's command worker (it lives as long as the camera); queued stops still go out.
void endCommandWorker(CameraObject* object);

// Each test's cameras are stopped, their workers joined and their command workers ended at TearDown.
class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a camera object with this record; returns its index.
    int32_t addCameraWith(const CameraRecord& record);
    void editRecord(const std::function<void(CameraRecord&)>& edit);
    // Waits until the camera's attempt is over.
    bool waitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(15)) { return waitIdle(object_, timeout); }
    static bool waitIdle(CameraObject* object, std::chrono::milliseconds timeout);
    // The URL handed to the stream engine (current stream state).
    std::string engineUrl();
    std::vector<std::string> statuses() { return RecordingBridge::instance().statusesOf(camera_); }
    bool anyLogContains(const std::string& text);

    int32_t camera_ = -1;
    CameraObject* object_ = nullptr;
    std::vector<CameraObject*> objects_;  // every object this test added
};
