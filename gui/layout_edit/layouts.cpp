/*
 * Ties the named layouts to the window. The constructor connects the sidebar's new, rename and
 * delete callbacks and the tab strip's edit toggle to this object, and gives the view its layout
 * hooks. Each command changes the shared layout list through editLayouts, then rebuilds the
 * sidebar list from a fresh readLayouts copy and asks the view to redo what the change touched.
 * Placeholders for empty regions are made here when the view asks, and each is handed to the
 * layout editor for its mouse handling.
 */
#include "gui/layout_edit/layouts.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <wx/wx.h>

#include "foundation/fixed_text.h"
#include "gui/bridge_state.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/dialogs/name_prompt.h"
#include "gui/layout_edit/layout_edit_rules.h"
#include "gui/layout_view.h"
#include "gui/placeholder_cell.h"
#include "gui/sidebar/layouts_list.h"
#include "gui/sidebar/layouts_list_dialog.h"
#include "gui/sidebar/sidebar.h"
#include "gui/tab_strip.h"
#include "gui/video_input/ptz_input.h"
#include "gui/view_controller.h"
#include "platform/random.h"

namespace {
// The layout's name; none when no layout has this id.
std::optional<std::string> layoutName(const std::string& id) {
    // Copies the name out while the list is read, so the caller keeps a plain string after the
    // read ends; std::nullopt, not an empty string, is what marks an unknown id.
    return readLayouts([&id](const std::vector<LayoutRecord>& layouts) -> std::optional<std::string> {
        const LayoutRecord* l = findLayout(layouts, id);
        if (!l) return std::nullopt;
        return std::string(l->name);
    });
}
}  // namespace

// parts is declared before layoutEditor, so it is initialised first and the editor gets references
// taken from the stored copy.
Layouts::Layouts(const LayoutsParts& given)
    : parts(given), layoutEditor(parts.frame, parts.view, parts.cells, parts.cameras) {
    parts.view.setLayoutHooks(*this);
    // The button flips edit mode from the view's current state; nothing here tracks it separately.
    parts.tabStrip.onToggleEdit = [this] { toggleEditMode(!parts.view.inEditMode()); };
    parts.sidebar.onNewLayout = [this] { newLayout(); };
    parts.sidebar.onRenameLayout = [this](const std::string& id) { renameLayout(id); };
    parts.sidebar.onDeleteLayout = [this](const std::string& id) { deleteLayout(id); };
    // The list's own events are bound before rebuildList fills it for the first time.
    bindLayoutsList(parts.sidebar);
    rebuildList();
}

void Layouts::toggleEditMode(bool on) {
    // The geometry is logged on every toggle, before the editor changes anything on screen.
    logGeometry();
    layoutEditor.toggleEditMode(on);
}

// Where the grid, the layouts list and the tree's first item are on screen:
// for reading a session's log against its screenshots.
void Layouts::logGeometry() {
    const Sidebar& bar = parts.sidebar;
    const wxPoint grid = parts.grid.GetScreenPosition();
    const wxRect list(bar.layoutsList->GetScreenPosition(), bar.layoutsList->GetSize());
    wxRect item;
    wxTreeItemIdValue cookie;
    // With no first item, or no bounding rectangle for it, item stays the default all-zero
    // rectangle and the log shows zeros for it.
    const wxTreeItemId first = bar.tree->GetFirstChild(bar.root, cookie);
    if (first.IsOk() && bar.tree->GetBoundingRect(first, item))
        item.SetPosition(bar.tree->ClientToScreen(item.GetPosition()));
    guiLog("[gui] layout geometry: grid %d,%d list %d,%d %dx%d tree item %d,%d %dx%d\n", grid.x, grid.y, list.x, list.y,
           list.width, list.height, item.x, item.y, item.width, item.height);
}

PlaceholderCell* Layouts::makePlaceholder(GridRegion region) {
    // The grid window is the placeholder's wx parent, which destroys it along with the grid.
    auto* p = new PlaceholderCell(&parts.grid, region);
    // A PTZ key released while the placeholder has the focus still ends the held key.
    parts.ptz.relayKeyUps(p);
    layoutEditor.attach(p);
    return p;
}

void Layouts::newLayout() {
    NewLayoutDialog dialog(&parts.frame);
    // A cancelled dialog creates nothing.
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string id = newGuidString();
    if (!isUsableLayoutId(id)) {
        guiLog("[gui] new layout: no usable id could be made ('%s'); nothing created\n", id.c_str());
        return;
    }
    // Value-initialised, so cell_count is 0: the new layout has no regions and layoutPlaceholders
    // shows each of its rows x cols cells as a 1x1 placeholder.
    LayoutRecord record{};
    copyToFixed(record.id, id);
    copyToFixed(record.name, std::string(dialog.name.utf8_str()));
    record.rows = dialog.rows;
    record.cols = dialog.cols;
    const bool added = editLayouts([&record](std::vector<LayoutRecord>& layouts) {
        // The lambda's false leaves the list unchanged and reports that nothing was added.
        if (static_cast<int>(layouts.size()) >= MAX_LAYOUTS) return false;
        layouts.push_back(record);
        return true;
    });
    guiLog("[gui] new layout %s: %dx%d %s\n", id.c_str(), record.rows, record.cols, added ? "added" : "not added (64 exist)");
    if (!added) return;
    // Only after the list really grew: the sidebar, the saved view and a tab for the new layout,
    // in that order.
    rebuildList();
    parts.view.applyView(VIEW_SAVE);
    parts.view.openLayoutTab(id);
}

void Layouts::renameLayout(const std::string& id) {
    const std::optional<std::string> current = layoutName(id);
    // A layout removed since the menu opened is not asked about.
    if (!current) return;
    const std::string utf8 = askName(&parts.frame, "New name:", "Rename Layout", wxString::FromUTF8(*current));
    // An empty answer leaves the name as it was.
    if (utf8.empty()) return;
    // The layout is looked up again under the edit, since it may have gone between the read and
    // this edit; the lambda then reports false and nothing else runs.
    const bool stored = editLayouts([&id, &utf8](std::vector<LayoutRecord>& layouts) {
        LayoutRecord* l = findLayout(layouts, id);
        if (l) copyToFixed(l->name, utf8);
        return l != nullptr;
    });
    if (!stored) return;
    guiLog("[gui] layout %s renamed\n", id.c_str());
    // Open tabs showing the old name get new titles before the sidebar list is rebuilt.
    parts.view.applyView(VIEW_TITLES);
    rebuildList();
    CoreLink::settingsChanged();
}

void Layouts::deleteLayout(const std::string& id) {
    const std::optional<std::string> name = layoutName(id);
    if (!name) return;
    const wxString question = wxString::Format(
        "Delete layout \"%s\"? Its tab closes; the cameras themselves are unaffected.", wxString::FromUTF8(*name));
    // wxNO_DEFAULT makes No the default button; every answer other than Yes returns.
    if (wxMessageBox(question, "Delete Layout", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, &parts.frame) != wxYES)
        return;
    const bool removed = editLayouts([&id](std::vector<LayoutRecord>& layouts) {
        const LayoutRecord* l = findLayout(layouts, id);
        if (!l) return false;
        // The index comes from the pointer's distance to the start of the vector's storage.
        layouts.erase(layouts.begin() + (l - layouts.data()));
        return true;
    });
    if (!removed) return;
    // A startup layout setting that named the deleted layout is emptied.
    editState([&id](StateSnapshot& s) {
        if (id == fixedText(s.startup_layout)) copyToFixed(s.startup_layout, "");
    });
    guiLog("[gui] layout %s deleted\n", id.c_str());
    rebuildList();
    // An open tab closes and redoes the view itself; otherwise only titles, refresh and save are
    // needed.
    const std::vector<std::string>& tabs = parts.view.openTabKeys();
    const auto open = std::find(tabs.begin(), tabs.end(), id);
    if (open != tabs.end())
        parts.view.closeTab(static_cast<int>(open - tabs.begin()));  // titles, overrides, relayout, status, save
    else
        parts.view.applyView(VIEW_TITLES | VIEW_REFRESH | VIEW_SAVE);
}

void Layouts::rebuildList() {
    // Plain copies of id and name are taken under the read, so the list is filled outside it.
    const auto entries = readLayouts([](const std::vector<LayoutRecord>& layouts) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const LayoutRecord& l : layouts) out.emplace_back(fixedText(l.id), fixedText(l.name));
        return out;
    });
    fillLayoutsList(parts.sidebar, entries);
}
