// A camera that records while it leaves the active view (a tab or layout
// change, a region given another camera) stays connected and goes on
// recording; the recording ends the usual ways and its file is finished, and a
// camera out of the view is paused once it no longer records.
#include <future>
#include <thread>

#include "core/camera_lifecycle.h"
#include "core/connection/stream_engine.h"
#include "core/connection/stream_switch.h"
#include "core/entry_points.h"
#include "platform/file_handle.h"
#include "platform/threads.h"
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

    // connectAndRecord, then the camera leaves the view: it is not paused, and
    // its file has pictures in it.
    void recordOutOfView(RtspTestServer& rtsp, std::unique_ptr<SimCamera>& cam, const std::string& path) {
        connectAndRecord(rtsp, cam, path);
        if (HasFatalFailure()) return;
        showNothing();
        ASSERT_NE(RecordingBridge::instance().lastStatus(camera_), PAUSED);
        ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return sizeOf(path) > 16 * 1024; }, 20s));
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
    recordOutOfView(rtsp, cam, path);
    if (HasFatalFailure()) return;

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
        SCOPED_TRACE(c.name);
        RecordingBridge::instance().reset();
        RtspTestServer rtsp;
        std::unique_ptr<SimCamera> cam;
        const std::string path = out.path() + "/" + std::to_string(camera_ + 1) + ".mp4";
        recordOutOfView(rtsp, cam, path);  // the file has pictures in it before the end comes
        if (HasFatalFailure()) return;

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

// The recording of a camera out of the view ends as its stream is replaced,
// begun as the connect worker begins it (under the camera's life lock): the
// camera is paused all the same, and the stream that took over does not go
// on streaming out of the view.
TEST_F(ViewRecordingTest, RecordingEndedByAReplacedStreamOutOfViewPausesTheCamera) {
    struct Case {
        const char* name;
        std::function<void(const std::string& url)> end;
    } cases[] = {
        {"no replacement: stopped", [this](const std::string&) { cb.on_record_stop(nullptr, camera_); }},
        {"a seamless switch",
         [this](const std::string& url) {
             MutexLock guard(object_->life_lock);
             ASSERT_TRUE(startSeamlessSwitch(object_, camera_, url).ok());
         }},
        {"a restart",
         [this](const std::string& url) {
             // Joins the old stream thread while the life lock is held.
             MutexLock guard(object_->life_lock);
             ASSERT_TRUE(startEngine(object_->current.load(), url).ok());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBridge::instance().reset();
        RtspTestServer rtsp;
        std::unique_ptr<SimCamera> cam;
        const std::string path = out.path() + "/replaced-" + std::to_string(camera_ + 1) + ".mp4";
        recordOutOfView(rtsp, cam, path);
        if (HasFatalFailure()) return;

        c.end(engineUrl());
        if (HasFatalFailure()) return;
        ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return recordingEnded(); }, 20s));
        EXPECT_EQ(recordingStates(camera_), (std::vector<int>{1, 0}));
        expectComplete(path, c.name);
        EXPECT_TRUE(RecordingBridge::instance().waitForStatus(camera_, PAUSED, 20s))
            << RecordingBridge::instance().lastStatus(camera_);
        ASSERT_TRUE(waitForTeardowns(20s));
        EXPECT_FALSE(cameraRuns(object_));
        EXPECT_FALSE(isStreaming(object_->current.load()));
        EXPECT_EQ(RecordingBridge::instance().lastStatus(camera_), PAUSED);
        MutexLock guard(object_->life_lock);
        EXPECT_EQ(object_->life, CameraLife::paused);
    }
}

// With no thread to be had, a stop runs on the thread that asks for it. A
// recording that ends out of the view then still finishes its file, and its
// camera is paused: the recording's end never waits on a stop that waits
// for it.
TEST_F(ViewRecordingTest, RecordingEndedOutOfViewWithoutThreadsPausesTheCamera) {
    RtspTestServer rtsp;
    std::unique_ptr<SimCamera> cam;
    const std::string path = out.path() + "/no-threads.mp4";
    recordOutOfView(rtsp, cam, path);
    if (HasFatalFailure()) return;

    refuseThreadStarts(true);
    cb.on_record_stop(nullptr, camera_);
    const bool paused = RecordingBridge::instance().waitForStatus(camera_, PAUSED, 20s);
    const bool stopped = RecordingBridge::instance().waitFor([&] { return !isStreaming(object_->current.load()); }, 20s);
    refuseThreadStarts(false);
    ASSERT_TRUE(paused) << RecordingBridge::instance().lastStatus(camera_);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(RecordingBridge::instance().hasLog("no teardown thread; stopping on the calling thread"));
    EXPECT_EQ(recordingStates(camera_), (std::vector<int>{1, 0}));
    expectComplete(path, "stopped without threads");
}

// The user leaves the view at each step between the record click and the
// file's opening: the camera goes on streaming and recording, and is paused
// only once the recording ends.
TEST_F(ViewRecordingTest, ViewLeftWhileTheRecordingStartsKeepsTheCameraRecording) {
    const char* const made = "(file appears at first keyframe)";  // logged as the recorder is made
    struct Case {
        const char* name;
        const char* line;   // the log line at which the view changes; null: right after the click
        bool streamThread;  // at the line, on the stream thread; else once the line is there
    } cases[] = {
        {"the request stored", nullptr, false},
        {"the request taken, its recorder being made", made, true},
        {"the recorder made, its file not yet open", made, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBridge::instance().reset();
        RtspTestServer rtsp;
        ASSERT_TRUE(rtsp.start({"/Profile_2=red_320x240.h264,tone_44k.aac"}));
        SimCamera cam({"--stream-uri", "rtsp://192.168.1.10:" + std::to_string(rtsp.port()) + "/{token}"});
        ASSERT_TRUE(cam.ready());
        addCameraWith(simRecord(cam.port()));
        showOnly(camera_);
        reconnectCamera(camera_, false);
        ASSERT_TRUE(RecordingBridge::instance().waitFor(
            [&] { return RecordingBridge::instance().lastStatus(camera_) == decodeStatus(object_->current.load()); },
            20s));
        ASSERT_TRUE(waitIdle());

        // The view changes as the GUI thread would change it, while the
        // stream thread stands at the line (waited for a bounded time).
        std::atomic<bool> changed{false};
        if (c.line && c.streamThread) {
            const std::string at = c.line;
            RecordingBridge::instance().setLogObserver([this, at, &changed](const std::string& line) {
                if (line.find(at) == std::string::npos || changed.exchange(true)) return;
                auto change = std::async(std::launch::async, [this] { showNothing(); });
                change.wait_for(10s);
            });
        }
        const std::string path = out.path() + "/starting-" + std::to_string(camera_) + ".mp4";
        cb.on_record_start(nullptr, camera_, path.c_str(), 0);
        if (c.line && !c.streamThread) {
            ASSERT_TRUE(RecordingBridge::instance().waitForLog(c.line, 20s));
        }
        if (!c.streamThread) {
            showNothing();
            changed = true;
        }
        ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return changed.load(); }, 20s));
        ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return !recordingStates(camera_).empty(); }, 20s));
        RecordingBridge::instance().setLogObserver(nullptr);
        EXPECT_EQ(recordingStates(camera_), std::vector<int>{1});
        // Still recording out of the view: the file grows.
        ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return sizeOf(path) > 16 * 1024; }, 20s));
        EXPECT_TRUE(isStreaming(object_->current.load()));
        for (const std::string& st : RecordingBridge::instance().statusesOf(camera_)) EXPECT_NE(st, PAUSED);

        cb.on_record_stop(nullptr, camera_);
        ASSERT_TRUE(RecordingBridge::instance().waitFor([&] { return recordingEnded(); }, 20s));
        EXPECT_EQ(recordingStates(camera_), (std::vector<int>{1, 0}));
        EXPECT_TRUE(RecordingBridge::instance().waitForStatus(camera_, PAUSED, 20s));
        expectComplete(path, c.name);
        ASSERT_TRUE(waitForTeardowns(20s));
    }
}

}  // namespace
