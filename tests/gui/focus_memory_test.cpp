// The real program's memory over focus-view round trips: a double-click takes
// a cell into focus view (its stream switches to the main profile without a
// gap) and a second one back (to the grid profile). Each trip starts a new
// stream thread with its decoder and frames and ends the old one; what those
// freed must go back to the system, so the resident size stays where it was
// after the first few trips however often the user goes in and out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/gui/gui_session.h"
#include "tests/support/clip_cameras.h"

namespace {
using namespace std::chrono_literals;

#define REQUIRE_DISPLAY(session)                                                   \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"

constexpr const char* kTakeOver = "seamless stream switch: first frame in, taking over";
constexpr const char* kFreed = "stream state freed";

bool makeClip(const std::string& path, const std::string& size) {
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=" + size +
                            ":rate=25 -t 4 -c:v libx264 -preset ultrafast -tune zerolatency -bf 0 -g 25 "
                            "-x264-params aud=1 -bsf:v h264_mp4toannexb -pix_fmt yuv420p -f h264 '" + path + "'";
    return std::system(cmd.c_str()) == 0;
}

// Resident size of a process in KiB, or -1.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}
}  // namespace

// Before the mend the resident size rose by 1.7 to 2.4 MB per round trip
// (188 -> 237 MB over 20 trips with these four cameras; 227 -> 261 MB over
// the 20 trips here), while the heap in use did not (the live heap after 4
// and after 20 trips differed by 0.13 MB): the memory freed by the ended
// streams stayed with the allocator. Now the first trips touch what a larger
// picture needs once (its textures, the main stream's decoder) and then the
// size stays within about 1.5 MB, up or down. The first figure is taken after
// five trips, as the program is still settling before them; 20 more may add
// at most 8 MB, a quarter of what they added before. On a loaded machine the
// settling takes longer (more threads contend, so the allocator opens more
// arenas: 8.7 MB over the 20 trips once), so a run over that bound is judged
// by its last ten trips, which a leak grows like any other ten: at most 4 MB.
TEST(FocusMemory, RoundTripsIntoFocusViewLeaveTheResidentSizeWhereItWas) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    const std::string main = s.dataDir() + "/main.h264", sub = s.dataDir() + "/sub.h264";
    ASSERT_TRUE(makeClip(main, "1280x720"));
    ASSERT_TRUE(makeClip(sub, "320x240"));
    ClipCameras rig;
    ASSERT_TRUE(rig.serve({"/stream/Profile_1=" + main, "/stream/Profile_2=" + sub, "/stream/Profile_3=" + sub}));
    std::string elements;
    for (int i = 0; i < 4; ++i) {
        const int port = rig.addCamera("/stream/{token}", "127.0.0.1");
        ASSERT_GT(port, 0);
        elements += cameraElement(i, port, rig.rtspPort());
    }
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"700\" open_tabs=\"all\"", elements);
    ASSERT_TRUE(s.start());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(s.waitForLog("[gui] camera " + std::to_string(i) + " first frame rendered", 60s)) << s.log();

    // One trip: into focus view on the first cell, and back; each half ends
    // when the switched stream has taken over and the one it replaced is freed
    // (so every figure is taken with the same streams alive).
    const size_t takenBefore = countOf(s.log(), kTakeOver), freedBefore = countOf(s.log(), kFreed);
    size_t switches = 0;
    auto trip = [&] {
        for (auto [x, y] : {std::pair{250, 200}, std::pair{500, 400}}) {
            if (!s.doubleClick(x, y)) return false;
            ++switches;
            const auto end = std::chrono::steady_clock::now() + 30s;
            for (;;) {
                const std::string log = s.log();
                if (countOf(log, kTakeOver) >= takenBefore + switches && countOf(log, kFreed) >= freedBefore + switches)
                    break;
                if (std::chrono::steady_clock::now() > end) return false;
                std::this_thread::sleep_for(100ms);
            }
        }
        return true;
    };
    const long start = residentKiB(s.programPid());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(trip()) << "warm-up trip " << i << "\n" << s.log();
    const long before = residentKiB(s.programPid());
    ASSERT_GT(start, 0);
    ASSERT_GT(before, 0);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(trip()) << "trip " << i << "\n" << s.log();
    const long middle = residentKiB(s.programPid());
    for (int i = 10; i < 20; ++i) ASSERT_TRUE(trip()) << "trip " << i << "\n" << s.log();
    const long after = residentKiB(s.programPid());
    std::printf("resident KiB: %ld at the start, %ld after 5 trips, %ld after 15, %ld after 25\n", start, before,
                middle, after);
    if (after - before >= 8 * 1024) {
        EXPECT_LT(after - middle, 4 * 1024) << "the last ten of 20 trips after the first five";
    }

    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit(60s)) << s.log();
}
