// The PTZ panel following the selection, and what the PTZ input reads and asks
// of the window.
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/core_link.h"
#include "gui/main_frame.h"
#include "gui/sidebar/ptz_panel.h"
#include "gui/sidebar/sidebar.h"
#include "gui/ui_text.h"
#include "gui/video_input/ptz_input.h"
#include "gui/view_controller.h"

int MainFrame::selectedCamera() const { return controller->selected(); }

void MainFrame::selectCamera(int camera) { controller->selectCamera(camera); }

CameraCell* MainFrame::cameraCell(int camera) const {
    return camera >= 0 && camera < cellCount() ? cells[static_cast<size_t>(camera)] : nullptr;
}

const CameraView* MainFrame::cellView(int camera) const { return camera < cellCount() ? cameras.find(camera) : nullptr; }

void MainFrame::focusSelectedVideo() {
    const int camera = controller->selected();
    if (camera < 0 || camera >= cellCount() || !controller->validCamera(camera)) return;
    cells[static_cast<size_t>(camera)]->video()->SetFocus();
}

void MainFrame::showAutoFocus(int camera, bool on) {
    ImagingUiState& s = cameras[camera].imagingUi;
    s.autoFocus = on ? 1 : 0;
    ptzPanel->setImaging(true, s.flags, s.autoFocus);
    updatePtzSection(camera);
}

void MainFrame::cameraSelected(int camera) {
    ptz->releasePanelHold("camera changed");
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
    ptzPanel->onLayoutChanged = [bar = sidebar] { bar->layoutSections(); };
    sidebar->setPtzContent(ptzPanel);
    ptz->attachPanel(ptzPanel);
    sidebar->treeKeyUp = [this](wxKeyEvent& e) { ptz->keyUp(e.GetKeyCode()); };
    showPtzState(controller->selected());
}
