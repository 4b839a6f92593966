// The GUI half alone, driven the way the core drives it: frames of four
// cameras posted from a stream thread, reconnect reports, then a quit request.
// Every frame must come back exactly once, the cameras must show in the right
// cells, and the back-off must follow the camera's wish.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "boundary/bridge.h"
#include <wx/menu.h>

#include "gui/bridge_state.h"
#include "gui/diag/log_file.h"
#include "gui/command_ids.h"
#include "gui/gui_queue.h"
#include "gui/main_frame.h"
#include "tests/gui/gui_half_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/png_pixel.h"

namespace {
using namespace std::chrono_literals;

constexpr int CAMERAS = 4;

// The menu bar as the user sees it: labels, help, marks and enabled items.
struct MenuState {
    std::string focusLabel, importHelp;
    bool focusOn = false, fullOn = false, captionsOn = false, gridAutoOn = false;
    bool connectEnabled = false, sidebarEnabled = true, editEnabled = true;
};

struct Recorder {
    std::mutex mu;
    std::map<void*, int> released;  // handle -> release count
    std::set<void*> posted;
    std::set<void*> hardware;
    std::vector<uint32_t> lastActiveView;
    std::vector<int> connects;
    std::atomic<int> quits{0};
    std::atomic<int> settingsSaves{0};
    std::atomic<bool> stop{false};
    std::string logPath;
    std::string shotPath;
    std::string relayoutLine;
    bool screenshotTaken = false;
    int heldBeforeSwitch = -1;  // release count of a held hardware frame before its stream was replaced
    int heldAfterSwitch = -1;   // and right after, while its cell is hidden
    size_t relayoutsBeforeAspect = 0, relayoutsAfterAspect = 0;
    MenuState menuInFocus, menuAfter;  // in focus view + full screen, and after leaving it
    std::map<int, std::pair<int, int>> cellSize;  // camera -> the last cell size the GUI told the core
    std::pair<int, int> cellInFocus{0, 0};        // camera 0's, in focus view
} rec;

std::thread driver;

void countRelease(void* handle) {
    std::lock_guard<std::mutex> lock(rec.mu);
    ++rec.released[handle];
}

int releasesOf(void* handle) {
    std::lock_guard<std::mutex> lock(rec.mu);
    return rec.released.count(handle) ? rec.released[handle] : 0;
}

void* newHandle(bool hw) {
    void* h = new char[1];
    std::lock_guard<std::mutex> lock(rec.mu);
    rec.posted.insert(h);
    if (hw) rec.hardware.insert(h);
    return h;
}

StreamState* owner(int camera, int generation = 0) {
    return reinterpret_cast<StreamState*>(static_cast<uintptr_t>(0x1000 + camera * 16 + generation));
}

void postCpu(int camera, StreamState* from, bool newStream = false) {
    void* h = newHandle(false);
    gui_post_frame_cpu(camera, from, static_cast<FrameBuffer*>(h), cameraPicture(camera).data(), FRAME_W, FRAME_H,
                       newStream ? 1 : 0);
}

void postGpu(int camera, StreamState* from) {
    void* h = newHandle(true);
    gui_post_frame_gpu(camera, from, static_cast<AVFrame*>(h), reinterpret_cast<void*>(0x5000), 0, FRAME_W, FRAME_H, 0);
}

// The lines logged so far (they are written on the log thread).
std::string readLog() {
    settleLogLines(std::chrono::seconds(5));
    return readWholeFile(rec.logPath);
}

bool waitLog(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (readLog().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

void streamFor(std::chrono::milliseconds span, int hwCamera = -1) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end && !rec.stop) {
        for (int c = 0; c < CAMERAS; ++c) {
            if (c == hwCamera)
                postGpu(c, owner(c));
            else
                postCpu(c, owner(c));
        }
        std::this_thread::sleep_for(40ms);
    }
}

// Runs on the GUI thread.
MenuState readMenu() {
    MenuState m;
    MainFrame* f = mainFrame.load();
    wxMenuBar* bar = f ? f->GetMenuBar() : nullptr;
    if (!bar) return m;
    auto item = [bar](int id) { return bar->FindItem(id); };
    if (!item(ID_FOCUS_VIEW) || !item(ID_IMPORT_DEVICES) || !item(ID_GRID_AUTO)) return m;
    m.focusLabel = item(ID_FOCUS_VIEW)->GetItemLabel().utf8_string();
    m.importHelp = item(ID_IMPORT_DEVICES)->GetHelp().utf8_string();
    m.focusOn = item(ID_FOCUS_VIEW)->IsChecked();
    m.fullOn = item(ID_FULL_SCREEN)->IsChecked();
    m.captionsOn = item(ID_CAPTIONS)->IsChecked();
    m.gridAutoOn = item(ID_GRID_AUTO)->IsChecked();
    m.connectEnabled = item(ID_CONNECT)->IsEnabled();
    m.sidebarEnabled = item(ID_SIDEBAR)->IsEnabled();
    m.editEnabled = item(ID_EDIT_MODE)->IsEnabled();
    return m;
}

void readMenuInto(MenuState Recorder::*slot) {
    queueToGui([slot] {
        const MenuState m = readMenu();
        std::lock_guard<std::mutex> lock(rec.mu);
        rec.*slot = m;
    });
}

void drive() {
    // Pictures first: past the splash, then a screenshot while they flow.
    for (int c = 0; c < CAMERAS; ++c) postCpu(c, owner(c), true);
    streamFor(3500ms);
    {
        std::string cmd = "import -window root '" + rec.shotPath + "' >/dev/null 2>&1";
        rec.screenshotTaken = std::system(cmd.c_str()) == 0;
    }
    // A seamless switch on camera 2: frames of the replaced stream go back unseen.
    postCpu(2, owner(2, 1), true);
    for (int i = 0; i < 5; ++i) postCpu(2, owner(2, 0));
    // Hardware frames on camera 1 are held one at a time.
    streamFor(600ms, 1);

    // A hidden cell lets go of a replaced stream's frame at once: camera 2 holds a
    // hardware frame, focus view hides it, then its stream is replaced.
    void* held = newHandle(true);
    gui_post_frame_gpu(2, owner(2, 1), static_cast<AVFrame*>(held), reinterpret_cast<void*>(0x5000), 0, FRAME_W,
                       FRAME_H, 0);
    std::this_thread::sleep_for(300ms);
    queueToGui([] {
        if (MainFrame* f = mainFrame.load()) {
            f->view().selectCamera(0);
            f->view().toggleFocusFullScreen();
        }
    });
    readMenuInto(&Recorder::menuInFocus);
    std::this_thread::sleep_for(500ms);
    {
        std::lock_guard<std::mutex> lock(rec.mu);
        rec.cellInFocus = rec.cellSize[0];
    }
    rec.heldBeforeSwitch = releasesOf(held);
    postCpu(2, owner(2, 2), true);
    std::this_thread::sleep_for(500ms);
    rec.heldAfterSwitch = releasesOf(held);
    queueToGui([] {
        if (MainFrame* f = mainFrame.load()) f->view().toggleFocusFullScreen();
    });
    readMenuInto(&Recorder::menuAfter);
    std::this_thread::sleep_for(300ms);

    // The aspect follows the current stream: a 4:3 stream replacing a 16:9 one
    // lays the automatic grid out again.
    auto relayouts = [] {
        const std::string log = readLog();
        size_t n = 0;
        for (size_t at = log.find("[gui] relayout: n="); at != std::string::npos; at = log.find("[gui] relayout: n=", at + 1))
            ++n;
        return n;
    };
    rec.relayoutsBeforeAspect = relayouts();
    static const std::vector<uint8_t> square(240 * 180 * 3 / 2, 128);
    gui_post_frame_cpu(3, owner(3, 1), static_cast<FrameBuffer*>(newHandle(false)), square.data(), 240, 180, 1);
    std::this_thread::sleep_for(500ms);
    rec.relayoutsAfterAspect = relayouts();

    // Reconnect back-off: 30 s, then doubled; a stream opening cancels it.
    gui_connect_failed(0);
    waitLog("[gui] camera 0: connect retry in 30s");
    gui_connect_failed(0);
    waitLog("[gui] camera 0: connect retry in 60s");
    gui_stream_opening(0);
    waitLog("[gui] camera 0: connect retry cancelled");
    gui_connect_failed(1);  // camera 1 is not meant to connect: no retry
    // Hostile inputs from the core side.
    gui_set_profiles(0, nullptr, 5);
    gui_set_ptz(0, nullptr, nullptr, nullptr, 5);
    gui_set_status(0, nullptr);
    gui_set_status(999, "ignored");
    streamFor(300ms);

    gui_request_quit();
    // Frames posted while and after the window closes come straight back.
    while (!rec.stop) {
        postCpu(3, owner(3));
        std::this_thread::sleep_for(20ms);
    }
    for (int i = 0; i < 3; ++i) postCpu(0, owner(0));
}

CoreCallbacks callbacks() {
    CoreCallbacks cb{};
    cb.on_ready = [](void*) { driver = std::thread(drive); };
    cb.on_quit = [](void*) { ++rec.quits; };
    cb.on_settings_changed = [](void*) { ++rec.settingsSaves; };
    cb.on_connect = [](void*, int32_t camera) {
        std::lock_guard<std::mutex> lock(rec.mu);
        rec.connects.push_back(camera);
    };
    cb.on_active_view = [](void*, const uint32_t* cameras, int32_t count) {
        std::lock_guard<std::mutex> lock(rec.mu);
        rec.lastActiveView.assign(cameras, cameras + count);
    };
    cb.on_release_frame = [](void*, int32_t, StreamState*, AVFrame* f) { countRelease(f); };
    cb.on_release_buffer = [](void*, int32_t, StreamState*, FrameBuffer* b) { countRelease(b); };
    cb.on_cell_size = [](void*, int32_t camera, int32_t w, int32_t h) {
        std::lock_guard<std::mutex> lock(rec.mu);
        rec.cellSize[camera] = {w, h};
    };
    return cb;
}

}  // namespace

TEST(GuiBridge, LayoutsAreCutToTheLimitAndReportTheirCount) {
    std::vector<LayoutRecord> many(70);
    for (size_t i = 0; i < many.size(); ++i) std::snprintf(many[i].id, sizeof many[i].id, "L%zu", i);
    gui_set_layouts(many.data(), -3);
    EXPECT_EQ(gui_get_layouts(nullptr, 0), 0);
    gui_set_layouts(many.data(), 70);
    EXPECT_EQ(gui_get_layouts(nullptr, 5), 64);
    std::vector<LayoutRecord> out(11);
    std::strcpy(out[10].id, "untouched");
    EXPECT_EQ(gui_get_layouts(out.data(), 10), 64);
    EXPECT_STREQ(out[9].id, "L9");
    EXPECT_STREQ(out[10].id, "untouched");
    gui_set_layouts(nullptr, 0);
}

TEST(GuiBridge, FramesBeforeTheWindowExistsComeBackOnTheCallingThread) {
    static std::atomic<int> buffers{0}, frames{0};
    guiCallbacks.on_release_buffer = [](void*, int32_t, StreamState*, FrameBuffer*) { ++buffers; };
    guiCallbacks.on_release_frame = [](void*, int32_t, StreamState*, AVFrame*) { ++frames; };
    int token = 0;
    gui_post_frame_cpu(0, nullptr, reinterpret_cast<FrameBuffer*>(&token), cameraPicture(0).data(), FRAME_W, FRAME_H, 1);
    gui_post_frame_gpu(0, nullptr, reinterpret_cast<AVFrame*>(&token), nullptr, 0, FRAME_W, FRAME_H, 0);
    EXPECT_EQ(buffers.load(), 1);
    EXPECT_EQ(frames.load(), 1);
    gui_set_status(0, nullptr);         // no window: dropped
    gui_set_profiles(0, nullptr, 3);    // no application: nothing queued
    guiCallbacks = CoreCallbacks{};
}

TEST(GuiFrames, EveryFrameComesBackOnceAndCamerasShowInTheirCells) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests";
    PrivateDisplayRun run;
    ASSERT_TRUE(run.ready);
    rec.logPath = run.logPath();
    // HV_GUI_SHOT_DIR keeps the screenshot for a human to look at.
    const char* keep = std::getenv("HV_GUI_SHOT_DIR");
    rec.shotPath = (keep && *keep ? std::string(keep) : run.dir()) + "/grid.png";

    const CoreCallbacks cb = callbacks();
    const StateSnapshot state = loopbackCameras(CAMERAS, 1);
    const int rc = gui_run(&cb, nullptr, &state);
    rec.stop = true;
    if (driver.joinable()) driver.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(rec.quits.load(), 1);
    EXPECT_GE(rec.settingsSaves.load(), 1);

    std::lock_guard<std::mutex> lock(rec.mu);
    EXPECT_GT(rec.posted.size(), 200u);
    int missing = 0, twice = 0;
    for (void* h : rec.posted) {
        const int n = rec.released.count(h) ? rec.released[h] : 0;
        if (n == 0) ++missing;
        if (n > 1) ++twice;
    }
    EXPECT_EQ(missing, 0) << "frames never returned";
    EXPECT_EQ(twice, 0) << "frames returned more than once";
    EXPECT_EQ(rec.released.size(), rec.posted.size());
    EXPECT_EQ(rec.lastActiveView, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_GT(rec.relayoutsAfterAspect, rec.relayoutsBeforeAspect) << "a new stream's aspect reaches the grid";
    EXPECT_EQ(rec.heldBeforeSwitch, 0) << "the shown hardware frame stays held";
    EXPECT_EQ(rec.heldAfterSwitch, 1) << "a hidden cell returns the replaced stream's frame at once";
    EXPECT_TRUE(rec.connects.empty()) << "no retry fires within the test";
    // The core learns each cell's size (frames are scaled down to it): a quarter
    // of the 1000 x 700 window each, and camera 0's whole screen in focus view.
    for (int c = 0; c < CAMERAS; ++c) {
        const auto [w, h] = rec.cellSize[c];
        EXPECT_GT(w, 300) << "camera " << c;
        EXPECT_LT(w, 520) << "camera " << c;
        EXPECT_GT(h, 150) << "camera " << c;
        EXPECT_LT(h, 360) << "camera " << c;
    }
    EXPECT_GT(rec.cellInFocus.first, 1000) << "focus view on the 1280 x 800 screen";
    EXPECT_GT(rec.cellInFocus.second, 600);

    // The menus built from the command table, and their marks following the view.
    EXPECT_EQ(rec.menuInFocus.focusLabel, "&Focus View\tF12");
    EXPECT_EQ(rec.menuInFocus.importHelp, "Import cameras from an XML file (into an 'Imported' folder)");
    EXPECT_TRUE(rec.menuInFocus.focusOn);
    EXPECT_TRUE(rec.menuInFocus.fullOn);
    EXPECT_FALSE(rec.menuAfter.focusOn);
    EXPECT_FALSE(rec.menuAfter.fullOn);
    for (const MenuState* m : {&rec.menuInFocus, &rec.menuAfter}) {
        EXPECT_TRUE(m->captionsOn);
        EXPECT_TRUE(m->gridAutoOn);
        EXPECT_TRUE(m->connectEnabled);
        EXPECT_TRUE(m->sidebarEnabled);
        EXPECT_TRUE(m->editEnabled);
    }

    const std::string log = readLog();
    EXPECT_NE(log.find("[gui] camera 0: connect retry in 30s"), std::string::npos) << log;
    EXPECT_NE(log.find("[gui] camera 0: connect retry in 60s"), std::string::npos);
    EXPECT_NE(log.find("[gui] camera 0: connect retry cancelled"), std::string::npos);
    EXPECT_EQ(log.find("[gui] camera 1: connect retry"), std::string::npos) << "camera 1 does not want to connect";
    EXPECT_NE(log.find("[gui] camera 0 first frame rendered: cpu=1"), std::string::npos);
    EXPECT_NE(log.find("[gui] relayout: n=4 cols=2 rows=2"), std::string::npos) << log;

    ASSERT_TRUE(rec.screenshotTaken);
    // Window at 0,0, 1000 x 700; the grid is 2 x 2 below the menu and tab strip.
    const int rowY[2] = {200, 480};
    const int colX[2] = {250, 750};
    const Rgb expect[CAMERAS] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int c = 0; c < CAMERAS; ++c) {
        const Rgb got = pngPixel(rec.shotPath, colX[c % 2], rowY[c / 2]);
        EXPECT_NEAR(got.r, expect[c].r, 40) << "camera " << c;
        EXPECT_NEAR(got.g, expect[c].g, 40) << "camera " << c;
        EXPECT_NEAR(got.b, expect[c].b, 40) << "camera " << c;
    }
}
