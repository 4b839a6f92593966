// The cells drawn on render threads while the user acts on them: a table of
// actions (remove a cell, hide it, resize the window, a new stream, the
// area-zoom band, a snapshot read back) each fired at several moments while
// frames pour in, then a quit with frames still in flight. Judged by the end
// state: the program ends normally, every frame came back exactly once, the
// snapshots hold the camera's picture and every shown cell shows its picture.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "boundary/bridge.h"
#include "gui/bridge_state.h"
#include "gui/gui_queue.h"
#include "gui/main_frame.h"
#include "gui/video_panel.h"
#include "tests/gui/gui_half_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/png_pixel.h"

namespace {
using namespace std::chrono_literals;

constexpr int CAMERAS = 4;

const Rgb COLOURS[CAMERAS] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

struct Recorder {
    std::mutex mu;
    std::map<void*, int> released;
    std::set<void*> posted;
    std::atomic<bool> stop{false};
    std::atomic<int> generation[CAMERAS] = {};
    std::vector<std::string> snapshotFaults;  // guarded by mu
    int snapshots = 0;                        // guarded by mu
    std::string shotPath;
    bool screenshotTaken = false;
} rec;

std::thread driver;
std::thread pourer;

StreamState* owner(int camera) {
    return reinterpret_cast<StreamState*>(static_cast<uintptr_t>(0x1000 + camera * 64 + rec.generation[camera].load()));
}

void post(int camera, bool newStream = false) {
    void* h = new char[1];
    {
        std::lock_guard<std::mutex> lock(rec.mu);
        rec.posted.insert(h);
    }
    gui_post_frame_cpu(camera, owner(camera), static_cast<FrameBuffer*>(h), cameraPicture(camera).data(), FRAME_W,
                       FRAME_H, newStream ? 1 : 0);
}

// Frames for every camera every few milliseconds, far more than the cells
// present, until told to stop.
void pour() {
    while (!rec.stop) {
        for (int c = 0; c < CAMERAS; ++c) post(c);
        std::this_thread::sleep_for(4ms);
    }
}

VideoPanel* findPanel(wxWindow* w, int camera) {
    if (auto* p = dynamic_cast<VideoPanel*>(w); p && p->camera == camera) return p;
    for (wxWindow* child : w->GetChildren())
        if (VideoPanel* p = findPanel(child, camera)) return p;
    return nullptr;
}

void setCameraCount(MainFrame* f, int n) {
    editState([n](StateSnapshot& s) {
        s.camera_count = n;
        return true;
    });
    f->camerasChanged();
}

// Runs on the GUI thread: a snapshot's read-back of camera c must hold its colour.
void readBack(int camera) {
    MainFrame* f = mainFrame.load();
    VideoPanel* panel = f ? findPanel(f, camera) : nullptr;
    if (!panel) return;
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    if (!panel->readbackRgb(rgb, w, h)) return;  // no frame yet after a reset: nothing to judge
    std::lock_guard<std::mutex> lock(rec.mu);
    ++rec.snapshots;
    const Rgb want = COLOURS[camera];
    const size_t mid = (static_cast<size_t>(h / 2) * w + w / 2) * 3;
    if (w != FRAME_W || h != FRAME_H || rgb.size() < mid + 3 || std::abs(rgb[mid] - want.r) > 40 ||
        std::abs(rgb[mid + 1] - want.g) > 40 || std::abs(rgb[mid + 2] - want.b) > 40)
        rec.snapshotFaults.push_back("camera " + std::to_string(camera) + " " + std::to_string(w) + "x" +
                                     std::to_string(h));
}

struct Action {
    const char* name;
    std::function<void(MainFrame*)> start;  // GUI thread
    std::function<void(MainFrame*)> end;    // GUI thread, later
};

const std::vector<Action> ACTIONS = {
    {"remove the last cell", [](MainFrame* f) { setCameraCount(f, CAMERAS - 1); },
     [](MainFrame* f) { setCameraCount(f, CAMERAS); }},
    {"remove all cells", [](MainFrame* f) { setCameraCount(f, 0); }, [](MainFrame* f) { setCameraCount(f, CAMERAS); }},
    {"hide all but one", [](MainFrame* f) {
         f->view().selectCamera(0);
         f->view().toggleFocusFullScreen();
     },
     [](MainFrame* f) { f->view().toggleFocusFullScreen(); }},
    {"resize the window", [](MainFrame* f) { f->SetSize(640, 480); }, [](MainFrame* f) { f->SetSize(1000, 700); }},
    {"new stream", [](MainFrame*) {}, [](MainFrame*) {}},
    {"area-zoom band", [](MainFrame* f) {
         if (VideoPanel* p = findPanel(f, 1)) p->setRubberBand(5, 5, 60, 40);
     },
     [](MainFrame* f) {
         if (VideoPanel* p = findPanel(f, 1)) p->clearRubberBand();
     }},
    {"snapshot", [](MainFrame*) { readBack(0); }, [](MainFrame*) { readBack(2); }},
};

void drive() {
    for (int c = 0; c < CAMERAS; ++c) post(c, true);
    pourer = std::thread(pour);
    std::this_thread::sleep_for(2s);
    const std::chrono::milliseconds steps[] = {0ms, 3ms, 20ms};
    for (const Action& a : ACTIONS) {
        for (auto step : steps) {
            if (std::string(a.name) == "new stream") {
                rec.generation[2].fetch_add(1);
                post(2, true);
            }
            queueToGui([&a] {
                if (MainFrame* f = mainFrame.load()) a.start(f);
            });
            std::this_thread::sleep_for(step);
            queueToGui([&a] {
                if (MainFrame* f = mainFrame.load()) a.end(f);
            });
            std::this_thread::sleep_for(150ms);
        }
    }
    std::this_thread::sleep_for(1500ms);
    rec.screenshotTaken = std::system(("import -window root '" + rec.shotPath + "' >/dev/null 2>&1").c_str()) == 0;
    // Quit while frames are still pouring in and being drawn.
    gui_request_quit();
}

CoreCallbacks callbacks() {
    CoreCallbacks cb{};
    cb.on_ready = [](void*) { driver = std::thread(drive); };
    cb.on_release_buffer = [](void*, int32_t, StreamState*, FrameBuffer* b) {
        std::lock_guard<std::mutex> lock(rec.mu);
        ++rec.released[b];
    };
    cb.on_release_frame = [](void*, int32_t, StreamState*, AVFrame* f) {
        std::lock_guard<std::mutex> lock(rec.mu);
        ++rec.released[f];
    };
    return cb;
}

}  // namespace

TEST(GuiRender, CellsActedOnWhileTheirThreadsDrawEndInOrder) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests";
    PrivateDisplayRun run;
    ASSERT_TRUE(run.ready);
    setenv("HV_RENDER_THREADS", "2", 1);
    rec.shotPath = run.dir() + "/grid.png";

    const CoreCallbacks cb = callbacks();
    const StateSnapshot state = loopbackCameras(CAMERAS);
    const int rc = gui_run(&cb, nullptr, &state);
    rec.stop = true;
    if (driver.joinable()) driver.join();
    if (pourer.joinable()) pourer.join();
    EXPECT_EQ(rc, 0);

    std::lock_guard<std::mutex> lock(rec.mu);
    EXPECT_GT(rec.posted.size(), 1000u);
    int missing = 0, twice = 0;
    for (void* h : rec.posted) {
        const int n = rec.released.count(h) ? rec.released[h] : 0;
        if (n == 0) ++missing;
        if (n > 1) ++twice;
    }
    EXPECT_EQ(missing, 0) << "frames never returned";
    EXPECT_EQ(twice, 0) << "frames returned more than once";
    EXPECT_GT(rec.snapshots, 0);
    EXPECT_TRUE(rec.snapshotFaults.empty()) << rec.snapshotFaults.front();

    ASSERT_TRUE(rec.screenshotTaken);
    const int rowY[2] = {200, 480};
    const int colX[2] = {250, 750};
    for (int c = 0; c < CAMERAS; ++c) {
        const Rgb got = pngPixel(rec.shotPath, colX[c % 2], rowY[c / 2]);
        const Rgb want = COLOURS[c];
        EXPECT_NEAR(got.r, want.r, 40) << "camera " << c;
        EXPECT_NEAR(got.g, want.g, 40) << "camera " << c;
        EXPECT_NEAR(got.b, want.b, 40) << "camera " << c;
    }
}
