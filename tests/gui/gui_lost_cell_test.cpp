// A camera whose stream is lost, with captions off, in the GUI half alone:
// its cell keeps the last picture dimmed with the status text in the middle,
// a streaming status before any new frame leaves the mark, and the first
// frame of the new stream clears it. The other cells stay as they were.
// Judged on screenshots of the real window.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "boundary/bridge.h"
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/gui_queue.h"
#include "gui/main_frame.h"
#include "gui/render/render_threads.h"
#include "gui/video_panel.h"
#include "tests/gui/gui_half_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/command_output.h"
#include "tests/support/png_pixel.h"
#include "tests/support/pixel_box.h"

namespace {
using namespace std::chrono_literals;

constexpr int CAMERAS = 4;
constexpr int SCREEN_W = 1280, SCREEN_H = 800;
const char* const LOST = "Connection lost - reconnecting...";

struct Shot {
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * SCREEN_W + static_cast<size_t>(x)) * 3;
        if (i + 2 >= rgb.size()) return {};
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

struct Recorder {
    std::mutex mu;
    std::atomic<bool> stop{false};
    std::atomic<bool> camera0Streams{true};
    std::atomic<int> generation{0};
    std::string logPath, dir;
    Shot live, lost, current;
    bool markedAfterStreamingStatus = false;  // guarded by mu
    bool markedAfterNewFrame = true;          // guarded by mu
    bool focusAfterClick = false;             // guarded by mu: a double-click on the text entered focus view
} rec;

std::thread driver, pourer;

StreamState* owner(int camera) {
    const int g = camera == 0 ? rec.generation.load() : 0;
    return reinterpret_cast<StreamState*>(static_cast<uintptr_t>(0x1000 + camera * 64 + g));
}

void post(int camera, bool newStream = false) {
    gui_post_frame_cpu(camera, owner(camera), nullptr, cameraPicture(camera).data(), FRAME_W, FRAME_H,
                       newStream ? HV_FRAME_NEW_STREAM : 0);
}

void pour() {
    while (!rec.stop) {
        for (int c = 0; c < CAMERAS; ++c)
            if (c != 0 || rec.camera0Streams) post(c);
        std::this_thread::sleep_for(40ms);
    }
}

bool waitLog(const std::string& text, std::chrono::seconds timeout = 20s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (readWholeFile(rec.logPath).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The screen once every cell has drawn what it was given.
Shot screenshot(const std::string& name) {
    for (int i = 0; i < 200 && !render_threads::idle(); ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(400ms);
    const std::string png = rec.dir + "/" + name + ".png";
    Shot s;
    if (std::system(("import -window root '" + png + "' >/dev/null 2>&1").c_str()) != 0) return s;
    const std::string raw = commandOutput("convert '" + png + "' -depth 8 rgb:- 2>/dev/null");
    s.rgb.assign(raw.begin(), raw.end());
    return s;
}

VideoPanel* findPanel(wxWindow* w, int camera) {
    if (auto* p = dynamic_cast<VideoPanel*>(w); p && p->camera == camera) return p;
    for (wxWindow* child : w->GetChildren())
        if (VideoPanel* p = findPanel(child, camera)) return p;
    return nullptr;
}

// Whether camera 0's cell marks its picture old, read on the GUI thread.
void readMark(bool Recorder::*slot) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    queueToGui([slot, done] {
        MainFrame* f = mainFrame.load();
        VideoPanel* panel = f ? findPanel(f, 0) : nullptr;
        CameraCell* cell = panel ? panel->cell : nullptr;
        {
            std::lock_guard<std::mutex> lock(rec.mu);
            rec.*slot = cell && cell->pictureMarkedOld();
        }
        done->set_value();
    });
    ran.wait_for(20s);
}

bool near(const Rgb& c, const Rgb& want, int tolerance) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

std::string text(const Rgb& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

using Box = PixelBox;

// The bounding box of the pixels near one colour.
Box colourBox(const Shot& s, const Rgb& want) {
    return pixelBox(SCREEN_W, SCREEN_H, [&](int x, int y) { return near(s.at(x, y), want, 40); });
}

// Light text pixels inside a box around a point.
int lightPixels(const Shot& s, int cx, int cy, int halfW, int halfH) {
    int n = 0;
    for (int y = cy - halfH; y <= cy + halfH; ++y)
        for (int x = cx - halfW; x <= cx + halfW; ++x) {
            const Rgb c = s.at(x, y);
            if (c.r > 180 && c.g > 180 && c.b > 180) ++n;
        }
    return n;
}

void readFocus() {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    queueToGui([done] {
        MainFrame* f = mainFrame.load();
        {
            std::lock_guard<std::mutex> lock(rec.mu);
            rec.focusAfterClick = f && f->view().inFocusView();
        }
        done->set_value();
    });
    ran.wait_for(20s);
}

void drive() {
    for (int c = 0; c < CAMERAS; ++c) post(c, true);
    pourer = std::thread(pour);
    std::this_thread::sleep_for(2s);
    rec.live = screenshot("lost_cell_live");

    // Camera 0's stream is lost: no more frames, and the core says so.
    rec.camera0Streams = false;
    std::this_thread::sleep_for(200ms);
    gui_set_status(0, LOST);
    waitLog(std::string("[gui] cell 0: picture marked old (") + LOST + ")");
    rec.lost = screenshot("lost_cell_lost");

    // The text takes no clicks: a double-click on it reaches the video (focus view), and back.
    const Box video = colourBox(rec.live, {255, 0, 0});
    const std::string at = std::to_string(video.x + video.w / 2) + " " + std::to_string(video.y + video.h / 2);
    if (std::system(("xdotool mousemove " + at + " click --repeat 2 --delay 80 1 >/dev/null 2>&1").c_str()) == 0) {
        std::this_thread::sleep_for(800ms);
        readFocus();
        queueToGui([] {
            if (MainFrame* f = mainFrame.load(); f && f->view().inFocusView()) f->view().toggleFocusFullScreen();
        });
        std::this_thread::sleep_for(800ms);
    }

    // Reconnected, but no frame yet: the picture is still the old one.
    gui_set_status(0, "Streaming (software)");
    std::this_thread::sleep_for(300ms);
    readMark(&Recorder::markedAfterStreamingStatus);

    // The new stream's first frame clears the mark.
    rec.generation.fetch_add(1);
    post(0, true);
    rec.camera0Streams = true;
    waitLog("[gui] cell 0: picture current again");
    readMark(&Recorder::markedAfterNewFrame);
    rec.current = screenshot("lost_cell_current");
    gui_request_quit();
}

CoreCallbacks callbacks() {
    CoreCallbacks cb{};
    cb.on_ready = [](void*) { driver = std::thread(drive); };
    return cb;
}

}  // namespace

TEST(GuiLostCell, ALostStreamsPictureIsDimmedAndSaysSoUntilTheNextFrame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests";
    PrivateDisplayRun run;
    ASSERT_TRUE(run.ready);
    rec.logPath = run.logPath();
    const char* keep = std::getenv("HV_GUI_SHOT_DIR");  // keeps the screenshots for a human to look at
    rec.dir = keep && *keep ? std::string(keep) : run.dir();

    const CoreCallbacks cb = callbacks();
    StateSnapshot state = loopbackCameras(CAMERAS);
    state.show_captions = 0;
    const int rc = gui_run(&cb, nullptr, &state);
    rec.stop = true;
    if (driver.joinable()) driver.join();
    if (pourer.joinable()) pourer.join();
    EXPECT_EQ(rc, 0);

    ASSERT_FALSE(rec.live.rgb.empty() || rec.lost.rgb.empty() || rec.current.rgb.empty()) << "no screenshot";
    // Camera 0's picture on the live screen: the red area; camera 1's green one.
    const Rgb red{255, 0, 0}, dimRed{89, 0, 0}, green{0, 255, 0};
    const Box video = colourBox(rec.live, red), other = colourBox(rec.live, green);
    ASSERT_GT(video.w, 200) << "no red picture on the screen";
    ASSERT_GT(video.h, 100);
    ASSERT_GT(other.w, 200) << "no green picture on the screen";
    const int cx = video.x + video.w / 2, cy = video.y + video.h / 2;
    const int sideX = video.x + 20, sideY = video.y + 20;  // away from the text
    const int otherX = other.x + other.w / 2, otherY = other.y + other.h / 2;

    EXPECT_TRUE(near(rec.live.at(sideX, sideY), red, 40)) << text(rec.live.at(sideX, sideY));
    EXPECT_TRUE(near(rec.live.at(cx, cy), red, 40)) << text(rec.live.at(cx, cy));
    EXPECT_EQ(lightPixels(rec.live, cx, cy, 120, 20), 0);

    // Lost: the same picture at about a third of its brightness, the text in the middle.
    EXPECT_TRUE(near(rec.lost.at(sideX, sideY), dimRed, 30)) << "not dimmed: " << text(rec.lost.at(sideX, sideY));
    EXPECT_GT(lightPixels(rec.lost, cx, cy, 120, 20), 30) << "no text in the middle of the cell";
    EXPECT_TRUE(near(rec.lost.at(otherX, otherY), green, 40)) << "camera 1 changed: " << text(rec.lost.at(otherX, otherY));

    std::lock_guard<std::mutex> lock(rec.mu);
    EXPECT_TRUE(rec.markedAfterStreamingStatus) << "a status alone cleared the mark before any new frame";
    EXPECT_FALSE(rec.markedAfterNewFrame);
    EXPECT_TRUE(rec.focusAfterClick) << "a double-click on the text did not reach the video";

    // The first new frame: the picture at full brightness, no text.
    EXPECT_TRUE(near(rec.current.at(sideX, sideY), red, 40)) << text(rec.current.at(sideX, sideY));
    EXPECT_TRUE(near(rec.current.at(cx, cy), red, 40)) << text(rec.current.at(cx, cy));
    EXPECT_EQ(lightPixels(rec.current, cx, cy, 120, 20), 0);
}
