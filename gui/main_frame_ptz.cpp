// The PTZ panel's actions, sent to the selected camera when it has the
// capability they need, and the panel following the selection.
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/core_link.h"
#include "gui/main_frame.h"
#include "gui/sidebar/ptz_panel.h"

int MainFrame::ptzCamera() const {
    const int camera = controller->selected();
    const CameraView* v = cameras.find(camera);
    return v && camera < cellCount() && v->ptzUi.hasPtz ? camera : -1;
}

int MainFrame::imagingCamera() const {
    const int camera = controller->selected();
    const CameraView* v = cameras.find(camera);
    return v && camera < cellCount() && v->imagingUi.hasImaging ? camera : -1;
}

void MainFrame::focusSelectedVideo() {
    const int camera = controller->selected();
    if (camera < 0 || camera >= cellCount() || !controller->validCamera(camera)) return;
    cells[static_cast<size_t>(camera)]->video()->SetFocus();
}

void MainFrame::cameraSelected(int camera) {
    if (ptzPanel && ptzPanel->holding()) ptzPanel->releaseHold("camera changed");
    showPtzState(camera);
    syncMenuChecks();
}

void MainFrame::showPtzState(int camera) {
    if (!ptzPanel) return;
    const CameraView* v = cameras.find(camera);
    if (!v || !controller->validCamera(camera)) {
        // No camera: nothing to steer, no focus or iris rows.
        ptzPanel->setPtzCamera(false, PtzCaps{}, {});
        ptzPanel->setImaging(false, 0, 0);
        return;
    }
    ptzPanel->setPtzCamera(v->ptzUi.hasPtz, PtzCaps{v->ptzUi.flags, v->ptzUi.maxPresets}, v->ptzUi.presets);
    ptzPanel->setImaging(v->imagingUi.hasImaging, v->imagingUi.flags, v->imagingUi.autoFocus);
}

void MainFrame::attachPtzPanel(PtzPanel* panel) {
    ptzPanel = panel;
    auto ptz = [this](auto send) {
        const int camera = ptzCamera();
        if (camera >= 0) send(camera);
    };
    auto imaging = [this](auto send) {
        const int camera = imagingCamera();
        if (camera >= 0) send(camera);
    };
    panel->onPtzMove = [this, ptz](float p, float t, float z, int s) {
        ptz([=, this](int c) {
            ptzMoveCamera = c;
            CoreLink::ptzMove(c, p, t, z, s);
        });
    };
    panel->onPtzNudge = [this, ptz](float p, float t, float z) {
        ptz([=, this](int c) {
            ptzMoveCamera = c;
            CoreLink::ptzNudge(c, p, t, z);
        });
    };
    // The stop goes to the camera that was moved, even when the selection has moved on.
    panel->onPtzStop = [this, ptz] {
        const int moved = ptzMoveCamera;
        ptzMoveCamera = -1;
        if (moved >= 0 && moved < cellCount())
            CoreLink::ptzStop(moved);
        else
            ptz([](int c) { CoreLink::ptzStop(c); });
    };
    panel->onPtzHome = [ptz] { ptz([](int c) { CoreLink::ptzHome(c); }); };
    panel->onPresetGoto = [ptz](const std::string& t) { ptz([&t](int c) { CoreLink::presetGoto(c, t); }); };
    panel->onPresetSave = [ptz](const std::string& n) { ptz([&n](int c) { CoreLink::presetSet(c, n); }); };
    panel->onPresetDelete = [ptz](const std::string& t) { ptz([&t](int c) { CoreLink::presetRemove(c, t); }); };
    panel->onFocusMove = [imaging](float v) { imaging([v](int c) { CoreLink::focusMove(c, v); }); };
    panel->onFocusStop = [imaging] { imaging([](int c) { CoreLink::focusStop(c); }); };
    panel->onIrisStep = [imaging](float v) { imaging([v](int c) { CoreLink::irisStep(c, v); }); };
    panel->onAutoFocus = [this](bool on) {
        const int camera = imagingCamera();
        if (camera < 0) return;
        CoreLink::focusAuto(camera, on);
        // The toggle shows the requested state at once, before the camera confirms it.
        ImagingUiState& s = cameras[camera].imagingUi;
        s.autoFocus = on ? 1 : 0;
        ptzPanel->setImaging(true, s.flags, s.autoFocus);
    };
    panel->onFocusVideo = [this] { focusSelectedVideo(); };
    showPtzState(controller->selected());
}
