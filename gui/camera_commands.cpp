// The camera commands of the main window: add, settings, rename, delete,
// connect and disconnect.
#include "gui/camera_commands.h"

#include <algorithm>
#include <cstring>

#include <wx/msgdlg.h>

#include "foundation/fixed_text.h"
#include "gui/bridge_state.h"
#include "gui/camera_views.h"
#include "gui/sidebar/device_tree.h"
#include "gui/connect_retry.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/dialogs/camera_settings_dialog.h"
#include "gui/dialogs/name_prompt.h"
#include "gui/layout_view.h"
#include "gui/sidebar/ptz_section.h"
#include "gui/sidebar/sidebar.h"
#include "gui/video_input/ptz_input.h"
#include "gui/view_controller.h"

namespace {
// Shown by add once camera_count reaches MAX_CAMERAS; forget only marks a camera deleted, so its
// slot stays counted.
const char* const SLOTS_FULL =
    "All 128 camera slots are in use (deleted cameras count until the program restarts).";
}

// parts is a struct of references, so the commands act on the window's objects, which must outlive
// them.
CameraCommands::CameraCommands(CameraCommandsHost& host, CameraCommandParts parts) : host(host), parts(parts) {}

// The callbacks capture this, so the sidebar must not call them after these commands are
// destroyed.
void CameraCommands::bindSidebar(Sidebar& sidebar) {
    sidebar.onAddCamera = [this] { add(); };
    sidebar.onCameraSettings = [this](int camera) { edit(camera); };
    sidebar.onRenameCamera = [this](int camera) { rename(camera); };
    sidebar.onDeleteCamera = [this](int camera) { remove(camera); };
}

bool CameraCommands::allowed() const { return parts.view.validCamera(parts.view.selected()); }

void CameraCommands::add() {
    // The count is read under stateMutex. A camera of -1 opens the dialog for a new camera, and no
    // tab opens when resultCamera comes back negative.
    if (readState([](const StateSnapshot& s) { return s.camera_count >= MAX_CAMERAS; })) {
        guiLog("[gui] add camera: all %d camera slots are in use\n", MAX_CAMERAS);
        wxMessageBox(SLOTS_FULL, "Add Camera", wxOK | wxICON_WARNING, &parts.window);
        return;
    }
    SettingsDialog dlg(&parts.window, -1, {});
    if (dlg.ShowModal() != wxID_OK) return;
    guiLog("[gui] camera %d added\n", dlg.resultCamera());
    host.camerasChanged();
    if (dlg.resultCamera() >= 0) parts.view.openCameraTab(dlg.resultCamera());
}

void CameraCommands::edit(int camera) {
    // Only a camera that exists and is not deleted has settings to edit.
    if (!parts.view.validCamera(camera)) return;
    parts.view.selectCamera(camera);
    SettingsDialog dlg(&parts.window, camera, parts.cameras[camera].profileNames);
    if (dlg.ShowModal() != wxID_OK) return;
    // The wanted flag changes only when the connect choice changed; turning it off also cancels
    // any pending reconnect.
    if (dlg.connectChanged()) {
        // The reconnect retry follows the new choice.
        parts.cameras[camera].wanted = dlg.connectWanted();
        if (!dlg.connectWanted()) parts.connectRetry.cancel(camera);
    }
    guiLog("[gui] camera %d settings changed\n", camera);
    host.camerasChanged();
    parts.ptzSection.updateTitle(camera);
}

void CameraCommands::rename(int camera) {
    if (!parts.view.validCamera(camera)) return;
    parts.view.selectCamera(camera);
    const std::string current = parts.view.cameraName(camera);
    const std::string name = askName(&parts.window, "New name:", "Rename Camera", wxString::FromUTF8(current));
    // Cancelling the prompt or keeping the same name does nothing.
    if (name.empty() || name == current) return;
    // The camera is checked again under the lock, because the modal prompt let other events delete
    // it meanwhile.
    const bool renamed = editState([camera, &name](StateSnapshot& s) {
        if (camera >= s.camera_count || s.cameras[camera].deleted) return false;
        copyToFixed(s.cameras[camera].name, name);
        return true;
    });
    if (!renamed) return;
    guiLog("[gui] camera %d renamed\n", camera);
    host.camerasChanged();
    parts.ptzSection.updateTitle(camera);
}

void CameraCommands::remove(int camera) {
    const int cellCount = static_cast<int>(parts.cells.size());
    // The camera must also index a cell, not only be valid in the view.
    if (camera < 0 || camera >= cellCount || !parts.view.validCamera(camera)) return;
    // The id is read before the box, since layout cells are matched by index and id.
    const std::string id = readState([camera](const StateSnapshot& s) { return std::string(fixedText(s.cameras[camera].id)); });
    if (!confirmDelete(camera, id)) return;
    // The box was modal: the camera may have gone meanwhile.
    if (!parts.view.validCamera(camera)) return;
    forget(camera, id);
}

bool CameraCommands::confirmDelete(int camera, const std::string& id) {
    const std::string name = parts.view.cameraName(camera);
    const int layouts =
        readLayouts([camera, &id](const std::vector<LayoutRecord>& all) { return layoutsHoldingCamera(all, camera, id); });
    wxString text = wxString::Format("Delete camera \"%s\"?", wxString::FromUTF8(name));
    // The count only adds a warning: 1 gives "layout", 2 gives "layouts".
    if (layouts > 0)
        text += wxString::Format("\n\nIt appears in %d layout%s; those cells become empty.", layouts,
                                 layouts == 1 ? "" : "s");
    text += "\n\nThis cannot be undone.";
    // wxNO_DEFAULT makes No the default button, so pressing Enter does not delete.
    wxMessageDialog ask(&parts.window, text, "Delete Camera", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    return ask.ShowModal() == wxID_YES;
}

// The camera is deleted: its stream, its retry, its place in every layout and what the window knew of it go.
void CameraCommands::forget(int camera, const std::string& id) {
    ViewController& view = parts.view;
    parts.ptz.endHolds("camera deleted");  // its stop goes out while the camera is still there
    if (view.audioSource() == camera) view.setAudioCamera(camera);
    parts.connectRetry.cancel(camera);
    parts.cameras[camera].wanted = false;
    CoreLink::disconnect(camera);
    // The slot stays in the snapshot marked deleted, so camera_count does not drop.
    editState([camera](StateSnapshot& s) { s.cameras[camera].deleted = 1; });
    editLayouts([camera, &id](std::vector<LayoutRecord>& all) {
        for (LayoutRecord& l : all) {
            // The cell count is clamped to [0, MAX_LAYOUT_CELLS], so a bad count in a record
            // cannot index past its cells.
            for (int i = 0; i < std::clamp(l.cell_count, 0, MAX_LAYOUT_CELLS); ++i) {
                LayoutCell& c = l.cells[i];
                if (!regionHoldsCamera(c, camera, id)) continue;
                // Every cell holding the camera is emptied, keeping the layout's cell count.
                std::memset(c.camera, 0, sizeof c.camera);
                c.camera_index = -1;
                c.stream = -1;
            }
        }
    });
    CameraView& v = parts.cameras[camera];
    v.statusText = "Deleted";
    v.ptzUi = PtzUiState{};
    v.imagingUi = ImagingUiState{};
    guiLog("[gui] camera %d deleted\n", camera);
    // When the view reports false, the window is told nothing is selected.
    if (!view.cameraDeleted(camera, id)) host.cameraSelected(-1);
    host.camerasChanged();
    parts.deviceTree.rebuild();
    view.applyView(VIEW_RELAYOUT | VIEW_VISIBLE | VIEW_STATUS | VIEW_MARKS);
}

// Connect and Disconnect act on the selected camera; the pending retry goes either way.
void CameraCommands::setSelectedConnected(bool connect) {
    const int camera = parts.view.selected();
    // With no selection nothing happens; otherwise any pending retry is cancelled whether
    // connecting or disconnecting.
    if (camera < 0) return;
    parts.connectRetry.cancel(camera);
    // The wanted flag is set only when the camera has a view; connect or disconnect is sent either
    // way.
    if (CameraView* v = parts.cameras.find(camera)) v->wanted = connect;
    if (connect) CoreLink::connect(camera);
    else CoreLink::disconnect(camera);
}
