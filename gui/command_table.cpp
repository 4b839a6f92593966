/*
 * Builds the main window's menu bar, its event bindings and its item marks from one table of
 * CommandRow records. buildMenuBar first creates the top menus in the given order, then walks the
 * rows and creates a submenu the first time a "title/submenu" path appears. bindCommands attaches
 * handlers by id, and syncCommandMarks later re-reads the enabled and checked predicates to update
 * items that already exist. A row with a null menu gets a binding but no item.
 */
#include "gui/command_table.h"

#include <map>
#include <string>

namespace {
// A row with no enabled predicate counts as enabled exactly when it has a handler, so a
// handler-less row shows as a disabled item.
bool isEnabled(const CommandRow& row) { return row.enabled ? row.enabled() : static_cast<bool>(row.handler); }

wxString itemText(const CommandRow& row) {
    wxString text = wxString::FromUTF8(row.label);
    // The tab separates label from accelerator, the form wxWidgets reads as a shortcut: "Open"
    // with "Ctrl+O" gives "Open\tCtrl+O".
    if (row.accelerator[0] != '\0') text += "\t" + wxString::FromUTF8(row.accelerator);
    return text;
}

void appendItem(wxMenu* menu, const CommandRow& row) {
    const wxItemKind kind = row.kind == CommandKind::Check   ? wxITEM_CHECK
                            : row.kind == CommandKind::Radio ? wxITEM_RADIO
                                                             : wxITEM_NORMAL;
    menu->Append(row.id, itemText(row), wxString::FromUTF8(row.help), kind);
}
}  // namespace

wxMenuBar* buildMenuBar(const std::vector<const char*>& menuOrder, const std::vector<CommandRow>& rows) {
    std::map<std::string, wxMenu*> menus;  // by title, and by "title/submenu"
    auto* bar = new wxMenuBar;
    for (const char* title : menuOrder) {
        menus[title] = new wxMenu;
        bar->Append(menus[title], wxString::FromUTF8(title));
    }
    for (const CommandRow& row : rows) {
        if (!row.menu) continue;
        const std::string path = row.menu;
        const size_t slash = path.find('/');
        // at() throws when the part before the slash is not in menuOrder; with no slash, substr(0,
        // npos) is the whole path, so the parent is the top menu itself.
        wxMenu* parent = menus.at(path.substr(0, slash));
        // A reference into the map: a top title finds its existing menu, while a new
        // "title/submenu" path inserts null, which the branch below fills.
        wxMenu*& menu = menus[path];
        if (!menu) {  // a submenu, placed where its first row is
            menu = new wxMenu;
            // On a submenu's first row the separator goes into the parent, before the submenu
            // entry.
            if (row.separatorBefore) parent->AppendSeparator();
            // "View/Layout" gives the submenu title "Layout".
            parent->AppendSubMenu(menu, wxString::FromUTF8(path.substr(slash + 1)));
        } else if (row.separatorBefore) {
            menu->AppendSeparator();
        }
        appendItem(menu, row);
        if (!isEnabled(row)) menu->Enable(row.id, false);
    }
    return bar;
}

void bindCommands(wxEvtHandler& window, const std::vector<CommandRow>& rows) {
    for (const CommandRow& row : rows)
        if (row.handler) window.Bind(wxEVT_MENU, row.handler, row.id);
}

void syncCommandMarks(wxMenuBar* bar, const std::vector<CommandRow>& rows) {
    if (!bar) return;
    for (const CommandRow& row : rows) {
        // FindItem searches the whole bar, submenus included.
        wxMenuItem* item = row.menu ? bar->FindItem(row.id) : nullptr;
        if (!item) continue;
        const bool enabled = isEnabled(row);
        if (item->IsEnabled() != enabled) item->Enable(enabled);
        if (!row.checked) continue;
        const bool on = row.checked();
        // A check item follows the predicate both ways; a radio item is only set on, since
        // checking it unchecks the rest of its group.
        if (row.kind == CommandKind::Check || on) item->Check(on);
    }
}
