#pragma once
// Shared pieces of the stream tests: test media made once per program, the
// RTSP test server, a StreamState run through the real engine, and ffprobe.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/runtime_records.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_bridge.h"

using namespace std::chrono_literals;

// The folder with the media of tests/sim/make_media.sh (made at first use).
const std::string& testMedia();
std::string mediaFile(const std::string& name);

// One RTSP test server; mounts are "/name=file[,file]" with bare file names.
class RtspTestServer {
public:
    bool start(const std::vector<std::string>& mounts, int port = 0, const std::string& user = "",
               const std::string& password = "");
    void stop() { child_.stop(); }
    void pause() { child_.pause(); }
    void resume() { child_.resume(); }
    int port() const { return port_; }
    std::string url(const std::string& mount, const std::string& credentials = "") const;
    // The server's output lines ("TEARDOWN" for each TEARDOWN it received).
    std::vector<std::string> lines() { return child_.lines(); }

private:
    ChildProcess child_;
    std::vector<std::string> mounts_;
    int port_ = 0;
};

// The misbehaving RTSP server of tests/sim/hostile_rtsp.py; it prints
// "REQUEST <METHOD> <path> auth=<0|1>" for every request.
class HostileRtspServer {
public:
    bool start(const std::vector<std::string>& args);
    int port() const { return port_; }
    // How many request lines contain text.
    int countRequests(const std::string& text);
    // The server's output lines.
    std::vector<std::string> lines() { return child_.lines(); }

private:
    ChildProcess child_;
    int port_ = 0;
};

// Points the bridge's release entry points at the engine's frame return.
void installReleaseCallbacks();

// Base of the stream test suites: a clean recording bridge whose frame
// release goes back to the engine, and a clean bridge after each test.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordingBridge::instance().reset();
        installReleaseCallbacks();
    }
    void TearDown() override { RecordingBridge::instance().reset(); }
};

// A StreamState of its own, played by the real engine and stopped at the end.
class EngineRun {
public:
    explicit EngineRun(int camera);
    ~EngineRun();
    bool start(const std::string& url);
    void stop();
    StreamState& state() { return *state_; }
    void requestRecording(const std::string& path, int format);
    void requestStopRecording() { state_->stop_record_requested = true; }

private:
    std::unique_ptr<StreamState> state_;
};

// Statuses of one camera, in order.
std::vector<std::string> statusesOf(int camera);
// How many times the camera was given exactly this status.
int countStatus(int camera, const std::string& text);
// A shell command's standard output (empty when it cannot be started).
std::string runCapture(const std::string& command);
// Counts log lines containing text.
int countLog(const std::string& text);

// ffprobe's JSON view of a file (format, streams), or null on failure.
nlohmann::json probeFile(const std::string& path);
// Flags ("K_" etc.) of the file's first video packet, empty on failure.
std::string firstVideoPacketFlags(const std::string& path);
bool fileExists(const std::string& path);

// Waits until pred() holds, polling every 20 ms.
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
