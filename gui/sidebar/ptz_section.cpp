// The sidebar's PTZ section following the selected camera.
#include "gui/sidebar/ptz_section.h"

#include <string>

#include "gui/camera_views.h"
#include "gui/sidebar/ptz_panel.h"
#include "gui/sidebar/sidebar.h"
#include "gui/ui_text.h"
#include "gui/video_input/ptz_input.h"
#include "gui/view_controller.h"

PtzSection::PtzSection(Sidebar& sidebar, PtzInput& ptz, const ViewController& view, CameraViews& cameras)
    : sidebar(sidebar), ptz(ptz), view(view), cameras(cameras) {
    // The panel is a child window of the sidebar, so it is created before the sidebar can take it
    // as the PTZ section's content.
    ptzPanel = new PtzPanel(&sidebar);
    // Rows shown or hidden change the panel's height, so every section is laid out again.
    ptzPanel->onLayoutChanged = [bar = &sidebar] { bar->layoutSections(); };
    sidebar.setPtzContent(ptzPanel);
    ptz.attachPanel(ptzPanel);
    // Keys released while the camera tree has focus also reach the PTZ input.
    sidebar.treeKeyUp = [&ptz](wxKeyEvent& e) { ptz.keyUp(e.GetKeyCode()); };
    show(view.selected());
}

void PtzSection::follow(int camera) {
    // Releasing first ends a hold started on the previous camera before the panel's controls
    // switch to the new one.
    ptz.releasePanelHold("camera changed");
    show(camera);
}

void PtzSection::show(int camera) {
    const CameraView* v = cameras.find(camera);
    // Covers both an index with no view and one the view controller rejects, such as -1.
    if (!v || !view.validCamera(camera)) {
        // No camera: nothing to steer, no focus or iris rows.
        ptzPanel->setPtzCamera(false, PtzCaps{}, {});
        ptzPanel->setImaging(false, 0, 0);
    } else {
        ptzPanel->setPtzCamera(v->ptzUi.hasPtz, PtzCaps{v->ptzUi.flags, v->ptzUi.maxPresets}, v->ptzUi.presets);
        ptzPanel->setImaging(v->imagingUi.hasImaging, v->imagingUi.flags, v->imagingUi.autoFocus);
    }
    updateTitle(camera);
}

void PtzSection::updateTitle(int camera) {
    SidebarSection* section = sidebar.ptzSection;
    if (!section) return;
    // Only a PTZ camera is named; an empty name or "?" leaves the plain title "PTZ".
    const std::string name = ptzPanel->cameraHasPtz() ? view.cameraName(camera) : std::string();
    const wxString title = name.empty() || name == "?" ? wxString("PTZ")
                                                       : "PTZ: " + wxString::FromUTF8(plainCaptionText(name));
    const bool shown = ptzPanel->hasControls();
    // When nothing changed, the header update and the relayout are skipped.
    if (section->shown == shown && section->title == title) return;
    section->shown = shown;
    section->title = title;
    section->updateHeader();
    sidebar.layoutSections();
}

void PtzSection::showAutoFocus(int camera, bool on) {
    // Unlike show, there is no find or validity check here, so the camera must already exist in
    // cameras.
    ImagingUiState& s = cameras[camera].imagingUi;
    s.autoFocus = on ? 1 : 0;
    ptzPanel->setImaging(true, s.flags, s.autoFocus);
    updateTitle(camera);
}
