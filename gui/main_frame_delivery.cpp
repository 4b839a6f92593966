// Frames and status texts from the core, the reconnect back-off and the
// capability reports.
#include <cmath>

#include <wx/wx.h>

#include "gui/bridge_state.h"
#include "gui/connect_retry.h"
#include "gui/core_link.h"
#include "gui/camera_cell.h"
#include "gui/frame_aspect.h"
#include "gui/frame_delivery.h"
#include "gui/frame_payload.h"
#include "gui/keeping/keeping.h"
#include "gui/diag/gui_log.h"
#include "gui/main_frame.h"
#include "gui/settings_notice.h"
#include "gui/render_link.h"
#include "gui/render/present_stats.h"
#include "gui/sidebar/device_tree.h"
#include "gui/sidebar/ptz_section.h"
#include "gui/status_panel.h"
#include "gui/status_texts.h"
#include "gui/video_input/ptz_input.h"

void MainFrame::returnHeldFrame(CameraCell* cell) {
    if (!cell || !cell->heldFrame) return;
    releaseFrameToCore(true, cell->camera, cell->heldOwner, cell->heldFrame);
    cell->heldFrame = nullptr;
    cell->heldOwner = nullptr;
}

void MainFrame::framesWaiting() {
    if (frameClock.IsRunning() || closing.load()) return;
    // The first frame after a quiet spell is drawn at once; the clock then
    // draws what arrives until a tick finds nothing new.
    if (frameTick()) frameClock.Start(FRAME_TICK_MS);
}

void MainFrame::onFrameClock(wxTimerEvent&) {
    if (!frameTick()) frameClock.Stop();
}

// One tick of the frame clock: every cell with a waiting frame that may
// present now draws its oldest waiting frame; a cell still inside its present
// interval keeps its frames waiting for a later tick. False when there was
// nothing to do.
bool MainFrame::frameTick() {
    beginFrameDrain();
    if (closing.load()) {
        flushFrames();
        return false;
    }
    const PresentClock::time_point now = PresentClock::now();
    bool busy = false;
    for (int camera = 0; camera < cellCount(); ++camera) {
        if (!frameWaiting(camera)) continue;
        busy = true;
        CameraCell* cell = cells[static_cast<size_t>(camera)];
        if (cell->IsShown() && !presentDue(cell->pacing, now)) continue;
        if (std::unique_ptr<FramePayload> p = takeFrame(camera)) onFrame(*p);
        presentStatsCamera(camera, static_cast<unsigned long long>(cameras[camera].framesPresented),
                           framesReplaced(camera));
    }
    // Frames of cameras without a cell go back (a camera list shorter than the post).
    for (int camera = cellCount(); camera < MAX_CAMERAS; ++camera) giveBackFrames(camera);
    return busy;
}

void MainFrame::onFrame(FramePayload& p) {
    if (p.camera < 0 || p.camera >= cellCount() || closing.load()) {
        p.giveBack();
        return;
    }
    CameraCell* cell = cells[static_cast<size_t>(p.camera)];
    const bool shown = cell->IsShown();
    if (p.newStream) {
        cell->streamOwner = p.owner;
        if (shown) cell->video()->dropFrame();
        else cell->resetPending = true;
        // The replaced stream's frame goes back now, shown or not, so its
        // teardown does not wait for the cell to be shown again.
        returnHeldFrame(cell);
    }
    if (!shown) {
        p.giveBack();
        return;
    }
    if (cell->resetPending) {
        cell->resetPending = false;
        cell->video()->dropFrame();
        returnHeldFrame(cell);
    }
    if (!cell->streamOwner) cell->streamOwner = p.owner;
    if (cell->streamOwner != p.owner) {
        p.giveBack();
        return;
    }
    const bool ok = p.hardware ? cell->video()->presentHardware(p.texture, p.slice, p.width, p.height)
                               : cell->video()->presentSoftware(p.lend());
    if (ok) {
        markPresented(cell->pacing, PresentClock::now());
        cell->fullSizeShown = p.fullSize;
        cell->framePresented(p.posted);
    }
    CameraView& view = cameras[p.camera];
    if (view.framesPresented++ == 0)
        guiLog("[gui] camera %d first frame rendered: cpu=%d ok=%d %dx%d\n", p.camera, p.hardware ? 0 : 1, ok ? 1 : 0,
               p.width, p.height);
    if (p.width > 0 && p.height > 0) {
        // The aspect follows the current stream, not only the first frame.
        const float aspect = static_cast<float>(p.width) / static_cast<float>(p.height);
        if (aspectDiffers(view.cameraAspect, p.width, p.height)) {
            view.cameraAspect = aspect;
            controller->aspectChanged();
        }
    }
    if (p.hardware) {
        returnHeldFrame(cell);
        cell->heldFrame = p.frame;
        cell->heldOwner = p.owner;
        p.handOver();
    } else {
        p.giveBack();
    }
    if (renderTakeRecreated()) {
        for (CameraCell* c : cells) returnHeldFrame(c);
        CoreLink::deviceReset();
    }
}

void MainFrame::onStatus(const StatusPayload& p) {
    if (p.camera < 0 || p.camera >= cellCount()) return;
    cameras[p.camera].statusText = p.text;
    cells[static_cast<size_t>(p.camera)]->streamStatus(p.text, isStreamingStatus(p.text));
    controller->updateCellCaption(p.camera);
    deviceTree->updateItem(p.camera);
    controller->updateStatusBar();
}

void MainFrame::settingsSaved(bool failed, const std::string& path, const std::string& reason) {
    if (mainFrame.load() != this) return;
    if (!failed) {
        if (settingsNotice->saved()) guiLog("[gui] settings saved again: %s\n", path.c_str());
        return;
    }
    const wxString why = wxString::FromUTF8(reason);
    guiLog("[gui] settings not saved: %s (%s)\n", path.c_str(), reason.c_str());
    // One toast per kind of failure, not one per change while it lasts.
    if (settingsNotice->saveFailed(why))
        keeper->showToast("Settings not saved", why + ": " + wxString::FromUTF8(path), path);
}

void MainFrame::settingsSavePending(bool pending) {
    if (mainFrame.load() == this) settingsNotice->savePending(pending);
}

void MainFrame::settingsWillNotBeSaved(const std::string& path, const std::string& why) {
    guiLog("[gui] settings will not be saved: %s\n", why.c_str());
    settingsNotice->willNotSave("no lock on the configuration file could be had");
    keeper->showToast("Settings will not be saved", wxString::FromUTF8(why), path);
}

void MainFrame::settingsUnsavedLastRun(const std::string& path) {
    const std::string text = lastRunUnsavedNotice(path);
    guiLog("[gui] %s\n", text.c_str());
    settingsNotice->lastRunUnsaved(wxString::FromUTF8(text));
    keeper->showToast("Settings not saved", wxString::FromUTF8(text), path);
}

bool MainFrame::cameraWanted(int camera) {
    const CameraView* view = cameras.find(camera);
    if (!view || !view->wanted) return false;
    return readState([camera](const StateSnapshot& s) {
        if (camera >= s.camera_count) return false;
        const CameraRecord& c = s.cameras[camera];
        return c.connect != 0 && c.deleted == 0;
    });
}

void MainFrame::connectFailed(int camera) {
    if (mainFrame.load() != this || camera < 0 || camera >= cellCount()) return;
    // Only a camera the user still wants connected is retried; a failure that
    // was queued before a disconnect or a delete schedules nothing.
    const int delay = connectRetry->connectFailed(camera);
    if (delay > 0) SetStatusText(wxString::FromUTF8(reconnectNotice(controller->cameraName(camera), delay)), 1);
}

void MainFrame::streamOpening(int camera) {
    if (camera < 0 || camera >= cellCount()) return;
    connectRetry->cancel(camera);
    keeper->streamOpening(camera);
}

void MainFrame::setProfiles(int camera, std::vector<std::string> names) {
    CameraView* view = cameras.find(camera);
    if (!view) return;
    view->profileNames = std::move(names);
    if (camera == controller->selected()) controller->rebuildStreamMenu(camera);
}

void MainFrame::setPtz(int camera, bool has, PtzCaps caps, std::vector<std::pair<std::string, std::string>> presets) {
    CameraView* view = cameras.find(camera);
    if (!view) return;
    PtzUiState& s = view->ptzUi;
    s.hasPtz = has;
    s.flags = has ? caps.flags : 0;
    s.maxPresets = has ? caps.max_presets : 0;
    s.presets = std::move(presets);
    guiLog("[gui] camera %d: ptz %s flags=0x%x presets=%zu\n", camera, has ? "on" : "off",
           static_cast<unsigned>(s.flags), s.presets.size());
    if (camera == controller->selected()) ptzSection->show(camera);
    ptz->ptzCapsChanged();
}

void MainFrame::setImaging(int camera, bool has, ImagingCaps caps) {
    CameraView* view = cameras.find(camera);
    if (!view) return;
    ImagingUiState& s = view->imagingUi;
    s.hasImaging = has;
    s.flags = has ? caps.flags : 0;
    s.autoFocus = has ? caps.auto_focus : 0;
    if (camera == controller->selected()) ptzSection->show(camera);
}
