// Snapshots of a large picture with the GUI half alone: the file is written
// while the GUI thread is held (so the work is not the GUI thread's), the
// window answers an event queued before the click ahead of the snapshot's
// report, an oversized picture is refused with its status text, and quitting
// while a snapshot is written leaves only complete files.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "boundary/bridge.h"
#include "gui/bridge_state.h"
#include "gui/diag/log_file.h"
#include "gui/gui_queue.h"
#include "gui/keeping/keeping.h"
#include "gui/keeping/png_encoder.h"
#include "gui/main_frame.h"
#include "tests/gui/gui_half_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/command_output.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int BIG_W = 4096, BIG_H = 2160;      // camera 0 ("Camera 1")
constexpr int HUGE_W = 8200, HUGE_H = 16;      // camera 1 ("Camera 2"): wider than the writer takes

struct Recorder {
    std::mutex mu;
    std::string logPath, shots;
    std::atomic<bool> stop{false};
    // Guarded by mu; filled on the GUI thread.
    std::string statusAtReturn;     // right after the click returned
    bool completedWhileHeld = false;  // the file became complete while the GUI thread was held
    std::string statusWhileHeld;
    std::string statusAtProbe;      // in an event queued before the second click
    double probeMs = -1;            // from the click's return to that event
    std::string statusAfterReport;  // after the first snapshot's log line
    std::string refusal;            // status after clicking the oversized camera
} rec;

std::thread driver;

std::vector<uint8_t> solid(int w, int h, uint8_t y, uint8_t u, uint8_t v) {
    std::vector<uint8_t> img(static_cast<size_t>(w) * h * 3 / 2, y);
    for (size_t i = static_cast<size_t>(w) * h; i + 1 < img.size(); i += 2) {
        img[i] = u;
        img[i + 1] = v;
    }
    return img;
}

// The lines logged so far (they are written on the log thread).
std::string readLog() {
    settleLogLines(std::chrono::seconds(5));
    return readWholeFile(rec.logPath);
}

size_t countLog(const std::string& text) {
    const std::string log = readLog();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

bool waitCount(const std::string& text, size_t n, std::chrono::seconds timeout = 60s) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (countLog(text) >= n) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::vector<std::string> shotFiles() {
    std::vector<std::string> names;
    std::istringstream in(commandOutput("ls -1 '" + rec.shots + "' 2>/dev/null"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

long long sizeOf(const std::string& name) {
    struct stat st{};
    return stat((rec.shots + "/" + name).c_str(), &st) == 0 ? st.st_size : -1;
}

bool anyComplete() {
    for (const std::string& name : shotFiles())
        if (sizeOf(name) == static_cast<long long>(pngFileSize(BIG_W, BIG_H))) return true;
    return false;
}


void record(std::string Recorder::*slot) {
    const std::string text = rightStatusText();
    std::lock_guard<std::mutex> lock(rec.mu);
    rec.*slot = text;
}

void drive() {
    static const std::vector<uint8_t> big = solid(BIG_W, BIG_H, 63, 102, 240);  // red
    static const std::vector<uint8_t> huge = solid(HUGE_W, HUGE_H, 173, 42, 26);
    static char tokens[2];
    gui_post_frame_cpu(0, nullptr, reinterpret_cast<FrameBuffer*>(&tokens[0]), big.data(), BIG_W, BIG_H,
                       HV_FRAME_NEW_STREAM | HV_FRAME_FULL_SIZE);
    gui_post_frame_cpu(1, nullptr, reinterpret_cast<FrameBuffer*>(&tokens[1]), huge.data(), HUGE_W, HUGE_H,
                       HV_FRAME_NEW_STREAM | HV_FRAME_FULL_SIZE);
    if (!waitCount("[gui] camera 0 first frame rendered", 1) || !waitCount("[gui] camera 1 first frame rendered", 1)) {
        gui_request_quit();
        return;
    }
    std::this_thread::sleep_for(500ms);

    // The click, then the GUI thread held until the file is complete (or a minute).
    queueToGui([] {
        MainFrame* f = mainFrame.load();
        if (!f) return;
        f->keeping().snapshotCell(0);
        record(&Recorder::statusAtReturn);
        const auto end = Clock::now() + 60s;
        bool complete = false;
        while (!complete && Clock::now() < end) {
            complete = anyComplete();
            if (!complete) std::this_thread::sleep_for(5ms);
        }
        std::lock_guard<std::mutex> lock(rec.mu);
        rec.completedWhileHeld = complete;
        rec.statusWhileHeld = rightStatusText();
    });
    waitCount("[gui] snapshot: camera 0 4096x2160 -> ", 1);
    // Queued after the report's log line: the report reached the window first.
    queueToGui([] { record(&Recorder::statusAfterReport); });
    std::this_thread::sleep_for(300ms);

    // A probe queued before a second click is answered ahead of that snapshot's report.
    queueToGui([] {
        auto clicked = std::make_shared<Clock::time_point>();
        queueToGui([clicked] {
            record(&Recorder::statusAtProbe);
            std::lock_guard<std::mutex> lock(rec.mu);
            rec.probeMs = std::chrono::duration<double, std::milli>(Clock::now() - *clicked).count();
        });
        if (MainFrame* f = mainFrame.load()) {
            f->SetStatusText("", 1);
            f->keeping().snapshotCell(0);
        }
        *clicked = Clock::now();
    });
    waitCount("[gui] snapshot: camera 0 4096x2160 -> ", 2);

    queueToGui([] {
        if (MainFrame* f = mainFrame.load()) f->keeping().snapshotCell(1);
        record(&Recorder::refusal);
    });
    std::this_thread::sleep_for(300ms);

    // Quit right after a click: the snapshot may finish or be abandoned.
    queueToGui([] {
        if (MainFrame* f = mainFrame.load()) f->keeping().snapshotCell(0);
    });
    gui_request_quit();
}

CoreCallbacks callbacks() {
    CoreCallbacks cb{};
    cb.on_ready = [](void*) { driver = std::thread(drive); };
    return cb;
}

void runOnce() {
    PrivateDisplayRun run;
    ASSERT_TRUE(run.ready);
    rec.logPath = run.logPath();
    rec.shots = run.dir() + "/shots";

    const CoreCallbacks cb = callbacks();
    StateSnapshot state = loopbackCameras(2);
    std::snprintf(state.snapshots_dir, sizeof state.snapshots_dir, "%s", rec.shots.c_str());
    const int rc = gui_run(&cb, nullptr, &state);
    rec.stop = true;
    if (driver.joinable()) driver.join();
    EXPECT_EQ(rc, 0);

    // The third snapshot ended one way or the other, and no partial file is left.
    const std::string made = "[gui] snapshot: camera 0 4096x2160 -> ";
    const std::string gave = "[gui] snapshot abandoned: camera 0 -> ";
    const auto end = Clock::now() + 60s;
    while (countLog(made) + countLog(gave) < 3 && Clock::now() < end) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(countLog(made) + countLog(gave), 3u) << readLog();
    const std::vector<std::string> files = shotFiles();
    EXPECT_EQ(files.size(), countLog(made)) << "one file per snapshot saved";
    for (const std::string& name : files) {
        EXPECT_EQ(sizeOf(name), static_cast<long long>(pngFileSize(BIG_W, BIG_H))) << name;
        EXPECT_EQ(name.rfind("Camera_1-", 0), 0u) << "the oversized camera wrote " << name;
    }
    ASSERT_FALSE(files.empty());
    const std::string read = commandOutput(systemPython() + " " HV_KEEPING_TEST_DIR "/png_read.py '" + rec.shots + "/" +
                                           files.front() + "' 2>&1");
    std::istringstream in(read);
    int w = 0, h = 0, lo[3] = {}, hi[3] = {};
    std::string word;
    in >> w >> h >> word >> lo[0] >> lo[1] >> lo[2] >> word >> hi[0] >> hi[1] >> hi[2];
    EXPECT_EQ(w, BIG_W) << read;
    EXPECT_EQ(h, BIG_H);
    EXPECT_GT(lo[0], 200) << read;  // red throughout
    EXPECT_LT(hi[1], 50);
    EXPECT_LT(hi[2], 50);

    std::lock_guard<std::mutex> lock(rec.mu);
    EXPECT_EQ(rec.statusAtReturn.find("Snapshot saved"), std::string::npos)
        << "the click returned only after the file was saved: " << rec.statusAtReturn;
    EXPECT_TRUE(rec.completedWhileHeld) << "the file was not written while the GUI thread was held";
    EXPECT_EQ(rec.statusWhileHeld.find("Snapshot saved"), std::string::npos) << rec.statusWhileHeld;
    EXPECT_EQ(rec.statusAfterReport.rfind("Snapshot saved: " + rec.shots + "/Camera_1-", 0), 0u)
        << rec.statusAfterReport;
    EXPECT_EQ(rec.statusAtProbe.find("Snapshot saved"), std::string::npos)
        << "an event queued before the click waited for the snapshot: " << rec.statusAtProbe;
    std::printf("GUI event answered %.1f ms after the click returned, while the snapshot was written\n", rec.probeMs);
    EXPECT_EQ(rec.refusal, "Camera 2: picture 8200x16 is too large for a snapshot (at most 8192x8192)");
    EXPECT_NE(readLog().find("[gui] snapshot refused: camera 1 picture 8200x16 is larger than 8192x8192"),
              std::string::npos);
}
}  // namespace

TEST(SnapshotThread, LargeSnapshotsAreWrittenOffTheGuiThread) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests";
    runOnce();
}
