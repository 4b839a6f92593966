// The main window's layout commands: edit mode and the region menu (through
// the layout editor), camera drag and drop, and new, renamed and deleted
// layouts from the layouts list.
#include <algorithm>

#include <wx/wx.h>

#include "foundation/fixed_text.h"
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/layout_edit/layout_edit_rules.h"
#include "gui/layout_edit/layout_editor.h"
#include "gui/dialogs/name_prompt.h"
#include "gui/layout_view.h"
#include "gui/main_frame.h"
#include "gui/placeholder_cell.h"
#include "gui/sidebar/camera_drag.h"
#include "gui/sidebar/camera_drag_tree.h"
#include "gui/sidebar/device_tree.h"
#include "gui/sidebar/layouts_list.h"
#include "gui/sidebar/sidebar.h"
#include "gui/sidebar/layouts_list_dialog.h"
#include "gui/tab_strip.h"
#include "gui/video_input/ptz_input.h"
#include "platform/random.h"

// The editor must exist before the drag object, which keeps a reference to it. Both sidebar and
// tabStrip are dereferenced here, so they must already be built. The layouts list is filled last,
// once its callbacks are bound.
void MainFrame::installLayoutEdit() {
    layoutEditor = std::make_unique<LayoutEditor>(*this, *controller, cells, cameras);
    cameraDrag = std::make_unique<CameraDrag>(*this, *controller, cells, *layoutEditor);
    // The toggle reads the controller's current edit mode and asks for the opposite.
    tabStrip->onToggleEdit = [this] { toggleLayoutEditMode(!controller->inEditMode()); };
    sidebar->onNewLayout = [this] { newLayout(); };
    sidebar->onRenameLayout = [this](const std::string& id) { renameLayout(id); };
    sidebar->onDeleteLayout = [this](const std::string& id) { deleteLayout(id); };
    sidebar->onCameraDragStart = [this](int camera) { beginCameraDrag(camera); };
    sidebar->onCameraDragMove = [this](wxPoint screen) { moveCameraDrag(screen); };
    sidebar->onCameraDragEnd = [this](wxPoint screen, bool dropped) { cameraDragEnd(screen, dropped); };
    bindLayoutsList(*sidebar);
    bindTreeDrag(*sidebar);
    rebuildLayoutsList();
}

void MainFrame::toggleLayoutEditMode(bool on) {
    // Geometry is logged before the editor changes anything, so the log shows the screen as it was
    // when the mode switched.
    logLayoutGeometry();
    layoutEditor->toggleEditMode(on);
}

// Where the grid, the layouts list and the tree's first item are on screen:
// for reading a session's log against its screenshots.
void MainFrame::logLayoutGeometry() {
    const wxPoint grid = gridPanel->GetScreenPosition();
    const wxRect list(sidebar->layoutsList->GetScreenPosition(), sidebar->layoutsList->GetSize());
    wxRect item;
    wxTreeItemIdValue cookie;
    // If the tree has no first child, or that item has no visible bounding rectangle, item stays a
    // default wxRect and is logged as it is.
    const wxTreeItemId first = sidebar->tree->GetFirstChild(sidebar->root, cookie);
    if (first.IsOk() && sidebar->tree->GetBoundingRect(first, item))
        item.SetPosition(sidebar->tree->ClientToScreen(item.GetPosition()));
    guiLog("[gui] layout geometry: grid %d,%d list %d,%d %dx%d tree item %d,%d %dx%d\n", grid.x, grid.y, list.x, list.y,
           list.width, list.height, item.x, item.y, item.width, item.height);
}

PlaceholderCell* MainFrame::makePlaceholder(GridRegion region) {
    auto* p = new PlaceholderCell(gridPanel, region);
    // Placeholders get key-up relaying from the PTZ input. Only when the editor already exists do
    // they also get attached to it.
    ptz->relayKeyUps(p);
    if (layoutEditor) layoutEditor->attach(p);
    return p;
}

void MainFrame::layoutViewChanged() {
    // Guarded because a view change can arrive before installLayoutEdit has created the editor.
    if (layoutEditor) layoutEditor->viewChanged();
}

// Unlike layoutViewChanged, this and the next method dereference layoutEditor without a check, so
// installLayoutEdit must have run first.
void MainFrame::toggleRegionSelection(GridRegion region) { layoutEditor->toggleRegionSelection(region); }

bool MainFrame::showLayoutRegionMenu(int camera) { return layoutEditor->showRegionMenu(camera); }

void MainFrame::beginCameraDrag(int camera) { cameraDrag->begin(camera); }

void MainFrame::moveCameraDrag(wxPoint screen) {
    // A negative dragged() means no drag is in progress, so stray move callbacks do nothing.
    if (cameraDrag->dragged() < 0) return;
    cameraDropTarget(*sidebar, screen);  // the tree shows where the camera would land
    cameraDrag->move(screen);
}

void MainFrame::cameraDragEnd(wxPoint screen, bool dropped) {
    // The tree's drop target is copied before clearTreeDrop runs, and it decides where the camera
    // goes.
    const TreeDropTarget target = sidebar->currentDrop;
    clearTreeDrop(*sidebar);
    const int camera = cameraDrag->end(dropped);
    // A negative camera from end() means there was nothing to drop.
    if (camera < 0) return;
    guiLog("[gui] drop: camera=%d screen=%d,%d over_tree=%d kind=%d cam=%d folder=%d parent=%d\n", camera, screen.x,
           screen.y, target.overTree ? 1 : 0, target.kind, target.camera, target.folder, target.parentFolder);
    // A release anywhere outside the tree is passed to the grid drop at its screen point.
    if (!target.overTree) {
        cameraDrag->dropOnGrid(camera, screen);
        return;
    }
    guiLog("[gui] cameraDragEnd: camera=%d tree target kind=%d\n", camera, target.kind);
    // Drop kinds 2 and 3 both drop next to target.camera, with the flag true only for 3. Kind 4
    // drops with no camera and no parent folder (-1, -1). Kind 1 moves the camera into
    // target.folder. Any other kind changes nothing.
    if (target.kind == 2 || target.kind == 3)
        deviceTree->dropCamera(camera, target.camera, target.kind == 3, target.parentFolder);
    else if (target.kind == 4)
        deviceTree->dropCamera(camera, -1, true, -1);
    else if (target.kind == 1)
        deviceTree->moveCameraToFolder(camera, target.folder);
}

void MainFrame::newLayout() {
    NewLayoutDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK) return;
    // A fresh id is made for each new layout. If it fails isUsableLayoutId, nothing is stored and
    // the dialog's input is discarded.
    const std::string id = newGuidString();
    if (!isUsableLayoutId(id)) {
        guiLog("[gui] new layout: no usable id could be made ('%s'); nothing created\n", id.c_str());
        return;
    }
    // Value-initialised so every field the dialog does not set starts at zero.
    LayoutRecord record{};
    copyToFixed(record.id, id);
    copyToFixed(record.name, std::string(dialog.name.utf8_str()));
    record.rows = dialog.rows;
    record.cols = dialog.cols;
    const bool added = editLayouts([&record](std::vector<LayoutRecord>& layouts) {
        // The cap is checked inside the edit, against the list as the edit holds it. When the list
        // is full, added is false and no tab or list change follows.
        if (static_cast<int>(layouts.size()) >= MAX_LAYOUTS) return false;
        layouts.push_back(record);
        return true;
    });
    guiLog("[gui] new layout %s: %dx%d %s\n", id.c_str(), record.rows, record.cols, added ? "added" : "not added (64 exist)");
    if (!added) return;
    rebuildLayoutsList();
    // The view is saved before the new layout's tab is opened.
    controller->applyView(VIEW_SAVE);
    controller->openLayoutTab(id);
}

void MainFrame::renameLayout(const std::string& id) {
    std::string current;
    // The name is read first only to prefill the prompt. A layout that is no longer found ends the
    // rename before any prompt is shown.
    const bool found = readLayouts([&id, &current](const std::vector<LayoutRecord>& layouts) {
        const LayoutRecord* l = findLayout(layouts, id);
        if (l) current = l->name;
        return l != nullptr;
    });
    if (!found) return;
    const std::string utf8 = askName(this, "New name:", "Rename Layout", wxString::FromUTF8(current));
    // An empty result from askName leaves the name unchanged.
    if (utf8.empty()) return;
    // The layout is looked up again inside the edit rather than through a pointer from the read. A
    // layout gone by then makes stored false, and nothing is announced.
    const bool stored = editLayouts([&id, &utf8](std::vector<LayoutRecord>& layouts) {
        LayoutRecord* l = findLayout(layouts, id);
        if (l) copyToFixed(l->name, utf8);
        return l != nullptr;
    });
    if (!stored) return;
    guiLog("[gui] layout %s renamed\n", id.c_str());
    controller->applyView(VIEW_TITLES);
    rebuildLayoutsList();
    CoreLink::settingsChanged();
}

void MainFrame::deleteLayout(const std::string& id) {
    std::string name;
    const bool found = readLayouts([&id, &name](const std::vector<LayoutRecord>& layouts) {
        const LayoutRecord* l = findLayout(layouts, id);
        if (l) name = l->name;
        return l != nullptr;
    });
    if (!found) return;
    const wxString question = wxString::Format(
        "Delete layout \"%s\"? Its tab closes; the cameras themselves are unaffected.", wxString::FromUTF8(name));
    // No is the default button, so pressing Enter does not delete.
    if (wxMessageBox(question, "Delete Layout", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES) return;
    const bool removed = editLayouts([&id](std::vector<LayoutRecord>& layouts) {
        const LayoutRecord* l = findLayout(layouts, id);
        if (!l) return false;
        // The offset of the found record from data() is turned back into an iterator for erase.
        layouts.erase(layouts.begin() + (l - layouts.data()));
        return true;
    });
    if (!removed) return;
    editState([&id](StateSnapshot& s) {
        // A startup layout naming the deleted id is cleared, so the next start does not ask for a
        // missing layout.
        if (id == fixedText(s.startup_layout)) copyToFixed(s.startup_layout, "");
    });
    guiLog("[gui] layout %s deleted\n", id.c_str());
    rebuildLayoutsList();
    const std::vector<std::string>& tabs = controller->openTabKeys();
    const auto open = std::find(tabs.begin(), tabs.end(), id);
    // If the layout's tab is open, closeTab does the refresh work. Otherwise titles, refresh and
    // save are applied directly.
    if (open != tabs.end())
        controller->closeTab(static_cast<int>(open - tabs.begin()));  // titles, overrides, relayout, status, save
    else
        controller->applyView(VIEW_TITLES | VIEW_REFRESH | VIEW_SAVE);
}

void MainFrame::rebuildLayoutsList() {
    // Only (id, name) pairs are copied out inside readLayouts. The sidebar list is filled from
    // that copy after the read returns.
    const auto entries = readLayouts([](const std::vector<LayoutRecord>& layouts) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const LayoutRecord& l : layouts) out.emplace_back(fixedText(l.id), fixedText(l.name));
        return out;
    });
    fillLayoutsList(*sidebar, entries);
}
