// End to end: the program against simulated ONVIF cameras and the RTSP test
// server. Four cameras of four colours land in their cells; a camera nobody
// answers for is retried after the first back-off step.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/gui_session.h"
#include "tests/support/clip_cameras.h"
#include "tests/support/command_output.h"

namespace {
using namespace std::chrono_literals;

#define REQUIRE_DISPLAY(session)                                                   \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"

// A loopback port nobody listens on.
int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        return 9;
    }
    close(fd);
    return ntohs(a.sin_port);
}

bool near(const Rgb& c, const Rgb& want) {
    return std::abs(c.r - want.r) <= 45 && std::abs(c.g - want.g) <= 45 && std::abs(c.b - want.b) <= 45;
}
}  // namespace

// The four cameras' colours land in their cells, also when the render
// threads set up only after the first frames were handed to them (as on a
// loaded machine or under the sanitizers).
class FourCameras : public ::testing::TestWithParam<int> {};

TEST_P(FourCameras, StreamTheirColoursIntoTheirCells) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    const std::string delay = std::to_string(GetParam());
    setenv("HV_RENDER_SETUP_DELAY_MS", delay.c_str(), 1);  // the program inherits it
    const char* colours[4] = {"0xFF0000", "0x00FF00", "0x0000FF", "0xFFFFFF"};
    const Rgb expect[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    std::vector<std::string> mounts;
    for (int i = 0; i < 4; ++i) {
        const std::string clip = s.dataDir() + "/c" + std::to_string(i) + ".h264";
        ASSERT_TRUE(makeColourClip(clip, colours[i]));
        mounts.push_back("/c" + std::to_string(i) + "=" + clip);
    }
    ClipCameras rig;
    ASSERT_TRUE(rig.serve(mounts));
    std::string elements;
    for (int i = 0; i < 4; ++i) {
        const int port = rig.addCamera("/c" + std::to_string(i));
        ASSERT_GT(port, 0);
        elements += cameraElement(i, port, rig.rtspPort());
    }
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"700\" show_captions=\"1\" open_tabs=\"all\"",
                  elements);
    const bool started = s.start();
    unsetenv("HV_RENDER_SETUP_DELAY_MS");
    ASSERT_TRUE(started);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(s.waitForLog("[gui] camera " + std::to_string(i) + " first frame rendered: cpu=1 ok=1", 60s))
            << s.log();
    const char* keep = std::getenv("HV_GUI_SHOT_DIR");  // keeps the screenshot for a human to look at
    const std::string shot = (keep && *keep ? std::string(keep) : s.dataDir()) + "/streams-" + delay + ".png";
    // Window at 0,0, 1000 x 700: a 2 x 2 grid under the menu bar and the tab strip.
    const int colX[2] = {250, 750};
    const int rowY[2] = {200, 480};
    const auto allShown = [&](const std::string& png) {
        for (int i = 0; i < 4; ++i)
            if (!near(GuiSession::pixel(png, colX[i % 2], rowY[i / 2]), expect[i])) return false;
        return true;
    };
    s.waitForScreen(shot, allShown);
    for (int i = 0; i < 4; ++i) {
        const Rgb got = GuiSession::pixel(shot, colX[i % 2], rowY[i / 2]);
        EXPECT_TRUE(near(got, expect[i])) << "camera " << i << " shows " << got.r << "," << got.g << "," << got.b;
    }
    // Closed through File > Exit (the other window tests close with Alt+F4).
    ASSERT_TRUE(s.key("alt+f"));
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(s.xdotool("key x"));
    ASSERT_TRUE(s.waitForExit(60s)) << s.log();
}

// Render threads set up at once, and 4 s late (longer than the frames take to come).
INSTANTIATE_TEST_SUITE_P(GuiStreams, FourCameras, ::testing::Values(0, 4000));

TEST(GuiStreams, ACameraThatCannotBeReachedIsRetriedAfterThirtySeconds) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"700\" open_tabs=\"all\"",
                  cameraElement(0, closedPort(), 554) + cameraElement(1, closedPort(), 554, false));
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] camera 0: connect retry in 30s", 30s)) << s.log();
    EXPECT_EQ(s.log().find("[gui] camera 1: connect retry"), std::string::npos) << "camera 1 is not meant to connect";
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit(60s)) << s.log();
}

namespace {
// The session's screen (1600 x 1000) as raw RGB, read once.
struct Screen {
    static constexpr int W = 1600, H = 1000;
    std::string bytes;
    explicit Screen(const std::string& png) : bytes(commandOutput("convert '" + png + "' -depth 8 rgb:- 2>/dev/null")) {}
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * W + static_cast<size_t>(x)) * 3;
        if (x < 0 || y < 0 || i + 2 >= bytes.size()) return {};
        return {static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(bytes[i + 1]), static_cast<uint8_t>(bytes[i + 2])};
    }
    // Pixels near a colour inside the rectangle.
    int count(int x0, int y0, int x1, int y1, bool (*match)(const Rgb&)) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += match(at(x, y)) ? 1 : 0;
        return n;
    }
};

bool isRed(const Rgb& c) { return near(c, {255, 0, 0}); }
bool isDimRed(const Rgb& c) { return c.r > 60 && c.r < 120 && c.g < 30 && c.b < 30; }
bool isLight(const Rgb& c) { return c.r > 180 && c.g > 180 && c.b > 180; }

// Threads of the process whose name starts with prefix.
int threadsNamed(pid_t pid, const std::string& prefix) {
    int n = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.rfind(prefix, 0) == 0) ++n;
    }
    return n;
}
}  // namespace

// The RTSP server goes away under a camera shown with captions off: its cell
// keeps the last picture dimmed with the status text in the middle; once the
// server is back the first new frame shows at full brightness, without text.
TEST(GuiStreams, ALostCameraIsDimmedAndSaysSoUntilItsStreamReturns) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    const std::string clip = s.dataDir() + "/red.h264";
    ASSERT_TRUE(makeColourClip(clip, "0xFF0000"));
    ClipCameras rig;
    ASSERT_TRUE(rig.serve({"/red=" + clip}));
    const int rtspPort = rig.rtspPort();
    const int port = rig.addCamera("/red");
    ASSERT_GT(port, 0);
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"700\" show_captions=\"0\" "
                  "video_stretch=\"1\" open_tabs=\"all\"",
                  cameraElement(0, port, rtspPort));
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] camera 0 first frame rendered", 60s)) << s.log();
    std::this_thread::sleep_for(1500ms);
    const char* keep = std::getenv("HV_GUI_SHOT_DIR");  // keeps the screenshots for a human to look at
    const std::string dir = keep && *keep ? std::string(keep) : s.dataDir();
    ASSERT_TRUE(s.screenshot(dir + "/lost_live.png"));
    const Screen live(dir + "/lost_live.png");
    // The red picture fills the only cell: find it.
    int x0 = Screen::W, y0 = Screen::H, x1 = -1, y1 = -1;
    for (int y = 0; y < Screen::H; y += 2)
        for (int x = 0; x < Screen::W; x += 2)
            if (isRed(live.at(x, y))) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    ASSERT_GT(x1 - x0, 300) << "no red picture on the screen";
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    EXPECT_EQ(live.count(cx - 150, cy - 15, cx + 150, cy + 15, isLight), 0);
    // The render threads rasterise their cells themselves: Mesa's software
    // rasteriser starts no raster threads of its own beside them.
    EXPECT_EQ(threadsNamed(s.programPid(), "llvmpipe"), 0);

    rig.rtsp().stop();
    ASSERT_TRUE(s.waitForLog("[gui] cell 0: picture marked old (", 60s)) << s.log();
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(s.screenshot(dir + "/lost_lost.png"));
    const Screen lost(dir + "/lost_lost.png");
    EXPECT_TRUE(isDimRed(lost.at(x0 + 20, y0 + 20))) << "not dimmed: " << lost.at(x0 + 20, y0 + 20).r;
    EXPECT_GT(lost.count(cx - 150, cy - 15, cx + 150, cy + 15, isLight), 30) << "no text in the middle of the cell";
    EXPECT_EQ(lost.count(x0, y0, x1, y1, isRed), 0) << "part of the picture still at full brightness";

    // The server comes back on the same port; the stream reconnects by itself.
    ChildProcess again;
    ASSERT_EQ(again.startAndWaitReady({systemPython(), simScript("rtsp_server.py"), "--port", std::to_string(rtspPort),
                                       "--mount", "/red=" + clip}),
              rtspPort);
    ASSERT_TRUE(s.waitForLog("[gui] cell 0: picture current again", 90s)) << s.log();
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(s.screenshot(dir + "/lost_back.png"));
    const Screen back(dir + "/lost_back.png");
    EXPECT_TRUE(isRed(back.at(x0 + 20, y0 + 20)));
    EXPECT_TRUE(isRed(back.at(cx, cy))) << "the text stayed";
    EXPECT_EQ(back.count(cx - 150, cy - 15, cx + 150, cy + 15, isLight), 0);
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit(60s)) << s.log();
}
