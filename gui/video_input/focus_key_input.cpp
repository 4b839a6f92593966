// Keys whose meaning follows the keyboard focus, applied to the main window's
// controls.
#include "gui/video_input/focus_key_input.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/wx.h>

#include "gui/camera_cell.h"
#include "gui/camera_commands.h"
#include "gui/diag/gui_log.h"
#include "gui/flat_button.h"
#include "gui/layout_edit/layouts.h"
#include "gui/sidebar/device_tree.h"
#include "gui/sidebar/layouts_list.h"
#include "gui/sidebar/ptz_panel.h"
#include "gui/sidebar/sidebar.h"
#include "gui/video_input/ptz_input.h"
#include "gui/view_controller.h"

namespace {
// A control Tab may move to: one the user can see and use.
bool reachable(const wxWindow* w) { return w && w->IsShownOnScreen() && w->IsEnabled(); }
}  // namespace

FocusKeyInput::FocusKeyInput(FocusKeyParts parts) : parts(parts) {}

void FocusKeyInput::bindWindow() {
    // The char hook sees keys before the focused child does; onTabKey skips everything it does not
    // handle, so other keys take their normal path.
    parts.window.Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) { onTabKey(e); });
}

std::vector<wxWindow*> FocusKeyInput::tabRing() const {
    const Sidebar& bar = parts.sidebar;
    // Ring order is tree, layouts list, three sidebar buttons, the PTZ pad's controls when that
    // section is shown and expanded, and then the selected camera's video panel.
    std::vector<wxWindow*> candidates = {bar.tree, bar.layoutsList, bar.gridButton, bar.videoButton, bar.cellsButton};
    const SidebarSection* section = bar.ptzSection;
    if (section && section->shown && section->expanded && parts.ptzPanel) {
        const std::vector<wxWindow*> pad = parts.ptzPanel->tabRing();
        candidates.insert(candidates.end(), pad.begin(), pad.end());
    }
    std::vector<wxWindow*> ring;
    // Only candidates that are shown on screen and enabled remain in the ring.
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(ring), reachable);
    const int selected = parts.view.selected();
    // validCamera guards the index into cells; the video panel is added when on screen, without
    // the enabled test the other candidates get.
    if (parts.view.validCamera(selected)) {
        VideoPanel* video = parts.cells[static_cast<size_t>(selected)]->video();
        if (video->IsShownOnScreen()) ring.push_back(video);
    }
    return ring;
}

void FocusKeyInput::onTabKey(wxKeyEvent& e) {
    // Ctrl+Tab and Alt+Tab are left to other handlers.
    if (e.GetKeyCode() != WXK_TAB || e.ControlDown() || e.AltDown()) {
        e.Skip();
        return;
    }
    wxWindow* focus = wxWindow::FindFocus();
    // A null focus passes this check and simply matches no ring entry.
    if (focus && wxGetTopLevelParent(focus) != &parts.window) {  // a dialog keeps its own Tab order
        e.Skip();
        return;
    }
    const std::vector<wxWindow*> ring = tabRing();
    const auto at = std::find(ring.begin(), ring.end(), focus);
    // current is -1 when the focus is outside the ring; focusRingNext then picks the target, and a
    // negative result leaves the key to default handling.
    const int current = at == ring.end() ? -1 : static_cast<int>(at - ring.begin());
    const int next = focusRingNext(static_cast<int>(ring.size()), current, e.ShiftDown());
    if (next < 0) {
        e.Skip();
        return;
    }
    // Not calling Skip consumes the key, so wx's own Tab traversal does not also move the focus.
    ring[static_cast<size_t>(next)]->SetFocus();
}

// Reports which kind of control holds the focus, plus the layout or tree item selected in it. Any
// other window, or no focus, leaves the result default-constructed.
KeyFocusSelection FocusKeyInput::keyFocusSelection() const {
    KeyFocusSelection f;
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus) return f;
    const Sidebar& bar = parts.sidebar;
    if (focus == bar.layoutsList) {
        f.focus = KeyFocus::layoutsList;
        f.layoutKey = selectedLayoutKey(bar);
    } else if (focus == bar.tree) {
        f.focus = KeyFocus::cameraTree;
        const wxTreeItemId item = bar.tree->GetSelection();
        // The tree fields are filled only for a selected item that carries data, giving its camera
        // and folder indices.
        if (const CamTreeData* data = item.IsOk() ? bar.itemData(item) : nullptr) {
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

void FocusKeyInput::rename() {
    ViewController& view = parts.view;
    // renameTarget decides from the focus report and the selected camera; this switch only
    // dispatches, and Kind::none does nothing.
    const RenameTarget t =
        renameTarget(keyFocusSelection(), view.selected(), [&view](int camera) { return view.validCamera(camera); });
    switch (t.kind) {
        case RenameTarget::Kind::layout:
            parts.layouts.renameLayout(t.layout);
            break;
        case RenameTarget::Kind::folder:
            parts.deviceTree.renameFolder(t.index);
            break;
        case RenameTarget::Kind::camera:
            parts.cameraCommands.rename(t.index);
            break;
        case RenameTarget::Kind::none:
            break;
    }
}

void FocusKeyInput::deleteCamera() {
    const int selected = parts.view.selected();
    // Delete acts only when deleteKeyActs accepts the focused control; a refusal is logged. An
    // invalid selection then removes nothing.
    if (!deleteKeyActs(keyFocusSelection())) {
        guiLog("[gui] delete camera: not from the focused control\n");
        return;
    }
    if (parts.view.validCamera(selected)) parts.cameraCommands.remove(selected);
}

void FocusKeyInput::escape() {
    // Escape first disarms a pending area zoom; only when none is armed is it passed on to the
    // view.
    if (parts.ptz.areaZoomArmed()) {
        parts.ptz.setAreaZoomArmed(false);
        return;
    }
    parts.view.escape();
}
