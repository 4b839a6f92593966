// The window never waits for a file system that does not answer: with the
// folder maker held (a hung network share), a click on snapshot and one on
// record both return while it is held, the snapshot is written and the core
// asked to record once it answers; and a configuration save that failed is
// told in the status bar with the system's reason until a save works again.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "boundary/bridge.h"
#include "gui/bridge_state.h"
#include "gui/diag/log_file.h"
#include "gui/gui_queue.h"
#include "gui/keeping/keep_files.h"
#include "gui/keeping/keeping.h"
#include "gui/main_frame.h"
#include "platform/paths.h"
#include "tests/gui/gui_half_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/gate.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Seen {
    std::mutex mu;
    bool snapshotReturned = false;  // the click handler returned while the folder maker was held
    bool recordReturned = false;
    bool coreAskedBeforeRelease = false;
    std::vector<std::string> recordStarts;  // paths the core was asked to record into
    std::string statusFailed, statusCleared;
    std::vector<std::string> foldersMade;
};

Seen seen;
Gate share;  // the hung share: folder creation waits here
std::string logPath, shots, recordings, configPath;
std::thread driver;

// The lines logged so far (they are written on the log thread).
std::string readLog() {
    settleLogLines(std::chrono::seconds(5));
    return readWholeFile(logPath);
}

bool waitFor(const std::function<bool()>& pred, std::chrono::seconds timeout = 60s) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return pred();
}

bool logHas(const std::string& text) { return readLog().find(text) != std::string::npos; }


// Runs f on the GUI thread and waits for it (bounded).
void onGui(std::function<void()> f) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    queueToGui([f, done] {
        f();
        done->store(true);
    });
    waitFor([done] { return done->load(); }, 30s);
}

void drive() {
    static char token;
    gui_post_frame_cpu(0, nullptr, reinterpret_cast<FrameBuffer*>(&token), cameraPicture(0).data(), FRAME_W, FRAME_H,
                       HV_FRAME_NEW_STREAM | HV_FRAME_FULL_SIZE);
    if (!waitFor([] { return logHas("[gui] camera 0 first frame rendered"); })) {
        gui_request_quit();
        return;
    }
    // Both clicks while the share hangs: each handler returns with the share still held.
    onGui([] {
        MainFrame* f = mainFrame.load();
        if (!f) return;
        f->keeping().snapshotCell(0);
        const bool held = !share.isOpen();
        f->keeping().toggleRecording(0);
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.snapshotReturned = held;
        seen.recordReturned = !share.isOpen();
    });
    share.waitForCaller(30s);
    std::this_thread::sleep_for(200ms);  // room for a wrong order to show
    {
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.coreAskedBeforeRelease = !seen.recordStarts.empty();
    }
    share.open();
    waitFor([] { return logHas("[gui] snapshot: camera 0 "); });
    waitFor([] {
        std::lock_guard<std::mutex> lock(seen.mu);
        return !seen.recordStarts.empty();
    });

    // A save that failed, then one that worked, as the core's saver reports them.
    gui_config_saved(1, configPath.c_str(), "Too many open files");
    waitFor([] { return logHas("[gui] settings not saved: "); });
    onGui([] {
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.statusFailed = settingsStatusText();
    });
    gui_config_saved(0, configPath.c_str(), "");
    waitFor([] { return logHas("[gui] settings saved again: "); });
    onGui([] {
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.statusCleared = settingsStatusText();
    });
    gui_request_quit();
}

CoreCallbacks callbacks() {
    CoreCallbacks cb{};
    cb.on_ready = [](void*) { driver = std::thread(drive); };
    cb.on_record_start = [](void*, int32_t, const char* path, int32_t) {
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.recordStarts.push_back(path ? path : "");
    };
    return cb;
}
}  // namespace

TEST(StuckDisk, ClicksReturnWhileTheFolderCannotBeMadeAndASaveFailureIsTold) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests";
    PrivateDisplayRun run;
    ASSERT_TRUE(run.ready);
    logPath = run.logPath();
    shots = run.dir() + "/share/shots";
    recordings = run.dir() + "/share/recordings";
    configPath = run.dir() + "/HalvorineVivuvoz/halvorine-vivuvoz.xml";
    setOutputFolderMaker([](const std::string& folder) {
        {
            std::lock_guard<std::mutex> lock(seen.mu);
            seen.foldersMade.push_back(folder);
        }
        share.pass();
        return makeFolders(folder);
    });

    const CoreCallbacks cb = callbacks();
    StateSnapshot state = loopbackCameras(1);
    std::snprintf(state.snapshots_dir, sizeof state.snapshots_dir, "%s", shots.c_str());
    std::snprintf(state.recordings_dir, sizeof state.recordings_dir, "%s", recordings.c_str());
    std::snprintf(state.config_path, sizeof state.config_path, "%s", configPath.c_str());
    const int rc = gui_run(&cb, nullptr, &state);
    share.open();
    if (driver.joinable()) driver.join();
    setOutputFolderMaker(nullptr);
    EXPECT_EQ(rc, 0);

    std::lock_guard<std::mutex> lock(seen.mu);
    EXPECT_TRUE(seen.snapshotReturned) << "the snapshot click waited for the folder";
    EXPECT_TRUE(seen.recordReturned) << "the record click waited for the folder";
    EXPECT_FALSE(seen.coreAskedBeforeRelease) << "the core was asked to record before the folder was made";
    EXPECT_EQ(seen.foldersMade, (std::vector<std::string>{shots, recordings}));
    ASSERT_EQ(seen.recordStarts.size(), 1u);
    EXPECT_EQ(seen.recordStarts[0].rfind(recordings + "/Camera_1-", 0), 0u) << seen.recordStarts[0];
    const std::string log = readLog();
    EXPECT_NE(log.find("[gui] snapshot: camera 0 " + std::to_string(FRAME_W) + "x" + std::to_string(FRAME_H) + " -> " +
                       shots + "/Camera_1-"),
              std::string::npos)
        << log;
    EXPECT_EQ(seen.statusFailed, "Settings not saved: Too many open files");
    EXPECT_NE(log.find("[gui] toast: \"Settings not saved\""), std::string::npos);
    EXPECT_NE(seen.statusCleared, seen.statusFailed);
    EXPECT_EQ(seen.statusCleared.find("not saved"), std::string::npos) << seen.statusCleared;
}
