// The camera commands end to end, driven by keys in the real window against a
// simulated ONVIF camera and the RTSP test server: add a camera with the
// dialog and see it stream, edit its host and password and see it reconnect
// with them, disconnect and connect it, rename it, delete it. Each step is judged by the saved file and
// what the simulators saw.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/connection/sim_camera.h"
#include "tests/gui/gui_session.h"
#include "tests/support/clip_cameras.h"
#include "tests/support/eventually.h"

namespace {
using namespace std::chrono_literals;

#define REQUIRE_DISPLAY(session) \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"


size_t count(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// A signed request of this operation that the camera accepted.
bool accepted(SimCamera& cam, const std::string& op, const std::string& user) {
    for (const auto& e : cam.log())
        if (e.value("op", "") == op && e.value("auth", "") == "ok" && e.value("username", "") == user) return true;
    return false;
}

size_t streamUriRequests(SimCamera& cam) {
    const auto log = cam.log();
    return static_cast<size_t>(
        std::count_if(log.begin(), log.end(), [](const auto& e) { return e.value("op", "") == "GetStreamUri"; }));
}
}  // namespace

TEST(GuiCameras, AddEditRenameDeleteThroughTheCommands) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    const std::string clip = s.dataDir() + "/c0.h264";
    ASSERT_TRUE(makeColourClip(clip, "0x00FF00"));
    ChildProcess rtsp;
    const int rtspPort = rtsp.startAndWaitReady({systemPython(), simScript("rtsp_server.py"), "--mount", "/c0=" + clip});
    ASSERT_GT(rtspPort, 0);
    const std::string uri = "rtsp://192.168.1.10:" + std::to_string(rtspPort) + "/c0";
    SimCamera first({"--stream-uri", uri});
    SimCamera second({"--stream-uri", uri, "--user", "operator", "--password", "n3w&secret"});
    ASSERT_TRUE(first.ready() && second.ready());

    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"700\" open_tabs=\"all\"", "");
    s.addEnv("HV_GUI_GEOMETRY_LOG=1");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();

    // Add: Cameras > Add Camera..., the fields in their tab order, Enter is OK.
    ASSERT_TRUE(s.keyTo("Halvorine Vivuvoz", "alt+c a"));
    ASSERT_TRUE(s.waitForWindow("Add Camera")) << s.log();
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(s.typeTo("Add Camera", "Lobby"));
    ASSERT_TRUE(s.keyTo("Add Camera", "Tab"));
    ASSERT_TRUE(s.typeTo("Add Camera", "127.0.0.1"));
    ASSERT_TRUE(s.keyTo("Add Camera", "Tab ctrl+a"));
    ASSERT_TRUE(s.typeTo("Add Camera", std::to_string(first.port())));
    ASSERT_TRUE(s.keyTo("Add Camera", "Tab Tab Tab"));
    ASSERT_TRUE(s.typeTo("Add Camera", "secret"));
    ASSERT_TRUE(s.keyTo("Add Camera", "Return"));
    ASSERT_TRUE(s.waitForWindow("Add Camera", false)) << s.log();
    ASSERT_TRUE(s.waitForLog("[gui] camera 0 first frame rendered", 60s)) << s.log();
    ASSERT_TRUE(eventually([&] { return attributeOf(s.config(), "Camera", "name") == "Lobby"; }, 20s)) << s.config();
    EXPECT_EQ(attributeOf(s.config(), "Camera", "host"), "127.0.0.1");
    EXPECT_EQ(attributeOf(s.config(), "Camera", "onvif_port"), std::to_string(first.port()));

    // Settings: a new host, port, user and password; the camera reconnects with them.
    ASSERT_TRUE(s.key("ctrl+comma"));
    ASSERT_TRUE(s.waitForWindow("Camera Settings")) << s.log();
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(s.keyTo("Camera Settings", "Tab ctrl+a"));  // from the name to the host
    ASSERT_TRUE(s.typeTo("Camera Settings", "localhost"));
    ASSERT_TRUE(s.keyTo("Camera Settings", "Tab ctrl+a"));
    ASSERT_TRUE(s.typeTo("Camera Settings", std::to_string(second.port())));
    ASSERT_TRUE(s.keyTo("Camera Settings", "Tab Tab ctrl+a"));
    ASSERT_TRUE(s.typeTo("Camera Settings", "operator"));
    ASSERT_TRUE(s.keyTo("Camera Settings", "Tab ctrl+a"));
    ASSERT_TRUE(s.typeTo("Camera Settings", "n3w&secret"));
    ASSERT_TRUE(s.keyTo("Camera Settings", "Return"));
    ASSERT_TRUE(s.waitForWindow("Camera Settings", false)) << s.log();
    EXPECT_TRUE(eventually([&] { return accepted(second, "GetStreamUri", "operator"); }, 60s)) << s.log();
    ASSERT_TRUE(eventually([&] { return attributeOf(s.config(), "Camera", "host") == "localhost"; }, 20s))
        << s.config();
    EXPECT_EQ(attributeOf(s.config(), "Camera", "username"), "operator");
    EXPECT_EQ(attributeOf(s.config(), "Camera", "name"), "Lobby");

    // Disconnect (Cameras menu) ends the stream; Connect (Ctrl+R) asks the camera for it again.
    const size_t playing = count(rtsp.lines(), "TEARDOWN");
    ASSERT_TRUE(s.keyTo("Halvorine Vivuvoz", "alt+c d Return"));  // Disconnect: the first item with D
    EXPECT_TRUE(eventually([&] { return count(rtsp.lines(), "TEARDOWN") > playing; }, 30s)) << s.log();
    const size_t asked = streamUriRequests(second);
    ASSERT_TRUE(s.key("ctrl+r"));
    EXPECT_TRUE(eventually([&] { return streamUriRequests(second) > asked; }, 60s)) << s.log();

    // Rename.
    ASSERT_TRUE(s.key("F2"));
    ASSERT_TRUE(s.waitForWindow("Rename Camera")) << s.log();
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(s.keyTo("Rename Camera", "ctrl+a"));
    ASSERT_TRUE(s.typeTo("Rename Camera", "  Front door  "));
    ASSERT_TRUE(s.keyTo("Rename Camera", "Return"));
    ASSERT_TRUE(eventually([&] { return attributeOf(s.config(), "Camera", "name") == "Front door"; }, 20s))
        << s.config();

    // Delete: the stream ends and the camera leaves the saved file.
    ASSERT_TRUE(eventually([&] { return accepted(second, "GetStreamUri", "operator"); }, 30s));
    const size_t teardowns = count(rtsp.lines(), "TEARDOWN");
    ASSERT_TRUE(s.key("Delete"));
    ASSERT_TRUE(s.waitForWindow("Delete Camera")) << s.log();
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(s.keyTo("Delete Camera", "alt+y"));
    ASSERT_TRUE(s.waitForLog("[gui] camera 0 deleted", 20s)) << s.log();
    EXPECT_TRUE(eventually([&] { return count(rtsp.lines(), "TEARDOWN") > teardowns; }, 30s)) << s.log();
    EXPECT_TRUE(eventually([&] { return s.config().find("<Camera ") == std::string::npos; }, 20s)) << s.config();
    // With no camera left the PTZ panel shows nothing: no pad, no focus or iris row.
    EXPECT_TRUE(eventually(
        [&] {
            const std::string log = s.log();
            const size_t at = log.rfind("[gui] ptz geometry:");
            return at != std::string::npos && at > log.rfind("[gui] camera 0 deleted") &&
                   log.substr(at, log.find('\n', at) - at) == "[gui] ptz geometry:";
        },
        10s))
        << s.log();

    // A deleted camera has no settings to open.
    ASSERT_NE(s.log().find("[gui] ptz geometry: upleft="), std::string::npos) << "the panel was shown before";
    ASSERT_TRUE(s.key("ctrl+comma"));
    EXPECT_FALSE(s.waitForWindow("Camera Settings", true, 3s));

    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit(60s)) << s.log();
}

// With every camera slot taken, Add Camera says so instead of opening a
// dialog that cannot be confirmed.
TEST(GuiCameras, AddWithAllSlotsTakenTellsTheUser) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    std::string cameras;
    for (int i = 0; i < 128; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
        cameras += std::string("  <Camera id=\"") + id + "\" name=\"C" + std::to_string(i) +
                   "\" host=\"127.0.0.1\" onvif_port=\"9\" username=\"a\" password=\"b\" connect=\"0\" />\n";
    }
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"700\" open_tabs=\"all\"", cameras);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done", 60s)) << s.log();
    ASSERT_TRUE(s.keyTo("Halvorine Vivuvoz", "alt+c a"));
    EXPECT_TRUE(s.waitForLog("[gui] add camera: all 128 camera slots are in use")) << s.log();
    ASSERT_TRUE(s.keyTo("Add Camera", "Return"));
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit(60s)) << s.log();
}
