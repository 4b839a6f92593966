#include "gui/keeping/keeping.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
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
#include "gui/keeping/png_encoder.h"
#include "gui/keeping/snapshot_writer.h"
#include "gui/keeping/toast_popup.h"
#include "gui/recording_badge.h"
#include "platform/error_names.h"
#include "platform/file_manager.h"

namespace {
constexpr int TOAST_MARGIN = 12;
constexpr int BADGE_TICK_MS = 500;
// A snapshot of a scaled-down cell waits this long for a full-size frame,
// checked at this interval.
constexpr auto SHOT_WAIT = std::chrono::seconds(5);
constexpr int SHOT_TICK_MS = 30;
// A start whose folder is not made after FOLDER_STUCK_AFTER is told in the
// status bar; starts are checked at this interval.
constexpr int PREPARE_TICK_MS = 250;
// The longest limit a millisecond timer can hold (minutes); the Options dialog offers up to 720.
constexpr int MAX_LIMIT_MIN = 35791;

struct KeepSettings {
    std::string name;
    OutputFolder where;
    int recordFormat = 0;
    int limitMin = 0;
};

enum class Kind { Snapshots, Recordings };

KeepSettings readKeepSettings(int camera, Kind kind) {
    return readState([&](const StateSnapshot& s) {
        KeepSettings k;
        k.name = camera < s.camera_count ? s.cameras[camera].name : "?";
        const bool shots = kind == Kind::Snapshots;
        k.where = OutputFolder{shots ? s.snapshots_dir : s.recordings_dir, shots ? "snapshots" : "recordings",
                               s.config_path};
        k.recordFormat = s.record_format;
        k.limitMin = s.record_limit_min;
        return k;
    });
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

wxString fromUtf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

wxString waitText(const std::string& folder) { return "Recording waits for " + fromUtf8(folder) + ": not answering"; }

// On the folder's thread (the caller's for a job not queued): the log line
// at once (the window may be gone by now), the status text and toast when the
// window takes them.
SnapshotDone snapshotDone(std::weak_ptr<Keeping*> keeping) {
    return [keeping](const SnapshotOutcome& o) {
        if (o.abandoned)
            guiLog("[gui] snapshot abandoned: camera %d -> %s (the program ended first)\n", o.camera, o.path.c_str());
        else if (o.refused)
            guiLog("[gui] snapshot refused: camera %d -> %s (snapshots already wait for the folder%s)\n", o.camera,
                   o.path.c_str(), o.stuck ? ", which does not answer" : "");
        else if (o.status)
            guiLog("[gui] snapshot: camera %d %dx%d -> %s\n", o.camera, o.width, o.height, o.path.c_str());
        else
            guiLog("[gui] snapshot FAILED: camera %d -> %s (%s)\n", o.camera, o.path.c_str(),
                   errorReason(o.status.error()).c_str());
        if (o.abandoned) return;
        queueToGui([keeping, o] {
            if (const auto alive = keeping.lock(); alive && !closing.load()) (*alive)->snapshotWritten(o);
        });
    };
}
}  // namespace

Keeping::Keeping(KeepingHost& host)
    : host(host), handedOut(std::make_shared<PathClaims>()), self(std::make_shared<Keeping*>(this)) {
    badgeClock.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tickBadges(); });
    shotClock.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tickSnapshots(); });
    prepareClock.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tickPreparing(); });
}

Keeping::~Keeping() = default;

void Keeping::end() {
    badgeClock.Stop();
    prepareClock.Stop();
    for (auto& [camera, k] : cameras) {
        if (k.shot) endPendingSnapshot(camera, "quitting", false);
        k.limit.reset();
    }
    retired.clear();
    if (toast) toast->dismiss();
}

bool Keeping::anyRecording() const {
    return std::any_of(cameras.begin(), cameras.end(), [](const auto& c) { return c.second.recordingSince.has_value(); });
}

bool Keeping::anyShotWaiting() const {
    return std::any_of(cameras.begin(), cameras.end(), [](const auto& c) { return c.second.shot.has_value(); });
}

// ---- Snapshots ----

// The picture on show when it has the stream's full size; else the core is
// asked for full-size frames and the snapshot waits (without blocking) until
// one is on screen.
void Keeping::snapshotCell(int camera) {
    CameraCell* cell = host.keepingCell(camera);
    if (!cell || closing.load()) return;
    if (kept(camera).shot) {
        guiLog("[gui] snapshot: camera %d already waits for a full-size frame; click ignored\n", camera);
        return;
    }
    int width = 0, height = 0;
    const bool shown = cell->video()->shownSize(width, height);
    const KeepSettings k = readKeepSettings(camera, Kind::Snapshots);
    if (!shown) {
        host.showKeepingStatus(fromUtf8(k.name) + ": no decoded frame to snapshot yet");
        return;
    }
    if (cell->fullSizeShown && refuseOversizedSnapshot(camera, width, height)) return;
    // The file's name takes the time of the click; its folder is made by the writer.
    const std::string stem = fileStem(k.name, camera) + "-" + localTimeStamp();
    if (cell->fullSizeShown) {
        saveSnapshot(camera, k.where, stem);
        return;
    }
    guiLog("[gui] snapshot: camera %d shows %dx%d scaled down; waiting for a full-size frame\n", camera, width, height);
    CoreLink::requestFullSizeFrame(camera);
    kept(camera).shot = PendingSnapshot{Clock::now() + SHOT_WAIT, k.where, stem};
    if (!shotClock.IsRunning()) shotClock.Start(SHOT_TICK_MS);
}

// A picture larger than the PNG writer takes is refused before it is read back.
bool Keeping::refuseOversizedSnapshot(int camera, int width, int height) {
    if (pngSizeAccepted(width, height)) return false;
    guiLog("[gui] snapshot refused: camera %d picture %dx%d is larger than %dx%d\n", camera, width, height,
           PNG_MAX_SIDE, PNG_MAX_SIDE);
    const std::string name = readKeepSettings(camera, Kind::Snapshots).name;
    host.showKeepingStatus(wxString::Format("%s: picture %dx%d is too large for a snapshot (at most %dx%d)", fromUtf8(name),
                                   width, height, PNG_MAX_SIDE, PNG_MAX_SIDE));
    return true;
}

void Keeping::tickSnapshots() {
    std::vector<int> waiting;
    for (const auto& [camera, k] : cameras)
        if (k.shot) waiting.push_back(camera);
    for (int camera : waiting) {
        std::optional<PendingSnapshot>& waits = kept(camera).shot;
        if (!waits) continue;
        CameraCell* cell = host.keepingCell(camera);
        // Deleted or disconnected (the camera's record may not ask to connect at start).
        if (!cell || !host.keepingCameraWanted(camera)) {
            endPendingSnapshot(camera, "camera deleted or disconnected", false);
            continue;
        }
        int width = 0, height = 0;
        if (cell->fullSizeShown && cell->video()->shownSize(width, height)) {
            const PendingSnapshot shot = *waits;
            waits.reset();
            if (!refuseOversizedSnapshot(camera, width, height)) saveSnapshot(camera, shot.where, shot.stem);
            CoreLink::endFullSizeFrames(camera);
        } else if (Clock::now() >= waits->deadline) {
            endPendingSnapshot(camera, "no full-size frame in time", true);
        }
    }
    if (!anyShotWaiting()) shotClock.Stop();
}

void Keeping::endPendingSnapshot(int camera, const char* reason, bool failed) {
    const auto it = cameras.find(camera);
    if (it == cameras.end() || !it->second.shot) return;
    const PendingSnapshot shot = *it->second.shot;
    it->second.shot.reset();
    if (!anyShotWaiting()) shotClock.Stop();
    CoreLink::endFullSizeFrames(camera);
    if (!failed) {
        guiLog("[gui] snapshot cancelled: camera %d (%s)\n", camera, reason);
        return;
    }
    const std::string path = numberedPath(outputFolderName(shot.where), shot.stem, "png", 0);
    guiLog("[gui] snapshot FAILED: camera %d -> %s (%s)\n", camera, path.c_str(), reason);
    host.showKeepingStatus("Snapshot save failed: " + fromUtf8(path));
}

void Keeping::streamOpening(int camera) { endPendingSnapshot(camera, "the stream was lost", true); }

// The picture is read back here; encoding and writing go to the thread of the
// snapshots' folder, and the status text and toast come when the file is
// complete (or at once when the folder has too many waiting).
void Keeping::saveSnapshot(int camera, const OutputFolder& where, const std::string& stem) {
    SnapshotJob job;
    job.camera = camera;
    job.where = where;
    job.stem = stem;
    if (!host.keepingCell(camera)->video()->readbackRgb(job.rgb, job.width, job.height)) {
        SnapshotOutcome failed;
        failed.camera = camera;
        failed.path = numberedPath(outputFolderName(where), stem, "png", 0);
        failed.status = CoreError::Unexpected;
        snapshotDone(self)(failed);
        return;
    }
    writeSnapshot(std::move(job), snapshotDone(self));
}

void Keeping::snapshotWritten(const SnapshotOutcome& o) {
    const wxString path = fromUtf8(o.path);
    if (o.refused) {
        host.showKeepingStatus("Snapshot not taken: " + fromUtf8(o.folder) +
                               (o.stuck ? " is not answering" : " is still writing earlier snapshots"));
        return;
    }
    if (!o.status) {
        host.showKeepingStatus("Snapshot save failed: " + path + " (" + fromUtf8(errorReason(o.status.error())) + ")");
        return;
    }
    host.showKeepingStatus("Snapshot saved: " + path);
    showToast("Snapshot saved", path, o.path);
}

// ---- Toasts ----

void Keeping::showToast(const wxString& title, const wxString& line, const std::string& target) {
    if (closing.load()) return;
    if (toast) {
        toast->dismiss();
        toast->Destroy();
        toast = nullptr;
    }
    const std::weak_ptr<Keeping*> keeping = self;
    toast = new ToastPopup(host.toastParent(), title, line, target, [keeping](const std::string& what) {
        if (const auto alive = keeping.lock()) (*alive)->showInFileManager(what);
    });
    toast->popUpAt(host.toastCorner() - wxPoint(TOAST_MARGIN, TOAST_MARGIN));
    const wxRect at = toast->GetScreenRect();
    guiLog("[gui] toast: \"%s\" at %d,%d %dx%d\n", title.utf8_string().c_str(), at.x, at.y, at.width, at.height);
}

// The file's folder in the file manager with the file selected; else the
// folder alone; else the desktop's default handler for the folder; else the
// status bar says so.
void Keeping::showInFileManager(const std::string& target) {
    const std::string folder = folderOf(target);
    guiLog("[gui] toast: open in the file manager %s\n", target.c_str());
    const std::weak_ptr<Keeping*> keeping = self;
    fileManagerShow(target, folder, [keeping, target, folder](FileManagerOutcome outcome, const std::string& detail) {
        if (outcome == FileManagerOutcome::ShownItem) {
            guiLog("[gui] toast: file manager shows %s\n", target.c_str());
            return;
        }
        if (outcome == FileManagerOutcome::ShownFolder) {
            guiLog("[gui] toast: file manager shows the folder %s (%s)\n", folder.c_str(), detail.c_str());
            return;
        }
        guiLog("[gui] toast: file manager failed for %s (%s)\n", target.c_str(), detail.c_str());
        const auto alive = keeping.lock();
        if (!alive || closing.load()) return;
        const bool launched = !folder.empty() && folder[0] == '/' && wxDirExists(fromUtf8(folder)) &&
                              wxLaunchDefaultApplication(fromUtf8(folder));
        if (launched) {
            guiLog("[gui] toast: default application opened %s\n", folder.c_str());
            return;
        }
        guiLog("[gui] toast: could not open the folder %s\n", folder.c_str());
        (*alive)->host.showKeepingStatus("Could not open the folder in the file manager: " + fromUtf8(folder));
    });
}

// ---- Recording control ----

// A click while recording, or while a start waits for its file, stops it;
// the button and badge then wait for the core's report of the real state. A
// start's file name is chosen and its folder made on the thread of the
// recordings' folder (snapshots never hold it); the core is asked to record
// once that is done.
void Keeping::toggleRecording(int camera) {
    CameraCell* cell = host.keepingCell(camera);
    if (!cell) return;
    KeptCamera& k = kept(camera);
    if (k.preparing) {
        guiLog("[gui] camera %d: record button: stop (the file's folder is still being made)\n", camera);
        cancelPreparedStart(camera);
        return;
    }
    if (cell->recording || k.starting) {
        guiLog("[gui] camera %d: record button: stop (%s)\n", camera, cell->recording ? "recording" : "start waiting");
        CoreLink::recordStop(camera);
        return;
    }
    const KeepSettings settings = readKeepSettings(camera, Kind::Recordings);
    const std::string stem = fileStem(settings.name, camera) + "-" + localTimeStamp();
    const std::string ext = settings.recordFormat == RECORD_FORMAT_MATROSKA ? "mkv" : "mp4";
    const uint64_t ticket = ++lastTicket;
    const std::string folder = outputFolderName(settings.where);
    k.preparing = ticket;
    k.preparingSince = Clock::now();
    k.preparingFolder = folder.empty() ? settings.where.defaultName : folder;
    k.waitTold = false;
    k.starting = true;
    cell->setRecordStarting(true);
    guiLog("[gui] camera %d: record button: start, making the folder for %s.%s\n", camera, stem.c_str(), ext.c_str());
    const std::weak_ptr<Keeping*> keeping = self;
    const std::shared_ptr<PathClaims> claims = handedOut;
    const int format = settings.recordFormat;
    const OrderedWorkers::Queued queued = runForRecordings(
        settings.where, [keeping, claims, camera, ticket, format, where = settings.where, stem, ext](bool abandoned) {
            if (abandoned) return;
            const std::string path = claims->claimFree(resolveOutputFolder(where), stem, ext);
            const bool toGui = queueToGui([keeping, claims, camera, ticket, format, path] {
                const auto alive = keeping.lock();
                if (alive && !closing.load()) (*alive)->recordingPathReady(camera, ticket, path, format);
                else claims->release(path);
            });
            if (!toGui) claims->release(path);
        });
    if (queued == OrderedWorkers::Queued::Yes) {
        if (!prepareClock.IsRunning()) prepareClock.Start(PREPARE_TICK_MS);
        return;
    }
    if (queued == OrderedWorkers::Queued::NoThread)
        failedStart(camera, "Recording failed: no thread could be started for " + fromUtf8(k.preparingFolder) + " (" +
                                fromUtf8(errorReason(CoreError::SystemResources)) + ")");
    else
        failedStart(camera, {});  // the program ends
}

bool Keeping::preparingStart(int camera) const {
    const auto it = cameras.find(camera);
    return it != cameras.end() && it->second.preparing != 0;
}

// A start stopped while its folder was still being made: the core was never
// asked, so nothing waited for a keyframe; the folder is what held it.
void Keeping::cancelPreparedStart(int camera) {
    const std::string folder = kept(camera).preparingFolder;
    endPreparing(camera);  // the path, when it comes, is given back
    guiLog("[gui] camera %d: record start cancelled while %s did not answer\n", camera, folder.c_str());
    kept(camera).starting = false;
    CameraCell* cell = host.keepingCell(camera);
    if (!cell) return;
    cell->setRecordStarting(false);
    showRecordingEnded(cell, "");
    host.showKeepingStatus("Recording cancelled while " + fromUtf8(folder) + " did not answer");
}

// A start that could not be queued: the button is back to record; why: the status text (empty: none).
void Keeping::failedStart(int camera, const wxString& why) {
    const std::string told = why.empty() ? std::string("the program ends") : why.utf8_string();
    guiLog("[gui] camera %d: record start failed: %s\n", camera, told.c_str());
    endPreparing(camera);
    kept(camera).starting = false;
    if (CameraCell* cell = host.keepingCell(camera)) cell->setRecordStarting(false);
    if (!why.empty()) host.showKeepingStatus(why);
}

void Keeping::endPreparing(int camera) {
    KeptCamera& k = kept(camera);
    if (k.waitTold && host.keepingStatus() == waitText(k.preparingFolder)) host.showKeepingStatus("");
    k.preparing = 0;
    k.waitTold = false;
    if (std::none_of(cameras.begin(), cameras.end(), [](const auto& c) { return c.second.preparing != 0; }))
        prepareClock.Stop();
    host.keepingPreparingEnded();
}

// A start whose folder has not been made for a while says what it waits for.
void Keeping::tickPreparing() {
    const Clock::time_point now = Clock::now();
    for (auto& [camera, k] : cameras) {
        if (!k.preparing || k.waitTold || now - k.preparingSince < FOLDER_STUCK_AFTER) continue;
        k.waitTold = true;
        guiLog("[gui] camera %d: recording waits for %s: not answering\n", camera, k.preparingFolder.c_str());
        host.showKeepingStatus(waitText(k.preparingFolder));
    }
}

// The start's file name is ready: the core is asked to record into it, unless
// the start was stopped meanwhile. The core takes the start before the view is
// told again, so a camera out of view goes on for the recording.
void Keeping::recordingPathReady(int camera, uint64_t ticket, const std::string& path, int recordFormat) {
    KeptCamera& k = kept(camera);
    if (k.preparing != ticket || !host.keepingCell(camera)) {
        handedOut->release(path);
        if (k.preparing == ticket) endPreparing(camera);
        return;
    }
    k.preparing = 0;
    guiLog("[gui] camera %d: record button: start, waiting for the file %s\n", camera, path.c_str());
    CoreLink::recordStart(camera, path, recordFormat);
    endPreparing(camera);
}

namespace {
// The path with the core's note for the user, when it has one.
wxString withDetail(const wxString& path, const std::string& detail) {
    return detail.empty() ? path : path + " (" + fromUtf8(detail) + ")";
}
}  // namespace

void Keeping::setRecordingState(int camera, int state, const std::string& utf8Path, const std::string& detail) {
    CameraCell* cell = host.keepingCell(camera);
    if (!cell) return;
    const wxString path = fromUtf8(utf8Path);
    kept(camera).starting = false;
    cell->setRecordStarting(false);
    guiLog("[gui] camera %d: recording state %d: %s%s%s\n", camera, state, utf8Path.c_str(), detail.empty() ? "" : " - ",
           detail.c_str());
    if (recordingBadgeShown(state)) {
        kept(camera).path = utf8Path;
        updateRecordButton(cell, true);
        armRecordLimit(camera);
        host.showKeepingStatus("Recording: " + path);
        showToast("Recording started", path, utf8Path);
        return;
    }
    showRecordingEnded(cell, utf8Path);
    if (state == RECORDING_EMPTY) {
        host.showKeepingStatus("Nothing recorded (stopped before a keyframe)");
        showToast("Nothing recorded",
                  "Stopped before the camera sent a keyframe; no file was saved. Cameras with a long keyframe "
                  "interval need a few seconds of recording.",
                  utf8Path);
    } else if (state == RECORDING_SAVED) {
        host.showKeepingStatus("Recording saved: " + withDetail(path, detail));
        showToast("Recording saved", withDetail(path, detail), utf8Path);
    } else {
        host.showKeepingStatus("Recording failed: " + withDetail(path, detail));
        showToast("Recording failed", withDetail(path, detail), utf8Path);
    }
}

// The button is back to record; the name the recording had is free again.
void Keeping::showRecordingEnded(CameraCell* cell, const std::string& path) {
    handedOut->release(path);
    updateRecordButton(cell, false);
    eraseRecordLimit(cell->camera);
}

void Keeping::updateRecordButton(CameraCell* cell, bool recording) {
    cell->setRecording(recording);
    RecBadge* badge = cell->recordingBadge();
    if (recording) {
        kept(cell->camera).recordingSince = Clock::now();
        badge->setSeconds(0);
        if (!badgeClock.IsRunning()) badgeClock.Start(BADGE_TICK_MS);
    } else {
        kept(cell->camera).recordingSince.reset();
        if (!anyRecording()) badgeClock.Stop();
    }
}

// Every recording cell's badge: whole seconds since its start, colon blinking once a second.
void Keeping::tickBadges() {
    const Clock::time_point now = Clock::now();
    for (const auto& [camera, k] : cameras) {
        if (!k.recordingSince) continue;
        const Clock::time_point since = *k.recordingSince;
        CameraCell* cell = host.keepingCell(camera);
        if (!cell) continue;
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - since).count();
        cell->recordingBadge()->setSeconds(static_cast<int>(std::min<long long>(elapsed, 0x7FFFFFFF)));
        cell->recordingBadge()->toggleColon();
    }
}

void Keeping::armRecordLimit(int camera) {
    const int minutes = readState([](const StateSnapshot& s) { return s.record_limit_min; });
    eraseRecordLimit(camera);
    if (minutes <= 0) return;
    auto timer = std::make_unique<wxTimer>();
    timer->Bind(wxEVT_TIMER, [this, camera](wxTimerEvent&) { onRecordLimit(camera); });
    timer->StartOnce(std::min(minutes, MAX_LIMIT_MIN) * 60000);
    kept(camera).limit = std::move(timer);
}

void Keeping::eraseRecordLimit(int camera) {
    retired.clear();
    if (const auto it = cameras.find(camera); it != cameras.end()) it->second.limit.reset();
}

void Keeping::onRecordLimit(int camera) {
    // This runs inside the timer's own handler: retire it, delete it later.
    if (std::unique_ptr<wxTimer>& limit = kept(camera).limit) retired.push_back(std::move(limit));
    CameraCell* cell = host.keepingCell(camera);
    if (!cell || !cell->recording) return;
    guiLog("[gui] camera %d: recording time limit reached\n", camera);
    CoreLink::recordStop(camera);
    showToast("Recording stopped", "The recording time limit was reached (Options)", kept(camera).path);
}
