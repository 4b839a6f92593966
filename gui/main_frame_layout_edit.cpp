// The main window's layout commands: edit mode and the region menu (through
// the layout editor), camera drag and drop, and new, renamed and deleted
// layouts from the layouts list.
#include <algorithm>

#include <wx/textdlg.h>
#include <wx/wx.h>

#include "foundation/fixed_text.h"
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/layout_edit/layout_edit_rules.h"
#include "gui/layout_edit/layout_editor.h"
#include "gui/main_frame.h"
#include "gui/placeholder_cell.h"
#include "gui/sidebar/camera_drag.h"
#include "gui/sidebar/layouts_list_dialog.h"
#include "gui/tab_strip.h"
#include "platform/random.h"

void MainFrame::installLayoutEdit() {
    layoutEditor = std::make_unique<LayoutEditor>(*this, *controller, cells, cameras);
    cameraDrag = std::make_unique<CameraDrag>(*this, *controller, cells, *layoutEditor);
    tabStrip->onToggleEdit = [this] { toggleLayoutEditMode(!controller->inEditMode()); };
}

void MainFrame::toggleLayoutEditMode(bool on) { layoutEditor->toggleEditMode(on); }

PlaceholderCell* MainFrame::makePlaceholder(GridRegion region) {
    auto* p = new PlaceholderCell(gridPanel, region);
    if (layoutEditor) layoutEditor->attach(p);
    return p;
}

void MainFrame::layoutViewChanged() {
    if (layoutEditor) layoutEditor->viewChanged();
}

void MainFrame::toggleRegionSelection(GridRegion region) { layoutEditor->toggleRegionSelection(region); }

bool MainFrame::showLayoutRegionMenu(int camera) { return layoutEditor->showRegionMenu(camera); }

void MainFrame::beginCameraDrag(int camera) { cameraDrag->begin(camera); }

void MainFrame::moveCameraDrag(wxPoint screen) { cameraDrag->move(screen); }

void MainFrame::cameraDragEnd(wxPoint screen, bool dropped) { cameraDrag->end(screen, dropped, false); }

void MainFrame::newLayout() {
    NewLayoutDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string id = newGuidString();
    if (!isUsableLayoutId(id)) {
        guiLog("[gui] new layout: no usable id could be made ('%s'); nothing created\n", id.c_str());
        return;
    }
    LayoutRecord record{};
    copyToFixed(record.id, id);
    copyToFixed(record.name, std::string(dialog.name.utf8_str()));
    record.rows = dialog.rows;
    record.cols = dialog.cols;
    const bool added = editLayouts([&record](std::vector<LayoutRecord>& layouts) {
        if (static_cast<int>(layouts.size()) >= MAX_LAYOUTS) return false;
        layouts.push_back(record);
        return true;
    });
    guiLog("[gui] new layout %s: %dx%d %s\n", id.c_str(), record.rows, record.cols, added ? "added" : "not added (64 exist)");
    if (!added) return;
    rebuildLayoutsList();
    controller->applyView(VIEW_SAVE);
    controller->openLayoutTab(id);
}

void MainFrame::renameLayout(const std::string& id) {
    std::string current;
    const bool found = readLayouts([&id, &current](const std::vector<LayoutRecord>& layouts) {
        for (const LayoutRecord& l : layouts)
            if (id == l.id) {
                current = l.name;
                return true;
            }
        return false;
    });
    if (!found) return;
    wxTextEntryDialog dialog(this, "New name:", "Rename Layout", wxString::FromUTF8(current),
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK) return;
    wxString name = dialog.GetValue();
    name.Trim(true).Trim(false);
    if (name.empty()) return;
    const std::string utf8(name.utf8_str());
    const bool stored = editLayouts([&id, &utf8](std::vector<LayoutRecord>& layouts) {
        for (LayoutRecord& l : layouts)
            if (id == l.id) {
                copyToFixed(l.name, utf8);
                return true;
            }
        return false;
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
        for (const LayoutRecord& l : layouts)
            if (id == l.id) {
                name = l.name;
                return true;
            }
        return false;
    });
    if (!found) return;
    const wxString question = wxString::Format(
        "Delete layout \"%s\"? Its tab closes; the cameras themselves are unaffected.", wxString::FromUTF8(name));
    if (wxMessageBox(question, "Delete Layout", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES) return;
    const bool removed = editLayouts([&id](std::vector<LayoutRecord>& layouts) {
        auto it = std::find_if(layouts.begin(), layouts.end(), [&id](const LayoutRecord& l) { return id == l.id; });
        if (it == layouts.end()) return false;
        layouts.erase(it);
        return true;
    });
    if (!removed) return;
    editState([&id](StateSnapshot& s) {
        if (id == fixedText(s.startup_layout)) copyToFixed(s.startup_layout, "");
    });
    guiLog("[gui] layout %s deleted\n", id.c_str());
    rebuildLayoutsList();
    const std::vector<std::string>& tabs = controller->openTabKeys();
    const auto open = std::find(tabs.begin(), tabs.end(), id);
    if (open != tabs.end())
        controller->closeTab(static_cast<int>(open - tabs.begin()));  // titles, overrides, relayout, status, save
    else
        controller->applyView(VIEW_TITLES | VIEW_REFRESH | VIEW_SAVE);
}

// The Sidebar's layouts list is filled from the layouts (see layouts_list.cpp).
void MainFrame::rebuildLayoutsList() {}
