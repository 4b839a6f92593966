// The camera commands of the main window: add, settings, rename and delete.
#include <algorithm>
#include <cstring>

#include <wx/msgdlg.h>

#include "foundation/fixed_text.h"
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/connect_retry.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/dialogs/camera_settings_dialog.h"
#include "gui/dialogs/name_prompt.h"
#include "gui/layout_view.h"
#include "gui/main_frame.h"
#include "gui/sidebar/device_tree.h"
#include "gui/sidebar/ptz_panel.h"
#include "gui/video_input/ptz_input.h"

namespace {
const char* const SLOTS_FULL =
    "All 128 camera slots are in use (deleted cameras count until the program restarts).";
}

// Camera commands are offered only while the controller exists and its current selection passes
// validCamera, so a selection of -1 or of a deleted camera turns them off.
bool MainFrame::cameraCommandAllowed() const {
    return controller && controller->validCamera(controller->selected());
}

void MainFrame::addCamera() {
    // The slot check reads the shared state before the dialog opens. camera_count counts deleted
    // records too, so it can reach MAX_CAMERAS while fewer cameras are listed.
    if (readState([](const StateSnapshot& s) { return s.camera_count >= MAX_CAMERAS; })) {
        guiLog("[gui] add camera: all %d camera slots are in use\n", MAX_CAMERAS);
        wxMessageBox(SLOTS_FULL, "Add Camera", wxOK | wxICON_WARNING, this);
        return;
    }
    // Camera -1 with no profile names asks the dialog for a new camera. Only a non-negative
    // resultCamera() afterwards opens a tab.
    SettingsDialog dlg(this, -1, {});
    if (dlg.ShowModal() != wxID_OK) return;
    guiLog("[gui] camera %d added\n", dlg.resultCamera());
    // camerasChanged rebuilds the cells for the new count first, so the new index has a cell
    // before its tab is opened.
    camerasChanged();
    if (dlg.resultCamera() >= 0) controller->openCameraTab(dlg.resultCamera());
}

void MainFrame::editCamera(int camera) {
    // Only a camera that exists and is not deleted has settings to edit.
    if (!controller->validCamera(camera)) return;
    // The edited camera becomes the selection before the modal dialog opens.
    controller->selectCamera(camera);
    SettingsDialog dlg(this, camera, cameras[camera].profileNames);
    if (dlg.ShowModal() != wxID_OK) return;
    // The runtime wish changes only when the dialog reports a connect change. Turning it off also
    // drops any pending reconnect, so the retry never outlives the choice.
    if (dlg.connectChanged()) {
        // The reconnect retry follows the new choice.
        cameras[camera].wanted = dlg.connectWanted();
        if (!dlg.connectWanted()) connectRetry->cancel(camera);
    }
    guiLog("[gui] camera %d settings changed\n", camera);
    camerasChanged();
    updatePtzSection(camera);
}

void MainFrame::renameCamera(int camera) {
    if (!controller->validCamera(camera)) return;
    controller->selectCamera(camera);
    const std::string current = controller->cameraName(camera);
    const std::string name = askName(this, "New name:", "Rename Camera", wxString::FromUTF8(current));
    // A cancelled or blank prompt, or the unchanged name, leaves everything as it was.
    if (name.empty() || name == current) return;
    // The prompt was modal, so the count and the deleted flag are checked again inside the edit. A
    // false result skips the refresh below.
    const bool renamed = editState([camera, &name](StateSnapshot& s) {
        if (camera >= s.camera_count || s.cameras[camera].deleted) return false;
        copyToFixed(s.cameras[camera].name, name);
        return true;
    });
    if (!renamed) return;
    guiLog("[gui] camera %d renamed\n", camera);
    camerasChanged();
    updatePtzSection(camera);
}

void MainFrame::deleteCamera(int camera) {
    // Checking against cellCount as well keeps the cameras and cells lookups below inside the
    // built cells.
    if (camera < 0 || camera >= cellCount() || !controller->validCamera(camera)) return;
    const std::string name = controller->cameraName(camera);
    // The id is read so that layout cells naming the camera by id, and not only by index, are
    // counted and cleared.
    const std::string id = readState([camera](const StateSnapshot& s) { return std::string(fixedText(s.cameras[camera].id)); });
    const int layouts =
        readLayouts([camera, &id](const std::vector<LayoutRecord>& all) { return layoutsHoldingCamera(all, camera, id); });
    wxString text = wxString::Format("Delete camera \"%s\"?", wxString::FromUTF8(name));
    // The count only changes the wording: 1 gives "1 layout", 3 gives "3 layouts".
    if (layouts > 0)
        text += wxString::Format("\n\nIt appears in %d layout%s; those cells become empty.", layouts,
                                 layouts == 1 ? "" : "s");
    text += "\n\nThis cannot be undone.";
    wxMessageDialog ask(this, text, "Delete Camera", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    if (ask.ShowModal() != wxID_YES) return;
    // The box was modal: the camera may have gone meanwhile.
    if (!controller->validCamera(camera)) return;

    // The teardown order matters: the retry is cancelled and the wish cleared before the
    // disconnect, so a connect failure still queued schedules no reconnect.
    if (camera == controller->selected()) ptz->releasePanelHold("camera deleted");
    if (controller->audioSource() == camera) controller->setAudioCamera(camera);
    connectRetry->cancel(camera);
    cameras[camera].wanted = false;
    CoreLink::disconnect(camera);
    // The record is only flagged as deleted, not removed, so its slot stays counted until the
    // program restarts.
    editState([camera](StateSnapshot& s) { s.cameras[camera].deleted = 1; });
    editLayouts([camera, &id](std::vector<LayoutRecord>& all) {
        for (LayoutRecord& l : all) {
            // cell_count is clamped to 0..MAX_LAYOUT_CELLS, so a stored count out of range cannot
            // index past the cells array.
            for (int i = 0; i < std::clamp(l.cell_count, 0, MAX_LAYOUT_CELLS); ++i) {
                LayoutCell& c = l.cells[i];
                if (!regionHoldsCamera(c, camera, id)) continue;
                // An emptied region has a zeroed id, camera index -1 and stream -1.
                std::memset(c.camera, 0, sizeof c.camera);
                c.camera_index = -1;
                c.stream = -1;
            }
        }
    });
    // PTZ and imaging state is reset so the panels show nothing stale for the deleted slot.
    cameras[camera].statusText = "Deleted";
    cameras[camera].ptzUi = PtzUiState{};
    cameras[camera].imagingUi = ImagingUiState{};
    guiLog("[gui] camera %d deleted\n", camera);
    // When cameraDeleted returns false, the PTZ panel is told that no camera is selected.
    if (!controller->cameraDeleted(camera, id)) cameraSelected(-1);
    camerasChanged();
    deviceTree->rebuild();
    controller->applyView(VIEW_RELAYOUT | VIEW_VISIBLE | VIEW_STATUS | VIEW_MARKS);
}
