#pragma once
// Test pieces for camera control: the simulated Dahua camera, a camera object
// whose command worker is ended and joined at the end of the test, and the
// commands the GUI's entry points would queue.

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/runtime_records.h"
#include "tests/support/child_process.h"

// tests/sim/dahua_camera.py, steered through its control endpoints.
class DahuaSim {
public:
    explicit DahuaSim(const std::vector<std::string>& options = {});
    ~DahuaSim();
    int port() const { return port_; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    bool control(const nlohmann::json& command);
    nlohmann::json state();
    nlohmann::json log();
    // The RPC calls of one method, in order.
    std::vector<nlohmann::json> calls(const std::string& method);
    // True when no axis is moving.
    bool still();

private:
    ChildProcess child_;
    int port_ = 0;
};

// POSTs to a simulator's control path and parses the JSON answer.
nlohmann::json simControl(int port, const std::string& path, const nlohmann::json& body = nlohmann::json::object());

// A camera object for one test; its command worker is told to exit and joined
// when the test ends.
class TestCamera {
public:
    TestCamera();
    ~TestCamera();
    CameraObject& object() { return object_; }
    ControlState& control() { return object_.control; }
    // Queues a command as the entry points do (moves collapse, stops overtake).
    void push(const PtzCommand& command);
    // Ends the worker: exit requested, wake, join.
    void endWorker();
    // Adds a media profile (token, video source, has PTZ configuration).
    void addProfile(const std::string& token, const std::string& video_source, bool has_ptz);
    bool queueEmpty();

private:
    CameraObject object_;
};

PtzCommand moveCommand(float pan, float tilt, float zoom, uint8_t seconds = 1);
PtzCommand nudgeCommand(float pan, float tilt, float zoom);
PtzCommand simpleCommand(PtzCommandKind kind);
PtzCommand namedCommand(PtzCommandKind kind, const std::string& name);
PtzCommand areaCommand(float cx, float cy, float w, float h);
PtzCommand focusCommand(float speed);
PtzCommand autoFocusCommand(bool on);
PtzCommand irisCommand(float step);

// Polls pred every 20 ms until it holds or the time is up.
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
