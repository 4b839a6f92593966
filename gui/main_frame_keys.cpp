// Keys whose meaning follows the keyboard focus: Tab and Shift+Tab walk the
// sidebar's controls and the selected camera's video, Rename and Delete
// Camera act on what the focused control shows selected, and Escape first
// disarms area zoom before it leaves full screen or focus view.
#include <algorithm>
#include <iterator>
#include <vector>

#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textentry.h>
#include <wx/wx.h>

#include "gui/camera_cell.h"
#include "gui/diag/gui_log.h"
#include "gui/flat_button.h"
#include "gui/layout_edit/layouts.h"
#include "gui/main_frame.h"
#include "gui/sidebar/device_tree.h"
#include "gui/sidebar/layouts_list.h"
#include "gui/sidebar/ptz_panel.h"
#include "gui/sidebar/sidebar.h"
#include "gui/video_input/focus_keys.h"
#include "gui/video_input/ptz_input.h"

namespace {
// A control Tab may move to: one the user can see and use.
bool reachable(const wxWindow* w) { return w && w->IsShownOnScreen() && w->IsEnabled(); }
}  // namespace

// Builds the Tab order fresh on each call: the tree, the layouts list and the three view buttons,
// then the PTZ pad's own ring only while the PTZ section is both shown and expanded. Controls that
// are hidden or disabled are dropped. For example, with the PTZ section collapsed and the grid
// button disabled, the ring is tree, layouts list, video button, cells button, then the video.
std::vector<wxWindow*> MainFrame::tabRing() const {
    std::vector<wxWindow*> candidates;
    if (sidebar) {
        candidates = {sidebar->tree, sidebar->layoutsList, sidebar->gridButton, sidebar->videoButton,
                      sidebar->cellsButton};
        const SidebarSection* section = sidebar->ptzSection;
        if (section && section->shown && section->expanded && ptzPanel) {
            const std::vector<wxWindow*> pad = ptzPanel->tabRing();
            candidates.insert(candidates.end(), pad.begin(), pad.end());
        }
    }
    std::vector<wxWindow*> ring;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(ring), reachable);
    // The selected camera's video goes last, after the filter. It needs only to be shown on
    // screen; unlike the sidebar controls, it is not checked for being enabled.
    const int selected = controller->selected();
    if (controller->validCamera(selected)) {
        VideoPanel* video = cells[static_cast<size_t>(selected)]->video();
        if (video->IsShownOnScreen()) ring.push_back(video);
    }
    return ring;
}

// Only plain Tab and Shift+Tab are handled. Tab with Ctrl or Alt is skipped so other handlers
// still see it.
void MainFrame::onTabKey(wxKeyEvent& e) {
    if (e.GetKeyCode() != WXK_TAB || e.ControlDown() || e.AltDown()) {
        e.Skip();
        return;
    }
    wxWindow* focus = wxWindow::FindFocus();
    // With no focused window at all, handling goes on and the ring is entered from outside it.
    if (focus && wxGetTopLevelParent(focus) != this) {  // a dialog keeps its own Tab order
        e.Skip();
        return;
    }
    const std::vector<wxWindow*> ring = tabRing();
    const auto at = std::find(ring.begin(), ring.end(), focus);
    // A focused window that is not in the ring gives current -1, so focusRingNext picks the entry
    // point from the direction alone.
    const int current = at == ring.end() ? -1 : static_cast<int>(at - ring.begin());
    const int next = focusRingNext(static_cast<int>(ring.size()), current, e.ShiftDown());
    // A negative result means there is nowhere to move. The event is skipped so default Tab
    // handling runs instead.
    if (next < 0) {
        e.Skip();
        return;
    }
    // The event is not skipped here, so default navigation cannot move the focus a second time.
    ring[static_cast<size_t>(next)]->SetFocus();
}

// Reports which kind of control holds the keyboard focus and what it shows as selected. It covers
// the layouts list with its selected key, the camera tree with its selected item's camera and
// folder, and any text entry, choice or list box as an entry. Any other focus, or none, returns
// the default-constructed value.
KeyFocusSelection MainFrame::keyFocusSelection() const {
    KeyFocusSelection f;
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus) return f;
    if (sidebar && focus == sidebar->layoutsList) {
        f.focus = KeyFocus::layoutsList;
        f.layoutKey = selectedLayoutKey(*sidebar);
    } else if (sidebar && focus == sidebar->tree) {
        f.focus = KeyFocus::cameraTree;
        const wxTreeItemId item = sidebar->tree->GetSelection();
        // A tree item without CamTreeData leaves treeItem false, so the rename and delete rules
        // see the tree as focused with nothing acted on.
        if (const CamTreeData* data = item.IsOk() ? sidebar->itemData(item) : nullptr) {
            f.treeItem = true;
            f.treeCamera = data->cameraIndex;
            f.treeFolder = data->folderIndex;
        }
    } else if (dynamic_cast<wxTextEntry*>(focus) || dynamic_cast<wxChoice*>(focus) ||
               dynamic_cast<wxListBox*>(focus)) {
        f.focus = KeyFocus::entry;
    }
    return f;
}

void MainFrame::onRename() {
    // renameTarget chooses between the focused layout, the tree folder, the tree camera and the
    // selected camera. It is given the validity check as a callback so it can reject camera
    // indexes itself.
    const RenameTarget t = renameTarget(keyFocusSelection(), controller->selected(),
                                        [this](int camera) { return controller->validCamera(camera); });
    switch (t.kind) {
        case RenameTarget::Kind::layout:
            layouts->renameLayout(t.layout);
            break;
        case RenameTarget::Kind::folder:
            deviceTree->renameFolder(t.index);
            break;
        case RenameTarget::Kind::camera:
            renameCamera(t.index);
            break;
        case RenameTarget::Kind::none:
            break;
    }
}

// The camera deleted is always the controller's selected camera. The focus check only decides
// whether the key may act at all.
void MainFrame::onDeleteCamera() {
    const int selected = controller->selected();
    if (!deleteKeyActs(keyFocusSelection())) {
        guiLog("[gui] delete camera: not from the focused control\n");
        return;
    }
    if (controller->validCamera(selected)) deleteCamera(selected);
}

void MainFrame::onEscape() {
    // An armed area zoom takes priority: the first Escape only disarms it, and a second Escape
    // reaches the controller.
    if (ptz->areaZoomArmed()) {
        ptz->setAreaZoomArmed(false);
        return;
    }
    controller->escape();
}
