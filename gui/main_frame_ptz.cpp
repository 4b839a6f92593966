// What the PTZ input reads and asks of the window, and the PTZ panel following
// the selection.
#include "gui/camera_cell.h"
#include "gui/main_frame.h"
#include "gui/sidebar/ptz_section.h"
#include "gui/video_input/ptz_input.h"
#include "gui/view_controller.h"

int MainFrame::selectedCamera() const { return controller->selected(); }

void MainFrame::selectCamera(int camera) { controller->selectCamera(camera); }

CameraCell* MainFrame::cameraCell(int camera) const {
    // Returns null for any index outside 0 to cellCount()-1, so callers can pass an unchecked
    // camera.
    return camera >= 0 && camera < cellCount() ? cells[static_cast<size_t>(camera)] : nullptr;
}

// Only the upper bound is checked here; the lookup itself is left to cameras.find.
const CameraView* MainFrame::cellView(int camera) const { return camera < cellCount() ? cameras.find(camera) : nullptr; }

void MainFrame::focusSelectedVideo() {
    const int camera = controller->selected();
    // Focus moves only for a selected camera that has a cell and that the controller accepts as
    // valid. Otherwise the focus stays where it is.
    if (camera < 0 || camera >= cellCount() || !controller->validCamera(camera)) return;
    cells[static_cast<size_t>(camera)]->video()->SetFocus();
}

void MainFrame::showAutoFocus(int camera, bool on) { ptzSection->showAutoFocus(camera, on); }

void MainFrame::cameraSelected(int camera) {
    // The PTZ section switches to the newly selected camera before the menu checks are
    // resynchronised.
    ptzSection->follow(camera);
    syncMenuChecks();
}
