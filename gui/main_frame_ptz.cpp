// The PTZ panel's actions, sent to the selected camera when it has the
// capability they need, and the panel following the selection.
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/core_link.h"
#include "gui/main_frame.h"
#include "gui/sidebar/ptz_panel.h"
#include "gui/sidebar/sidebar.h"
#include "gui/ui_text.h"
#include "gui/view_controller.h"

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
    } else {
        ptzPanel->setPtzCamera(v->ptzUi.hasPtz, PtzCaps{v->ptzUi.flags, v->ptzUi.maxPresets}, v->ptzUi.presets);
        ptzPanel->setImaging(v->imagingUi.hasImaging, v->imagingUi.flags, v->imagingUi.autoFocus);
    }
    updatePtzSection(camera);
}

// The section is shown while the selected camera has PTZ or imaging; its title names a PTZ camera.
void MainFrame::updatePtzSection(int camera) {
    SidebarSection* section = sidebar ? sidebar->ptzSection : nullptr;
    if (!section || !ptzPanel) return;
    const std::string name = ptzPanel->cameraHasPtz() ? controller->cameraName(camera) : std::string();
    const wxString title = name.empty() || name == "?" ? wxString("PTZ")
                                                       : "PTZ: " + wxString::FromUTF8(plainCaptionText(name));
    const bool shown = ptzPanel->hasControls();
    if (section->shown == shown && section->title == title) return;
    section->shown = shown;
    section->title = title;
    section->updateHeader();
    sidebar->layoutSections();
}

void MainFrame::buildPtzSection() {
    sidebar->onAddCamera = [this] { addCamera(); };
    sidebar->onCameraSettings = [this](int camera) { editCamera(camera); };
    sidebar->onRenameCamera = [this](int camera) { renameCamera(camera); };
    sidebar->onDeleteCamera = [this](int camera) { deleteCamera(camera); };

    ptzPanel = new PtzPanel(sidebar);
    PtzPanel* panel = ptzPanel;
    // The panel reports through the sidebar's callbacks, as every sidebar control does.
    Sidebar* bar = sidebar;
    panel->onPtzMove = [bar](float p, float t, float z, int s) { fireCallback(bar->onPtzMove, p, t, z, s); };
    panel->onPtzNudge = [bar](float p, float t, float z) { fireCallback(bar->onPtzNudge, p, t, z); };
    panel->onPtzStop = [bar] { fireCallback(bar->onPtzStop); };
    panel->onPtzHome = [bar] { fireCallback(bar->onPtzHome); };
    panel->onPresetGoto = [bar](const std::string& t) { fireCallback(bar->onPresetGoto, t); };
    panel->onPresetSave = [bar](const std::string& n) { fireCallback(bar->onPresetSave, n); };
    panel->onPresetDelete = [bar](const std::string& t) { fireCallback(bar->onPresetDelete, t); };
    panel->onFocusMove = [bar](float v) { fireCallback(bar->onFocusMove, v); };
    panel->onFocusStop = [bar] { fireCallback(bar->onFocusStop); };
    panel->onAutoFocus = [bar](bool on) { fireCallback(bar->onAutoFocus, on); };
    panel->onIrisStep = [bar](float v) { fireCallback(bar->onIrisStep, v); };
    panel->onAreaZoomMode = [bar](bool armed) { fireCallback(bar->onAreaZoomMode, armed); };
    panel->onFocusVideo = [bar] { fireCallback(bar->onFocusVideo); };
    panel->onLayoutChanged = [bar] { bar->layoutSections(); };
    sidebar->setPtzContent(panel);
    auto ptz = [this](auto send) {
        const int camera = ptzCamera();
        if (camera >= 0) send(camera);
    };
    auto imaging = [this](auto send) {
        const int camera = imagingCamera();
        if (camera >= 0) send(camera);
    };
    bar->onPtzMove = [this, ptz](float p, float t, float z, int s) {
        ptz([=, this](int c) {
            ptzMoveCamera = c;
            CoreLink::ptzMove(c, p, t, z, s);
        });
    };
    bar->onPtzNudge = [this, ptz](float p, float t, float z) {
        ptz([=, this](int c) {
            ptzMoveCamera = c;
            CoreLink::ptzNudge(c, p, t, z);
        });
    };
    // The stop goes to the camera that was moved, even when the selection has moved on.
    bar->onPtzStop = [this, ptz] {
        const int moved = ptzMoveCamera;
        ptzMoveCamera = -1;
        if (moved >= 0 && moved < cellCount())
            CoreLink::ptzStop(moved);
        else
            ptz([](int c) { CoreLink::ptzStop(c); });
    };
    bar->onPtzHome = [ptz] { ptz([](int c) { CoreLink::ptzHome(c); }); };
    bar->onPresetGoto = [ptz](const std::string& t) { ptz([&t](int c) { CoreLink::presetGoto(c, t); }); };
    bar->onPresetSave = [ptz](const std::string& n) { ptz([&n](int c) { CoreLink::presetSet(c, n); }); };
    bar->onPresetDelete = [ptz](const std::string& t) { ptz([&t](int c) { CoreLink::presetRemove(c, t); }); };
    bar->onFocusMove = [imaging](float v) { imaging([v](int c) { CoreLink::focusMove(c, v); }); };
    bar->onFocusStop = [imaging] { imaging([](int c) { CoreLink::focusStop(c); }); };
    bar->onIrisStep = [imaging](float v) { imaging([v](int c) { CoreLink::irisStep(c, v); }); };
    bar->onAutoFocus = [this](bool on) {
        const int camera = imagingCamera();
        if (camera < 0) return;
        CoreLink::focusAuto(camera, on);
        // The toggle shows the requested state at once, before the camera confirms it.
        ImagingUiState& s = cameras[camera].imagingUi;
        s.autoFocus = on ? 1 : 0;
        ptzPanel->setImaging(true, s.flags, s.autoFocus);
        updatePtzSection(camera);
    };
    bar->onFocusVideo = [this] { focusSelectedVideo(); };
    // Area zoom and keyboard PTZ live on the video; the panel mirrors and feeds them.
    bar->onAreaZoomMode = [this](bool armed) { setAreaZoomArmed(armed); };
    onAreaZoomArmedChanged = [this](bool armed) {
        if (ptzPanel) ptzPanel->setAreaZoomArmed(armed);
    };
    ptzSpeed = [this] { return ptzPanel ? ptzPanel->speedSetting() : 5; };
    sidebar->treeKeyUp = [this](wxKeyEvent& e) { onPtzKeyUp(e.GetKeyCode()); };
    showPtzState(controller->selected());
}
