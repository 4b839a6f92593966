#pragma once
// Snapshots, recordings and toasts: the cell's snapshot and record buttons,
// the notices they raise, the REC badge and the recording time limit. Owned
// by the main window; GUI thread only.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/timer.h>

#include "gui/keeping/keep_files.h"
#include "gui/keeping/keeping_host.h"

class CameraCell;
class ToastPopup;
struct SnapshotOutcome;

class Keeping {
public:
    explicit Keeping(KeepingHost& host);
    ~Keeping();
    Keeping(const Keeping&) = delete;
    Keeping& operator=(const Keeping&) = delete;

    // The window closes: clocks stop, waiting snapshots are cancelled, the toast goes.
    void end();

    void snapshotCell(int camera);
    // A snapshot's file is complete or failed (queued by the snapshot writer).
    void snapshotWritten(const SnapshotOutcome& outcome);
    // A new stream: a snapshot asked of the old one does not take the new one's picture.
    void streamOpening(int camera);

    void toggleRecording(int camera);
    // A start's file name was chosen (and its folder made) off the GUI thread.
    void recordingPathReady(int camera, uint64_t ticket, const std::string& path, int recordFormat);
    void setRecordingState(int camera, int state, const std::string& path, const std::string& detail = {});
    // The camera's start is being prepared (its folder made, its file named):
    // the core has not been asked yet, so a view change must not pause it.
    bool preparingStart(int camera) const;

    // target: the file the toast's click shows in the file manager.
    void showToast(const wxString& title, const wxString& line, const std::string& target);
    void showInFileManager(const std::string& target);

private:
    using Clock = std::chrono::steady_clock;

    // A snapshot of a camera whose cell shows frames scaled down waits (the
    // core asked for full-size frames) until a full-size frame is on screen or
    // its deadline passes.
    struct PendingSnapshot {
        Clock::time_point deadline;
        OutputFolder where;  // where the file goes and its name, fixed at the click
        std::string stem;
    };

    // What is kept for one camera.
    struct KeptCamera {
        // The start was clicked and the file is not open yet (its folder is
        // made, then the core opens it at the first keyframe): the button
        // stops the start, and the badge reads "REC starting" until the core
        // reports the file open.
        bool starting = false;
        // The start whose file name is being chosen (its folder made) on the
        // folder's thread; 0: none. The core is asked only once it is ready.
        uint64_t preparing = 0;
        Clock::time_point preparingSince;
        std::string preparingFolder;  // the recordings folder, as the user knows it
        bool waitTold = false;        // the status bar says the start waits for the folder
        std::optional<Clock::time_point> recordingSince;  // for the badge, while recording
        std::string path;                                 // the file the recording writes
        std::unique_ptr<wxTimer> limit;                   // one-shot recording time limit
        std::optional<PendingSnapshot> shot;
    };

    KeptCamera& kept(int camera) { return cameras[camera]; }
    bool anyRecording() const;
    bool anyShotWaiting() const;

    void tickSnapshots();
    void saveSnapshot(int camera, const OutputFolder& where, const std::string& stem);
    bool refuseOversizedSnapshot(int camera, int width, int height);
    // Ends the camera's pending snapshot, if any; failed: the failure text, else a quiet cancel.
    void endPendingSnapshot(int camera, const char* reason, bool failed);
    void updateRecordButton(CameraCell* cell, bool recording);
    void showRecordingEnded(CameraCell* cell, const std::string& path);
    void cancelPreparedStart(int camera);
    // The start's folder making ended (done, stopped or failed).
    void endPreparing(int camera);
    void failedStart(int camera, const wxString& why);
    void tickPreparing();
    void tickBadges();
    void armRecordLimit(int camera);
    void eraseRecordLimit(int camera);
    void onRecordLimit(int camera);

    KeepingHost& host;
    std::map<int, KeptCamera> cameras;
    ToastPopup* toast = nullptr;  // the one toast, or null; a child of toastParent()
    // A limit timer that fired is retired, not deleted in its own handler;
    // retired timers go at the next change of a limit.
    std::vector<std::unique_ptr<wxTimer>> retired;
    // Recording paths handed out whose recordings have not ended: a file
    // appears only at the first keyframe, so these names are taken too. Shared
    // with the writer's thread, which chooses the names.
    std::shared_ptr<PathClaims> handedOut;
    uint64_t lastTicket = 0;
    wxTimer badgeClock;  // ticks every badge while any camera records
    wxTimer shotClock;   // checks waiting snapshots while any waits
    wxTimer prepareClock;  // checks starts that wait for their folder while any does
    // Calls queued to the GUI thread reach this object only while it lives.
    std::shared_ptr<Keeping*> self;
};
