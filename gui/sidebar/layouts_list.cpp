/*
 * Connects the Layouts list box to the Sidebar. fillLayoutsList keeps s.layoutKeys parallel to the
 * list rows, so keyAt maps a row index to its key. Every action reads that key and leaves through
 * a Sidebar callback. Double-click and Enter open the selected key as a tab. Right-click and the
 * context-menu key both show one menu, whose commands are deferred with CallAfter.
 */
#include "gui/sidebar/layouts_list.h"

#include <wx/wx.h>

#include "gui/command_ids.h"
#include "gui/sidebar/sidebar.h"
#include "gui/tab_keys.h"

namespace {
std::string keyAt(const Sidebar& s, int index) {
    // An index out of range, including the -1 that GetSelection returns with no selection, gives
    // "", which the callers treat as no entry.
    if (index < 0 || index >= static_cast<int>(s.layoutKeys.size())) return {};
    return s.layoutKeys[static_cast<size_t>(index)];
}

void openSelected(Sidebar& s) {
    const std::string key = selectedLayoutKey(s);
    // With nothing selected, no tab is opened.
    if (!key.empty()) fireCallback(s.onOpenTab, key);
}
}  // namespace

std::string selectedLayoutKey(const Sidebar& s) { return keyAt(s, s.layoutsList->GetSelection()); }

void bindLayoutsList(Sidebar& s) {
    wxListBox* list = s.layoutsList;
    list->Bind(wxEVT_LISTBOX_DCLICK, [&s](wxCommandEvent&) { openSelected(s); });
    list->Bind(wxEVT_KEY_DOWN, [&s](wxKeyEvent& e) {
        // Any other key is skipped on so the list keeps its normal keyboard navigation.
        if (e.GetKeyCode() != WXK_RETURN && e.GetKeyCode() != WXK_NUMPAD_ENTER) {
            e.Skip();
            return;
        }
        openSelected(s);
    });
    list->Bind(wxEVT_RIGHT_DOWN, [&s, list](wxMouseEvent& e) {
        const int index = list->HitTest(e.GetPosition());
        // A right-click first selects the row under the pointer, so the menu and the selection
        // agree. A click on empty space passes -1, and the menu then offers only New Layout.
        if (index != wxNOT_FOUND) list->SetSelection(index);
        showLayoutContextMenu(s, index == wxNOT_FOUND ? -1 : index);
    });
    // The keyboard context-menu key uses the current selection, because there is no click position
    // to test.
    list->Bind(wxEVT_CONTEXT_MENU, [&s, list](wxContextMenuEvent&) { showLayoutContextMenu(s, list->GetSelection()); });
}

void fillLayoutsList(Sidebar& s, const std::vector<std::pair<std::string, std::string>>& layouts) {
    s.layoutsList->Clear();
    s.layoutKeys.clear();
    s.layoutsList->Append("All Cameras");
    // Row 0 is always All Cameras, so every later row's key sits at the same index in layoutKeys.
    s.layoutKeys.push_back(ALL_TAB_KEY);
    for (const auto& [id, name] : layouts) {
        s.layoutsList->Append(wxString::FromUTF8(name));
        s.layoutKeys.push_back(id);
    }
}

void showLayoutContextMenu(Sidebar& s, int index) {
    const std::string key = keyAt(s, index);
    wxMenu menu;
    menu.Append(ID_NEW_LAYOUT, "New Layout...");
    // All Cameras and the no-entry case get no Rename or Delete, and the same check guards the
    // chosen command below.
    const bool named = !key.empty() && key != ALL_TAB_KEY;
    if (named) {
        menu.Append(ID_RENAME_LAYOUT, "Rename...");
        menu.Append(ID_DELETE_LAYOUT, "Delete");
    }
    wxListBox* list = s.layoutsList;
    const int chosen = list->GetPopupMenuSelectionFromUser(menu, list->ScreenToClient(wxGetMousePosition()));
    // The command runs after the list's own event handling: it may show dialogs and refill the list.
    if (chosen == ID_NEW_LAYOUT)
        s.CallAfter([&s] { fireCallback(s.onNewLayout); });
    else if (chosen == ID_RENAME_LAYOUT && named)
        s.CallAfter([&s, key] { fireCallback(s.onRenameLayout, key); });
    else if (chosen == ID_DELETE_LAYOUT && named)
        s.CallAfter([&s, key] { fireCallback(s.onDeleteLayout, key); });
}
