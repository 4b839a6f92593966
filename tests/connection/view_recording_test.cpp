// A camera that records while it leaves the active view (a tab or layout
// change, a region given another camera) stays connected and goes on
// recording; the recording ends the usual ways and its file is finished, and a
// camera out of the view is paused once it no longer records.
#include <thread>

#include "core/camera_lifecycle.h"
#include "core/connection/stream_engine.h"
#include "core/entry_points.h"
#include "platform/file_handle.h"
#include "tests/connection/connect_fixture.h"
#include "tests/stream/stream_fixture.h"

namespace {

const char* const PAUSED = "Paused (not in the active view)";

int64_t sizeOf(const std::string& path) {
    Result<int64_t> size = fileSizeAt(path);
    return size ? *size : -1;
}

// The camera's recording reports: 1 started, then its final state.
std::vector<int> recordingStates(int32_t camera) {
    std::vector<int> states;
    for (const BridgeRecording& r : RecordingBridge::instance().recordings())
        if (r.camera == camera) states.push_back(r.state);
    return states;
}

// A finished, playable file: ffprobe reads its duration and its video stream.
void expectComplete(const std::string& path, const std::string& what) {
    nlohmann::json probe = probeFile(path);
    ASSERT_TRUE(probe.contains("format")) << what;
    EXPECT_GT(std::stod(probe["format"]["duration"].get<std::string>()), 0.0) << what;
    bool video = false;
    for (const auto& st : probe["streams"]) video = video || st["codec_type"] == "video";
    EXPECT_TRUE(video) << what;
}

class ViewRecordingTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        installReleaseCallbacks();
    }

    // A camera streaming from its own RTSP server, recording (fragmented MP4)
    // with its file open.
    void connectAndRecord(RtspTestServer& rtsp, std::unique_ptr<SimCamera>& cam, const std::string& path) {
        ASSERT_TRUE(rtsp.start({"/Profile_2=red_320x240.h264,tone_44k.aac"}));
        cam = std::make_unique<SimCamera>(std::vector<std::string>{
            "--stream-uri", "rtsp://192.168.1.10:" + std::to_string(rtsp.port()) + "/{token}"});
        ASSERT_TRUE(cam->ready());
        addCameraWith(simRecord(cam->port()));
        showOnly(camera_);
        reconnectCamera(camera_, false);
        ASSERT_TRUE(RecordingBridge::instance().waitFor(
            [&] { return RecordingBridge::instance().lastStatus(camera_) == decodeStatus(object_->current.load()); },
            20s));
        ASSERT_TRUE(waitIdle());
        cb.on_record_start(nullptr, camera_, path.c_str(), 0);
        ASSERT_TRUE(RecordingBridge::instance().waitFor(
            [&] { return recordingStates(camera_) == std::vector<int>{1}; }, 20s));
    }

    void showOnly(int32_t camera) {
        const uint32_t view[] = {static_cast<uint32_t>(camera)};
        cb.on_active_view(nullptr, view, 1);
    }
    void showNothing() { cb.on_active_view(nullptr, nullptr, 0); }

    bool recordingEnded() { return recordingStates(camera_).size() >= 2; }

    CoreCallbacks cb = makeCoreCallbacks();
    TempDir out;
};

TEST_F(ViewRecordingTest, RecordingGoesOnOutOfViewAndIsShownBackInView) {
    RtspTestServer rtsp;
    std::unique_ptr<SimCamera> cam;
    const std::string path = out.path() + "/out-of-view.mp4";
    connectAndRecord(rtsp, cam, path);
    if (HasFatalFailure()) return;

    showNothing();
    EXPECT_NE(RecordingBridge::instance().lastStatus(camera_), PAUSED);
    EXPECT_TRUE(isStreaming(object_->current.load()));
    // The file keeps growing while the camera is out of view.
    const int64_t left = sizeOf(path);
    ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return sizeOf(path) > left; }, 20s)) << left;
    EXPECT_FALSE(recordingEnded());

    // Back in view: the same stream and the same recording, nothing restarted.
    StreamState* playing = object_->current.load();
    showOnly(camera_);
    EXPECT_EQ(object_->current.load(), playing);
    EXPECT_FALSE(object_->connecting.load());
    EXPECT_EQ(recordingStates(camera_), std::vector<int>{1});

    cb.on_record_stop(nullptr, camera_);
    ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return recordingEnded(); }, 20s));
    EXPECT_EQ(recordingStates(camera_), (std::vector<int>{1, 0}));
    expectComplete(path, "back in view");
    // Shown, so it streams on after its recording.
    EXPECT_TRUE(isStreaming(object_->current.load()));
    for (const std::string& s : RecordingBridge::instance().statusesOf(camera_)) EXPECT_NE(s, PAUSED);
}

// Each way a recording ends while its camera is out of view: the file is
// finished, and the camera ends up as the cause says (a camera still wanted is
// paused like any camera out of view, not left streaming or reconnecting).
TEST_F(ViewRecordingTest, RecordingEndedOutOfViewFinishesItsFile) {
    struct Case {
        std::string name;
        std::function<void(RtspTestServer&)> end;
        std::string status;  // the camera's last status
    } cases[] = {
        {"stopped (the time limit)", [this](RtspTestServer&) { cb.on_record_stop(nullptr, camera_); }, PAUSED},
        {"stream lost", [](RtspTestServer& rtsp) { rtsp.stop(); }, PAUSED},
        {"deleted", [this](RtspTestServer&) { stopCamera(object_, camera_, StopReason::deleted); }, "Deleted"},
        {"disconnected", [this](RtspTestServer&) { cb.on_disconnect(nullptr, camera_); }, "Disconnected"},
        {"quit", [this](RtspTestServer&) { cb.on_quit(nullptr); }, ""},  // no status: the window is closing
    };
    for (const Case& c : cases) {
        RecordingBridge::instance().reset();
        RtspTestServer rtsp;
        std::unique_ptr<SimCamera> cam;
        const std::string path = out.path() + "/" + std::to_string(camera_ + 1) + ".mp4";
        connectAndRecord(rtsp, cam, path);
        if (HasFatalFailure()) return;
        showNothing();
        ASSERT_NE(RecordingBridge::instance().lastStatus(camera_), PAUSED) << c.name;
        // Recording out of view: the file has pictures in it before the end comes.
        ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return sizeOf(path) > 16 * 1024; }, 20s)) << c.name;

        c.end(rtsp);
        ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return recordingEnded(); }, 20s)) << c.name;
        EXPECT_EQ(recordingStates(camera_), (std::vector<int>{1, 0})) << c.name;
        expectComplete(path, c.name);
        if (!c.status.empty()) {
            ASSERT_TRUE(RecordingBridge::instance().waitForStatus(camera_, c.status, 10s)) << c.name;
        }
        ASSERT_TRUE(waitForTeardowns(20s));
        EXPECT_FALSE(isStreaming(object_->current.load())) << c.name;
        if (!c.status.empty()) {
            EXPECT_EQ(RecordingBridge::instance().lastStatus(camera_), c.status) << c.name;
        }
        coreState().quitting = false;
    }
}

}  // namespace
