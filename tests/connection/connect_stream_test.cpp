// A whole connect against the simulated camera whose advertised stream is a
// real RTSP server on 127.0.0.1 that asks for the camera's login.
#include "core/connection/onvif_connect.h"
#include "tests/connection/connect_fixture.h"
#include "tests/stream/stream_fixture.h"

namespace {

const std::string USER = "op@x";
const std::string PASSWORD = "p w:1@";

std::string currentUrl(CameraObject* object) {
    StreamState* s = object->current.load();
    MutexLock guard(s->lock);
    return s->url;
}

}  // namespace

TEST_F(ConnectTest, ConnectsToTheAdvertisedStreamWithEncodedCredentialsAndSwitchesSeamlessly) {
    installReleaseCallbacks();
    RtspTestServer rtsp;
    ASSERT_TRUE(rtsp.start({"/Profile_1=red_320x240.h264", "/Profile_2=blue_160x120.h264"}, 0, USER, PASSWORD));
    SimCamera cam({"--user", USER, "--password", PASSWORD, "--profiles", "Main,Sub", "--stream-uri",
                   "rtsp://192.168.1.10:" + std::to_string(rtsp.port()) + "/{token}"});
    ASSERT_TRUE(cam.ready());
    addCameraWith(simRecord(cam.port(), USER, PASSWORD));

    reconnectCamera(camera_, false);
    ASSERT_TRUE(RecordingBridge::instance().waitForStatus(camera_, "Streaming (software)", 20s));
    ASSERT_TRUE(waitIdle());
    std::vector<std::string> st = statuses();
    ASSERT_GE(st.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(st.begin(), st.begin() + 3),
              (std::vector<std::string>{"ONVIF: querying profiles...", "ONVIF: resolving stream URI...",
                                        "Opening stream..."}));
    EXPECT_EQ(currentUrl(object_), "rtsp://op%40x:p%20w%3A1%40@127.0.0.1:" + std::to_string(rtsp.port()) + "/Profile_2");
    EXPECT_EQ(RecordingBridge::instance().connectFailedCount(camera_), 0);

    // Focus view: the main profile replaces the sub stream without a gap.
    const std::size_t statuses_before = statuses().size();
    object_->focus_view = true;
    reconnectCamera(camera_, true);
    ASSERT_TRUE(RecordingBridge::instance().waitFor(
        [&] { return currentUrl(object_).find("/Profile_1") != std::string::npos; }, 20s));
    ASSERT_TRUE(waitIdle());
    st = statuses();
    for (std::size_t i = statuses_before; i < st.size(); ++i) {
        EXPECT_EQ(st[i].rfind("ONVIF:", 0), std::string::npos) << st[i];  // quiet while the old stream shows
    }
    for (const std::string& line : RecordingBridge::instance().logLines()) {
        EXPECT_EQ(line.find("p w"), std::string::npos) << line;
        EXPECT_EQ(line.find("p%20w"), std::string::npos) << line;
    }
}
