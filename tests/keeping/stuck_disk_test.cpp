// The window never waits for a file system that does not answer, and one
// folder that does not answer holds only its own kind of work. With the
// folder maker held for one folder at a time (a hung network share):
// - snapshots held: a record click to the free recordings folder starts at
//   once; snapshots past the few that may wait are refused with a status text
//   and never written;
// - recordings held: the cell reads "REC starting", the status bar says what
//   the start waits for until it goes on, a snapshot to the free folder is
//   written, and a view change does not take the waiting camera out of the
//   view the core is told until the core has its start;
// - a start waiting for the held folder cancelled: the status bar says the
//   folder held it (not that the camera sent no keyframe), no toast, the
//   button is back to record, and the core is never asked;
// - no thread for a start: the start fails with the reason and the next click
//   starts again;
// and a configuration save that failed is told until a save works again.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "boundary/bridge.h"
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/diag/log_file.h"
#include "gui/gui_queue.h"
#include "gui/keeping/keep_files.h"
#include "gui/keeping/keeping.h"
#include "gui/keeping/snapshot_writer.h"
#include "gui/main_frame.h"
#include "gui/overlay_button.h"
#include "gui/view_controller.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "tests/gui/gui_half_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/gate.h"

namespace {
using namespace std::chrono_literals;

constexpr int CAMERAS = 4;
constexpr int EXTRA_SHOTS = 5;  // clicked while the first snapshot is held

struct Seen {
    std::mutex mu;
    // Held snapshots: the record click returned, and the core was asked to record while they were held.
    bool recordReturned = false;
    bool recordedWhileShotsHeld = false;
    std::string refusedStatus;  // the status after the extra snapshot clicks
    // Held recordings.
    bool startingShown = false;  // the cell's badge showed the waiting start
    std::string waitStatus;      // the status text that told the wait (empty: never)
    bool shotWhileRecordingsHeld = false;
    std::string statusAfterStart;
    // A waiting start cancelled.
    std::string cancelStatus;
    bool cancelStarting = true;    // the cell still showed a start after the cancel
    bool cancelRecording = true;   // the button still read as recording
    bool cancelReachedCore = true;  // the core was asked to record after the cancel
    // No thread for a start.
    std::string noThreadStatus;
    bool noThreadStarting = true;  // the cell still showed a start after the failure
    // In order: "view:<cameras>" for each view the GUI told, "start:<camera>" for each record start.
    std::vector<std::string> events;
    std::vector<std::string> recordStarts;  // paths the core was asked to record into
    std::string statusFailed, statusCleared;
};

Seen seen;
std::mutex scriptMu;
std::map<std::string, std::deque<Gate*>> heldFolders;  // the gates the next folder makings pass, per folder
Gate shotsShare, recordingsShare, recordingsShareAgain, recordingsShareCancelled;
std::string logPath, shots, recordings, configPath;
std::thread driver;

// The lines logged so far (they are written on the log thread).
std::string readLog() {
    settleLogLines(std::chrono::seconds(5));
    return readWholeFile(logPath);
}

bool logHas(const std::string& text) { return readLog().find(text) != std::string::npos; }

size_t logCount(const std::string& text) {
    const std::string log = readLog();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

// Runs f on the GUI thread and waits for it (bounded).
void onGui(std::function<void()> f) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    queueToGui([f, done] {
        f();
        done->store(true);
    });
    eventually([done] { return done->load(); }, 30s);
}

std::string settingsNow() {
    std::string text;
    onGui([&text] { text = settingsStatusText(); });
    return text;
}

std::string statusNow() {
    std::string text;
    onGui([&text] { text = rightStatusText(); });
    return text;
}

CameraCell* findCell(wxWindow* w, int camera) {
    if (auto* c = dynamic_cast<CameraCell*>(w); c && c->camera == camera) return c;
    for (wxWindow* child : w->GetChildren())
        if (CameraCell* c = findCell(child, camera)) return c;
    return nullptr;
}

// What the user sees of the camera's start on its cell: the badge up and reading "starting".
bool cellShowsStarting(int camera) {
    MainFrame* f = mainFrame.load();
    CameraCell* cell = f ? findCell(f, camera) : nullptr;
    return cell && cell->recordStarting && cell->recordingBadge()->IsShown();
}

Keeping* keeping() {
    MainFrame* f = mainFrame.load();
    return f ? &f->keeping() : nullptr;
}

void hold(const std::string& folder, Gate& gate) {
    std::lock_guard<std::mutex> lock(scriptMu);
    heldFolders[folder].push_back(&gate);
}

bool started(int camera) {
    std::lock_guard<std::mutex> lock(seen.mu);
    return std::find(seen.events.begin(), seen.events.end(), "start:" + std::to_string(camera)) != seen.events.end();
}

// Snapshots held: a record click starts at once; snapshots past the bound are refused.
void snapshotsHeld() {
    hold(shots, shotsShare);
    onGui([] {
        keeping()->snapshotCell(0);
        keeping()->toggleRecording(0);
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.recordReturned = !shotsShare.isOpen();
    });
    shotsShare.waitForCaller(30s);
    const bool recorded = eventually([] { return started(0); }, 20s);
    {
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.recordedWhileShotsHeld = recorded && !shotsShare.isOpen();
    }
    std::this_thread::sleep_for(FOLDER_STUCK_AFTER + 200ms);  // the held snapshot now waits long enough to tell
    onGui([] {
        for (int i = 0; i < EXTRA_SHOTS; ++i) keeping()->snapshotCell(0);
    });
    const std::string refused = "Snapshot not taken: " + shots + " is not answering";
    const bool told = eventually([&] { return statusNow() == refused; }, 20s);
    const std::string status = told ? refused : statusNow();
    {
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.refusedStatus = status;
    }
    shotsShare.open();
    eventually([] { return logCount("[gui] snapshot: camera 0 ") >= 1 + SNAPSHOTS_WAITING; }, 60s);
}

// Recordings held: the start is shown and told until it goes on.
void recordingWaits() {
    hold(recordings, recordingsShare);
    onGui([] { keeping()->toggleRecording(1); });
    recordingsShare.waitForCaller(30s);
    const std::string wait = "Recording waits for " + recordings + ": not answering";
    const bool told = eventually([&] { return statusNow() == wait; }, 30s);
    onGui([told, wait] {
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.waitStatus = told ? wait : rightStatusText();
        seen.startingShown = cellShowsStarting(1);
    });
    recordingsShare.open();
    eventually([] { return started(1); }, 60s);
    const std::string after = statusNow();
    std::lock_guard<std::mutex> lock(seen.mu);
    seen.statusAfterStart = after;
}

// Recordings held again: a snapshot to the free folder is written meanwhile,
// and a view change keeps the camera until the core has its start.
void recordingsHeld() {
    hold(recordings, recordingsShareAgain);
    onGui([] { keeping()->toggleRecording(2); });
    recordingsShareAgain.waitForCaller(30s);
    onGui([] { keeping()->snapshotCell(2); });
    const bool shot = eventually([] { return logHas("[gui] snapshot: camera 2 "); }, 20s);
    {
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.shotWhileRecordingsHeld = shot && !recordingsShareAgain.isOpen();
    }
    // The view changes to camera 0 alone while camera 2's start waits.
    onGui([] { mainFrame.load()->view().openCameraTab(0); });
    recordingsShareAgain.open();
    eventually([] { return started(2); }, 60s);
    eventually([] {
        std::lock_guard<std::mutex> lock(seen.mu);
        return !seen.events.empty() && seen.events.back().rfind("view:", 0) == 0 &&
               seen.events.back().find(",2,") == std::string::npos;
    }, 60s);
}

// Work queued to the recordings' folder now has run, and what it queued to the GUI too.
void settleRecordingsFolder() {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    runForRecordings(OutputFolder{recordings, "recordings", configPath}, [ran](bool) { ran->store(true); });
    eventually([ran] { return ran->load(); }, 60s);
    onGui([] {});
}

// Recordings held once more: the waiting start of camera 3 is cancelled.
void waitingStartCancelled() {
    hold(recordings, recordingsShareCancelled);
    onGui([] { keeping()->toggleRecording(3); });
    recordingsShareCancelled.waitForCaller(30s);
    const std::string wait = "Recording waits for " + recordings + ": not answering";
    eventually([&] { return statusNow() == wait; }, 30s);
    onGui([] {
        keeping()->toggleRecording(3);
        MainFrame* f = mainFrame.load();
        CameraCell* cell = f ? findCell(f, 3) : nullptr;
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.cancelStatus = rightStatusText();
        seen.cancelStarting = cellShowsStarting(3);
        seen.cancelRecording = !cell || cell->recording;
    });
    recordingsShareCancelled.open();
    settleRecordingsFolder();
    const bool reached = started(3);
    std::lock_guard<std::mutex> lock(seen.mu);
    seen.cancelReachedCore = reached;
}

// No thread for a start: the start fails, told; the next click starts.
void noThread() {
    refuseThreadStarts(true);
    onGui([] {
        keeping()->toggleRecording(3);
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.noThreadStatus = rightStatusText();
        seen.noThreadStarting = cellShowsStarting(3);
    });
    refuseThreadStarts(false);
    onGui([] { keeping()->toggleRecording(3); });
    eventually([] { return started(3); }, 20s);
}

void drive() {
    static char token;
    for (int c = 0; c < CAMERAS; ++c)
        gui_post_frame_cpu(c, nullptr, reinterpret_cast<FrameBuffer*>(&token), cameraPicture(c).data(), FRAME_W,
                           FRAME_H, HV_FRAME_NEW_STREAM | HV_FRAME_FULL_SIZE);
    const bool shown = eventually([] {
        for (int c = 0; c < CAMERAS; ++c)
            if (!logHas("[gui] camera " + std::to_string(c) + " first frame rendered")) return false;
        return true;
    }, 60s);
    if (!shown) {
        gui_request_quit();
        return;
    }
    snapshotsHeld();
    recordingWaits();
    recordingsHeld();
    waitingStartCancelled();
    noThread();

    // A save that failed, then one that worked, as the core's saver reports them.
    gui_config_saved(1, configPath.c_str(), "Too many open files");
    eventually([] { return logHas("[gui] settings not saved: "); }, 60s);
    const std::string failed = settingsNow();
    gui_config_saved(0, configPath.c_str(), "");
    eventually([] { return logHas("[gui] settings saved again: "); }, 60s);
    const std::string cleared = settingsNow();
    {
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.statusFailed = failed;
        seen.statusCleared = cleared;
    }
    gui_request_quit();
}

CoreCallbacks callbacks() {
    CoreCallbacks cb{};
    cb.on_ready = [](void*) { driver = std::thread(drive); };
    cb.on_record_start = [](void*, int32_t camera, const char* path, int32_t) {
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.recordStarts.push_back(path ? path : "");
        seen.events.push_back("start:" + std::to_string(camera));
    };
    cb.on_active_view = [](void*, const uint32_t* cameras, int32_t count) {
        std::string list = "view:,";
        for (int32_t i = 0; i < count; ++i) list += std::to_string(cameras[i]) + ",";
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.events.push_back(list);
    };
    return cb;
}

size_t filesIn(const std::string& folder) {
    std::error_code ec;
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

// The last view told before the camera's record start, and the last one told after it.
std::pair<std::string, std::string> viewsAround(const std::vector<std::string>& events, int camera) {
    const auto start = std::find(events.begin(), events.end(), "start:" + std::to_string(camera));
    std::string before, after;
    for (auto it = events.begin(); it != events.end(); ++it)
        if (it->rfind("view:", 0) == 0) (it < start ? before : after) = *it;
    return {before, after};
}
}  // namespace

TEST(StuckDisk, AFolderThatDoesNotAnswerHoldsOnlyItsOwnKindAndTheWindowSaysSo) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests";
    PrivateDisplayRun run;
    ASSERT_TRUE(run.ready);
    logPath = run.logPath();
    shots = run.dir() + "/share/shots";
    recordings = run.dir() + "/share/recordings";
    configPath = run.dir() + "/HalvorineVivuvoz/halvorine-vivuvoz.xml";
    setOutputFolderMaker([](const std::string& folder) {
        Gate* gate = nullptr;
        {
            std::lock_guard<std::mutex> lock(scriptMu);
            std::deque<Gate*>& gates = heldFolders[folder];
            if (!gates.empty()) {
                gate = gates.front();
                gates.pop_front();
            }
        }
        if (gate) gate->pass();
        return makeFolders(folder);
    });

    const CoreCallbacks cb = callbacks();
    StateSnapshot state = loopbackCameras(CAMERAS);
    std::snprintf(state.snapshots_dir, sizeof state.snapshots_dir, "%s", shots.c_str());
    std::snprintf(state.recordings_dir, sizeof state.recordings_dir, "%s", recordings.c_str());
    std::snprintf(state.config_path, sizeof state.config_path, "%s", configPath.c_str());
    const int rc = gui_run(&cb, nullptr, &state);
    shotsShare.open();
    recordingsShare.open();
    recordingsShareAgain.open();
    recordingsShareCancelled.open();
    if (driver.joinable()) driver.join();
    setOutputFolderMaker(nullptr);
    EXPECT_EQ(rc, 0);

    const bool startedAgain = started(3);
    std::lock_guard<std::mutex> lock(seen.mu);
    const std::string log = readLog();
    // Snapshots held.
    EXPECT_TRUE(seen.recordReturned) << "the record click waited for the folder";
    EXPECT_TRUE(seen.recordedWhileShotsHeld) << "the recording waited for the snapshots' folder";
    ASSERT_FALSE(seen.recordStarts.empty());
    EXPECT_EQ(seen.recordStarts[0].rfind(recordings + "/Camera_1-", 0), 0u) << seen.recordStarts[0];
    EXPECT_EQ(seen.refusedStatus, "Snapshot not taken: " + shots + " is not answering");
    EXPECT_EQ(filesIn(shots), 1 + SNAPSHOTS_WAITING + 1) << "one held, the few that waited, and camera 2's";
    EXPECT_NE(log.find("[gui] snapshot: camera 0 " + std::to_string(FRAME_W) + "x" + std::to_string(FRAME_H) + " -> " +
                       shots + "/Camera_1-"),
              std::string::npos)
        << log;
    // Recordings held.
    EXPECT_EQ(seen.waitStatus, "Recording waits for " + recordings + ": not answering");
    EXPECT_TRUE(seen.startingShown) << "the cell did not show the waiting start";
    EXPECT_TRUE(seen.shotWhileRecordingsHeld) << "the snapshot waited for the recordings' folder";
    EXPECT_EQ(seen.statusAfterStart.find("Recording waits"), std::string::npos) << seen.statusAfterStart;
    const auto [before, after] = viewsAround(seen.events, 2);
    EXPECT_NE(before.find(",2,"), std::string::npos) << "the view left the waiting camera out: " << before;
    EXPECT_EQ(after.find(",2,"), std::string::npos) << "the camera stayed in the view after its start: " << after;
    // A waiting start cancelled.
    EXPECT_EQ(seen.cancelStatus, "Recording cancelled while " + recordings + " did not answer");
    EXPECT_EQ(log.find("[gui] toast: \"Nothing recorded\""), std::string::npos) << "a keyframe toast for a cancel";
    EXPECT_FALSE(seen.cancelStarting) << "the cell still shows the cancelled start";
    EXPECT_FALSE(seen.cancelRecording) << "the button does not read record after the cancel";
    EXPECT_FALSE(seen.cancelReachedCore) << "the cancelled start reached the core";
    // No thread for a start.
    EXPECT_EQ(seen.noThreadStatus.rfind("Recording failed: no thread could be started for " + recordings, 0), 0u)
        << seen.noThreadStatus;
    EXPECT_FALSE(seen.noThreadStarting) << "the cell still shows a start that has no thread";
    EXPECT_TRUE(startedAgain) << "the click after the failed start did not start";
    // A failed save.
    EXPECT_EQ(seen.statusFailed, "Settings not saved: Too many open files");
    EXPECT_NE(log.find("[gui] toast: \"Settings not saved\""), std::string::npos);
    EXPECT_NE(seen.statusCleared, seen.statusFailed);
    EXPECT_EQ(seen.statusCleared.find("not saved"), std::string::npos) << seen.statusCleared;
}
