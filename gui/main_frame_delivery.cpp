// Frames and status texts from the core, the reconnect back-off and the
// capability reports.
#include <cmath>

#include <wx/wx.h>

#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/frame_payload.h"
#include "gui/diag/gui_log.h"
#include "gui/main_frame.h"
#include "gui/render_link.h"
#include "gui/status_texts.h"

void MainFrame::returnHeldFrame(CameraCell* cell) {
    if (!cell || !cell->heldFrame) return;
    releaseFrameToCore(true, cell->camera, cell->heldOwner, cell->heldFrame);
    cell->heldFrame = nullptr;
    cell->heldOwner = nullptr;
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
                               : cell->video()->presentSoftware(p.nv12, p.width, p.height);
    int& presented = framesPresented[static_cast<size_t>(p.camera)];
    if (presented++ == 0)
        guiLog("[gui] camera %d first frame rendered: cpu=%d ok=%d %dx%d\n", p.camera, p.hardware ? 0 : 1, ok ? 1 : 0,
               p.width, p.height);
    if (p.width > 0 && p.height > 0) {
        // The aspect follows the current stream, not only the first frame.
        const float aspect = static_cast<float>(p.width) / static_cast<float>(p.height);
        float& known = cameraAspect[static_cast<size_t>(p.camera)];
        if (std::fabs(known - aspect) > 1e-4f) {
            known = aspect;
            if (cellAspect == 0 && layoutColumns == 0 && !relayoutQueued) {
                relayoutQueued = true;
                CallAfter([this] {
                    relayoutQueued = false;
                    relayout();
                });
            }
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
        if (guiCallbacks.on_device_reset) guiCallbacks.on_device_reset(coreContext);
    }
}

void MainFrame::onStatus(const StatusPayload& p) {
    if (p.camera < 0 || p.camera >= static_cast<int>(statusTexts.size())) return;
    statusTexts[static_cast<size_t>(p.camera)] = p.text;
    updateCellCaption(p.camera);
    updateStatusBar();
}

bool MainFrame::cameraWanted(int camera) {
    if (camera < 0 || camera >= MAX_CAMERAS || !wanted[static_cast<size_t>(camera)]) return false;
    std::lock_guard<std::mutex> lock(stateMutex);
    if (camera >= guiState.camera_count) return false;
    const CameraRecord& c = guiState.cameras[camera];
    return c.connect != 0 && c.deleted == 0;
}

void MainFrame::connectFailed(int camera) {
    if (mainFrame.load() != this || camera < 0 || camera >= cellCount()) return;
    // Only a camera the user still wants connected is retried; a failure that
    // was queued before a disconnect or a delete schedules nothing.
    if (!cameraWanted(camera)) return;
    const int delay = nextRetryDelay(retryBackoff.count(camera) ? retryBackoff[camera] : 0);
    retryBackoff[camera] = delay;
    auto& timer = retryTimers[camera];
    if (!timer) {
        timer = std::make_unique<wxTimer>(this, wxWindow::NewControlId());
    }
    timer->StartOnce(delay * 1000);
    guiLog("[gui] camera %d: connect retry in %ds\n", camera, delay);
    SetStatusText(wxString::FromUTF8(reconnectNotice(cameraName(camera), delay)), 1);
}

void MainFrame::destroyRetryTimer(int camera) {
    auto it = retryTimers.find(camera);
    if (it == retryTimers.end()) return;
    it->second->Stop();
    // The timer may be the one whose handler is running: destroy it later.
    wxTimer* timer = it->second.release();
    retryTimers.erase(it);
    CallAfter([timer] { delete timer; });
}

void MainFrame::onRetryTimer(wxTimerEvent& e) {
    for (const auto& [camera, timer] : retryTimers) {
        if (timer->GetId() == e.GetId()) {
            retryFire(camera);
            return;
        }
    }
    e.Skip();
}

void MainFrame::retryFire(int camera) {
    guiLog("[gui] camera %d: connect retry firing\n", camera);
    destroyRetryTimer(camera);
    if (!cameraWanted(camera)) return;
    if (guiCallbacks.on_connect) guiCallbacks.on_connect(coreContext, camera);
}

void MainFrame::cancelConnectRetry(int camera) {
    if (!retryTimers.count(camera)) return;
    destroyRetryTimer(camera);
    retryBackoff.erase(camera);
    guiLog("[gui] camera %d: connect retry cancelled\n", camera);
}

void MainFrame::streamOpening(int camera) {
    if (camera < 0 || camera >= cellCount()) return;
    cancelConnectRetry(camera);
}

void MainFrame::setProfiles(int camera, std::vector<std::string> names) {
    if (camera < 0 || camera >= MAX_CAMERAS) return;
    profileNames[static_cast<size_t>(camera)] = std::move(names);
    if (camera == selectedCamera) rebuildStreamMenu(camera);
}

void MainFrame::setPtz(int camera, bool has, PtzCaps caps, std::vector<std::pair<std::string, std::string>> presets) {
    if (camera < 0 || camera >= MAX_CAMERAS) return;
    PtzUiState& s = ptzUi[static_cast<size_t>(camera)];
    s.hasPtz = has;
    s.flags = has ? caps.flags : 0;
    s.maxPresets = has ? caps.max_presets : 0;
    s.presets = std::move(presets);
}

void MainFrame::setImaging(int camera, bool has, ImagingCaps caps) {
    if (camera < 0 || camera >= MAX_CAMERAS) return;
    ImagingUiState& s = imagingUi[static_cast<size_t>(camera)];
    s.hasImaging = has;
    s.flags = has ? caps.flags : 0;
    s.autoFocus = has ? caps.auto_focus : 0;
}

void MainFrame::setRecordingState(int camera, int state, const std::string&) {
    if (camera < 0 || camera >= cellCount()) return;
    CameraCell* cell = cells[static_cast<size_t>(camera)];
    cell->recording = state != 0;
    cell->updateOverlayControls();
}
