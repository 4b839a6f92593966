// Snapshots, toasts and recording control: the cell's snapshot and record
// buttons, the notices they raise, the REC badge and the recording time limit.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <wx/utils.h>
#include <wx/wx.h>

#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/gui_queue.h"
#include "gui/keeping/keep_files.h"
#include "gui/keeping/keeping_state.h"
#include "gui/keeping/png_encoder.h"
#include "gui/keeping/snapshot_writer.h"
#include "gui/keeping/toast_popup.h"
#include "gui/main_frame.h"
#include "gui/recording_badge.h"
#include "gui/status_panel.h"
#include "platform/error_names.h"
#include "platform/file_manager.h"

namespace {
// Pixels left between the toast's anchor corner and both the client area's right edge and the top
// of the status bar (or the client bottom when the status panel is hidden).
constexpr int TOAST_MARGIN = 12;
// Each tick refreshes the seconds and flips the colon, so at 500 ms the colon is on for half a
// second and off for half a second.
constexpr int BADGE_TICK_MS = 500;
// A snapshot of a scaled-down cell waits this long for a full-size frame,
// checked at this interval.
constexpr auto SHOT_WAIT = std::chrono::seconds(5);
constexpr int SHOT_TICK_MS = 30;
// The longest limit a millisecond timer can hold (minutes); the Options dialog offers up to 720.
constexpr int MAX_LIMIT_MIN = 35791;

// The per-camera values the snapshot and recording paths need, copied out in one readState call.
struct KeepSettings {
    std::string name;
    std::string folder;  // configured folder (empty: the default rule)
    std::string configPath;
    int recordFormat = 0;
    int limitMin = 0;
};

enum class Kind { Snapshots, Recordings };

// A camera index at or past camera_count gets the name "?"; the kind only picks which configured
// folder is returned, the other fields are the same for both.
KeepSettings readKeepSettings(int camera, Kind kind) {
    return readState([&](const StateSnapshot& s) {
        KeepSettings k;
        k.name = camera < s.camera_count ? s.cameras[camera].name : "?";
        k.folder = kind == Kind::Snapshots ? s.snapshots_dir : s.recordings_dir;
        k.configPath = s.config_path;
        k.recordFormat = s.record_format;
        k.limitMin = s.record_limit_min;
        return k;
    });
}

// Everything before the last slash: "/home/u/a.png" gives "/home/u", "/a.png" gives "/", and
// "a.png" with no slash gives an empty string.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

wxString fromUtf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

// On the writer's thread: the log line at once (the window may be gone by
// now), the status text and toast when the window takes them.
void snapshotDone(const SnapshotOutcome& o) {
    // An abandoned outcome is only logged, because the program ended before the file was written.
    if (o.abandoned)
        guiLog("[gui] snapshot abandoned: camera %d -> %s (the program ended first)\n", o.camera, o.path.c_str());
    else if (o.status)
        guiLog("[gui] snapshot: camera %d %dx%d -> %s\n", o.camera, o.width, o.height, o.path.c_str());
    else
        guiLog("[gui] snapshot FAILED: camera %d -> %s (%s)\n", o.camera, o.path.c_str(),
               errorReason(o.status.error()).c_str());
    if (o.abandoned) return;
    // The outcome is captured by value and the frame is looked up again on the GUI thread, since
    // the window may have closed between the write and this call.
    queueToGui([o] {
        if (MainFrame* frame = mainFrame.load(); frame && !closing.load()) frame->snapshotWritten(o);
    });
}
}  // namespace

// The two clocks are bound to their handlers here; until this runs, keeping is null and the
// keeping entry points return early.
void MainFrame::initKeeping() {
    keeping = std::make_unique<KeepingState>();
    keeping->badgeClock.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tickBadges(); });
    keeping->shotClock.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tickSnapshots(); });
}

void MainFrame::endKeeping() {
    if (!keeping) return;
    // Pending snapshots are ended as cancellations (failed false), so each only logs and ends its
    // full-size frames; endPendingSnapshot erases the entry, which lets the loop below run until
    // the map is empty.
    keeping->badgeClock.Stop();
    while (!keeping->pendingShots.empty()) endPendingSnapshot(keeping->pendingShots.begin()->first, "quitting", false);
    // Clearing the maps destroys their wxTimers, which stops any limit still running.
    keeping->limits.clear();
    keeping->retired.clear();
    if (keeping->toast) keeping->toast->dismiss();
}

// Cells are indexed by camera number, so a camera outside 0..cellCount()-1 has no cell and gives
// null.
CameraCell* MainFrame::keepingCell(int camera) {
    if (camera < 0 || camera >= cellCount()) return nullptr;
    return cells[static_cast<size_t>(camera)];
}

// ---- Snapshots ----

// The picture on show when it has the stream's full size; else the core is
// asked for full-size frames and the snapshot waits (without blocking) until
// one is on screen.
void MainFrame::snapshotCell(int camera) {
    CameraCell* cell = keepingCell(camera);
    if (!cell || !keeping || closing.load()) return;
    // A camera holds at most one pending snapshot; a second click during the wait is only logged.
    if (keeping->pendingShots.count(camera) != 0) {
        guiLog("[gui] snapshot: camera %d already waits for a full-size frame; click ignored\n", camera);
        return;
    }
    int width = 0, height = 0;
    const bool shown = cell->video()->shownSize(width, height);
    const KeepSettings k = readKeepSettings(camera, Kind::Snapshots);
    if (!shown) {
        SetStatusText(fromUtf8(k.name) + ": no decoded frame to snapshot yet", 1);
        return;
    }
    // Only a full-size picture can be size-checked now; a scaled-down one is checked in
    // tickSnapshots once the full-size frame is on screen.
    if (cell->fullSizeShown && refuseOversizedSnapshot(camera, width, height)) return;
    // The file's name takes the time of the click.
    const std::string folder = resolveOutputFolder(k.folder, "snapshots", k.configPath);
    // The stem is fixed at the click, so a snapshot that waits for a full-size frame still carries
    // the click's time.
    const std::string stem = fileStem(k.name, camera) + "-" + localTimeStamp();
    if (cell->fullSizeShown) {
        saveSnapshot(camera, folder, stem);
        return;
    }
    guiLog("[gui] snapshot: camera %d shows %dx%d scaled down; waiting for a full-size frame\n", camera, width, height);
    CoreLink::requestFullSizeFrame(camera);
    // The deadline is five seconds from now; tickSnapshots checks it every 30 ms and starts
    // nothing new if the clock already runs for another camera.
    keeping->pendingShots[camera] = {KeepingState::Clock::now() + SHOT_WAIT, folder, stem};
    if (!keeping->shotClock.IsRunning()) keeping->shotClock.Start(SHOT_TICK_MS);
}

// A picture larger than the PNG writer takes is refused before it is read back.
bool MainFrame::refuseOversizedSnapshot(int camera, int width, int height) {
    if (pngSizeAccepted(width, height)) return false;
    guiLog("[gui] snapshot refused: camera %d picture %dx%d is larger than %dx%d\n", camera, width, height,
           PNG_MAX_SIDE, PNG_MAX_SIDE);
    const std::string name = readKeepSettings(camera, Kind::Snapshots).name;
    SetStatusText(wxString::Format("%s: picture %dx%d is too large for a snapshot (at most %dx%d)", fromUtf8(name),
                                   width, height, PNG_MAX_SIDE, PNG_MAX_SIDE),
                  1);
    return true;
}

// The camera numbers are copied first because the loop erases entries from pendingShots; each
// entry is then looked up again before use.
void MainFrame::tickSnapshots() {
    std::vector<int> waiting;
    for (const auto& [camera, shot] : keeping->pendingShots) waiting.push_back(camera);
    for (int camera : waiting) {
        const auto it = keeping->pendingShots.find(camera);
        if (it == keeping->pendingShots.end()) continue;
        CameraCell* cell = keepingCell(camera);
        // Deleted or disconnected (the camera's record may not ask to connect at start).
        if (!cell || !controller->validCamera(camera) || !cameras[camera].wanted) {
            endPendingSnapshot(camera, "camera deleted or disconnected", false);
            continue;
        }
        int width = 0, height = 0;
        if (cell->fullSizeShown && cell->video()->shownSize(width, height)) {
            // The pending entry is copied before erase invalidates the iterator.
            const KeepingState::PendingSnapshot shot = it->second;
            keeping->pendingShots.erase(it);
            if (!refuseOversizedSnapshot(camera, width, height)) saveSnapshot(camera, shot.folder, shot.stem);
            // Full-size frames are released whether the picture was saved or refused as too large.
            CoreLink::endFullSizeFrames(camera);
        } else if (KeepingState::Clock::now() >= it->second.deadline) {
            endPendingSnapshot(camera, "no full-size frame in time", true);
        }
    }
    // The clock runs only while at least one snapshot waits.
    if (keeping->pendingShots.empty()) keeping->shotClock.Stop();
}

// Ends one camera's wait and releases its full-size frames; a missing entry or missing keeping
// state does nothing.
void MainFrame::endPendingSnapshot(int camera, const char* reason, bool failed) {
    if (!keeping) return;
    const auto it = keeping->pendingShots.find(camera);
    if (it == keeping->pendingShots.end()) return;
    const KeepingState::PendingSnapshot shot = it->second;
    keeping->pendingShots.erase(it);
    if (keeping->pendingShots.empty()) keeping->shotClock.Stop();
    CoreLink::endFullSizeFrames(camera);
    if (!failed) {
        guiLog("[gui] snapshot cancelled: camera %d (%s)\n", camera, reason);
        return;
    }
    // No file was written; the reported path is the numbered name the snapshot would have taken
    // with index 0.
    const std::string path = numberedPath(shot.folder, shot.stem, "png", 0);
    guiLog("[gui] snapshot FAILED: camera %d -> %s (%s)\n", camera, path.c_str(), reason);
    SetStatusText("Snapshot save failed: " + fromUtf8(path), 1);
}

// The picture is read back here; encoding and writing go to the snapshot
// writer's thread, and the status text and toast come when the file is complete.
void MainFrame::saveSnapshot(int camera, const std::string& folder, const std::string& stem) {
    SnapshotJob job;
    job.camera = camera;
    job.folder = folder;
    job.stem = stem;
    // The callers have already found this camera's cell; a failed readback becomes an Unexpected
    // outcome and goes through snapshotDone like a writer failure, so it is logged and shown the
    // same way.
    if (!keepingCell(camera)->video()->readbackRgb(job.rgb, job.width, job.height)) {
        SnapshotOutcome failed;
        failed.camera = camera;
        failed.path = numberedPath(folder, stem, "png", 0);
        failed.status = CoreError::Unexpected;
        snapshotDone(failed);
        return;
    }
    // snapshotDone runs on the writer's thread and hands the status text and toast back to the GUI
    // thread.
    writeSnapshot(std::move(job), snapshotDone);
}

void MainFrame::snapshotWritten(const SnapshotOutcome& o) {
    const wxString path = fromUtf8(o.path);
    if (!o.status) {
        SetStatusText("Snapshot save failed: " + path + " (" + fromUtf8(errorReason(o.status.error())) + ")", 1);
        return;
    }
    SetStatusText("Snapshot saved: " + path, 1);
    showToast("Snapshot saved", path, o.path);
}

// ---- Toasts ----

void MainFrame::showToast(const wxString& title, const wxString& line, const std::string& target) {
    if (!keeping || closing.load()) return;
    // Only one toast is on show: the earlier one is dismissed and destroyed before the new one is
    // made.
    if (keeping->toast) {
        keeping->toast->dismiss();
        keeping->toast->Destroy();
        keeping->toast = nullptr;
    }
    // The click callback looks up the frame when it runs instead of capturing this, and does
    // nothing if none is set.
    auto* toast = new ToastPopup(this, title, line, target, [](const std::string& what) {
        if (MainFrame* frame = mainFrame.load()) frame->showInFileManager(what);
    });
    keeping->toast = toast;
    // The client area's bottom-right corner, above the status bar.
    const wxSize client = GetClientSize();
    // With a 800x600 client and the status panel at y 570, the toast is anchored at client point
    // (788, 558) before conversion to screen coordinates.
    const int bottom = statusPanel && statusPanel->IsShown() ? statusPanel->GetPosition().y : client.y;
    toast->popUpAt(ClientToScreen(wxPoint(client.x - TOAST_MARGIN, bottom - TOAST_MARGIN)));
    const wxRect at = toast->GetScreenRect();
    guiLog("[gui] toast: \"%s\" at %d,%d %dx%d\n", title.utf8_string().c_str(), at.x, at.y, at.width, at.height);
}

// The file's folder in the file manager with the file selected; else the
// folder alone; else the desktop's default handler for the folder; else the
// status bar says so.
void MainFrame::showInFileManager(const std::string& target) {
    const std::string folder = folderOf(target);
    guiLog("[gui] toast: open in the file manager %s\n", target.c_str());
    // The callback receives which attempt succeeded; only a failure of both the item and the
    // folder goes on to the fallbacks below.
    fileManagerShow(target, folder, [target, folder](FileManagerOutcome outcome, const std::string& detail) {
        if (outcome == FileManagerOutcome::ShownItem) {
            guiLog("[gui] toast: file manager shows %s\n", target.c_str());
            return;
        }
        if (outcome == FileManagerOutcome::ShownFolder) {
            guiLog("[gui] toast: file manager shows the folder %s (%s)\n", folder.c_str(), detail.c_str());
            return;
        }
        guiLog("[gui] toast: file manager failed for %s (%s)\n", target.c_str(), detail.c_str());
        MainFrame* frame = mainFrame.load();
        if (!frame || closing.load()) return;
        // The default application is tried only for an absolute path to a folder that exists.
        const bool launched = !folder.empty() && folder[0] == '/' && wxDirExists(fromUtf8(folder)) &&
                              wxLaunchDefaultApplication(fromUtf8(folder));
        if (launched) {
            guiLog("[gui] toast: default application opened %s\n", folder.c_str());
            return;
        }
        guiLog("[gui] toast: could not open the folder %s\n", folder.c_str());
        frame->SetStatusText("Could not open the folder in the file manager: " + fromUtf8(folder), 1);
    });
}

// ---- Recording control ----

// A click while recording, or while a start waits for its file, stops it;
// the button and badge then wait for the core's report of the real state.
void MainFrame::toggleRecording(int camera) {
    CameraCell* cell = keepingCell(camera);
    if (!cell || !keeping) return;
    // A second click during a start that has not yet been confirmed sends a stop rather than a
    // second start.
    if (cell->recording || keeping->starting.count(camera) != 0) {
        guiLog("[gui] camera %d: record button: stop (%s)\n", camera, cell->recording ? "recording" : "start waiting");
        CoreLink::recordStop(camera);
        return;
    }
    const KeepSettings k = readKeepSettings(camera, Kind::Recordings);
    const std::string folder = resolveOutputFolder(k.folder, "recordings", k.configPath);
    const std::string stem = fileStem(k.name, camera) + "-" + localTimeStamp();
    // Paths already handed to a start that has not ended count as taken, so two starts with the
    // same stem are not given the same path.
    const std::string path = freePath(folder, stem, k.recordFormat == RECORD_FORMAT_MATROSKA ? "mkv" : "mp4",
                                      [this](const std::string& p) { return keeping->handedOut.count(p) != 0; });
    keeping->handedOut.insert(path);
    keeping->starting.insert(camera);
    // The button shows recording at once; setRecordingState later sets it from the core's report.
    cell->setRecordButton(true);
    guiLog("[gui] camera %d: record button: start, waiting for the file %s\n", camera, path.c_str());
    CoreLink::recordStart(camera, path, k.recordFormat);
}

namespace {
// The path with the core's note for the user, when it has one.
wxString withDetail(const wxString& path, const std::string& detail) {
    return detail.empty() ? path : path + " (" + fromUtf8(detail) + ")";
}
}  // namespace

void MainFrame::setRecordingState(int camera, int state, const std::string& utf8Path, const std::string& detail) {
    CameraCell* cell = keepingCell(camera);
    if (!cell || !keeping) return;
    const wxString path = fromUtf8(utf8Path);
    // Any report from the core, started or ended, ends the wait that toggleRecording began.
    keeping->starting.erase(camera);
    guiLog("[gui] camera %d: recording state %d: %s%s%s\n", camera, state, utf8Path.c_str(), detail.empty() ? "" : " - ",
           detail.c_str());
    // A state that shows the badge keeps the path for the limit toast, starts the badge time and
    // arms the time limit.
    if (recordingBadgeShown(state)) {
        keeping->paths[camera] = utf8Path;
        updateRecordButton(cell, true);
        armRecordLimit(camera);
        SetStatusText("Recording: " + path, 1);
        showToast("Recording started", path, utf8Path);
        return;
    }
    // The path is released from handedOut so a later start may use it again.
    keeping->handedOut.erase(utf8Path);
    updateRecordButton(cell, false);
    eraseRecordLimit(camera);
    // Ended states split three ways: empty, saved, and every other state reported as a failure
    // with the core's detail.
    if (state == RECORDING_EMPTY) {
        SetStatusText("Nothing recorded (stopped before a keyframe)", 1);
        showToast("Nothing recorded",
                  "Stopped before the camera sent a keyframe; no file was saved. Cameras with a long keyframe "
                  "interval need a few seconds of recording.",
                  utf8Path);
    } else if (state == RECORDING_SAVED) {
        SetStatusText("Recording saved: " + withDetail(path, detail), 1);
        showToast("Recording saved", withDetail(path, detail), utf8Path);
    } else {
        SetStatusText("Recording failed: " + withDetail(path, detail), 1);
        showToast("Recording failed", withDetail(path, detail), utf8Path);
    }
}

void MainFrame::updateRecordButton(CameraCell* cell, bool recording) {
    cell->setRecording(recording);
    RecBadge* badge = cell->recordingBadge();
    if (recording) {
        // The start time kept here is what tickBadges counts from; the badge clock runs while any
        // camera is in since.
        keeping->since[cell->camera] = KeepingState::Clock::now();
        badge->setSeconds(0);
        if (!keeping->badgeClock.IsRunning()) keeping->badgeClock.Start(BADGE_TICK_MS);
    } else {
        keeping->since.erase(cell->camera);
        if (keeping->since.empty()) keeping->badgeClock.Stop();
    }
}

// Every recording cell's badge: whole seconds since its start, colon blinking once a second.
void MainFrame::tickBadges() {
    const KeepingState::Clock::time_point now = KeepingState::Clock::now();
    for (const auto& [camera, since] : keeping->since) {
        CameraCell* cell = keepingCell(camera);
        if (!cell) continue;
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - since).count();
        // Seconds are capped at the largest int before being shown.
        cell->recordingBadge()->setSeconds(static_cast<int>(std::min<long long>(elapsed, 0x7FFFFFFF)));
        cell->recordingBadge()->toggleColon();
    }
}

void MainFrame::armRecordLimit(int camera) {
    // The limit is read when the recording starts, and any earlier timer for this camera is
    // replaced.
    const int minutes = readState([](const StateSnapshot& s) { return s.record_limit_min; });
    eraseRecordLimit(camera);
    if (minutes <= 0) return;
    auto timer = std::make_unique<wxTimer>();
    timer->Bind(wxEVT_TIMER, [this, camera](wxTimerEvent&) { onRecordLimit(camera); });
    // 35791 minutes is 2,147,460,000 ms, just under the int maximum of 2,147,483,647; 35792
    // minutes would overflow it.
    timer->StartOnce(std::min(minutes, MAX_LIMIT_MIN) * 60000);
    keeping->limits[camera] = std::move(timer);
}

void MainFrame::eraseRecordLimit(int camera) {
    // Timers retired by onRecordLimit are deleted here, once their own handler has returned.
    keeping->retired.clear();
    // Erasing destroys the camera's timer, which stops it if it has not fired.
    keeping->limits.erase(camera);
}

void MainFrame::onRecordLimit(int camera) {
    // This runs inside the timer's own handler: retire it, delete it later.
    auto it = keeping->limits.find(camera);
    if (it != keeping->limits.end()) {
        // Moving the timer into retired keeps it alive until its handler returns; eraseRecordLimit
        // deletes it later.
        keeping->retired.push_back(std::move(it->second));
        keeping->limits.erase(it);
    }
    CameraCell* cell = keepingCell(camera);
    // A recording that already ended needs no stop; the timer is still retired above.
    if (!cell || !cell->recording) return;
    guiLog("[gui] camera %d: recording time limit reached\n", camera);
    CoreLink::recordStop(camera);
    // The toast's target is the path kept when recording started, or empty when none is known.
    const auto path = keeping->paths.find(camera);
    showToast("Recording stopped", "The recording time limit was reached (Options)",
              path == keeping->paths.end() ? std::string() : path->second);
}
