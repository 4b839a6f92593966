#pragma once
// The menu commands of the main window, one row each: the menu bar, the event
// bindings and the menu marks are all built from the rows. A new command is a
// row and its handler.
#include <functional>
#include <vector>

#include <wx/event.h>
#include <wx/menu.h>

enum class CommandKind { Normal, Check, Radio };

struct CommandRow {
    int id;
    // Menu title, or "title/submenu title"; null for a command without a menu
    // item (reached by key only).
    const char* menu;
    const char* label;
    const char* accelerator;  // "" for none
    const char* help;         // "" for none
    CommandKind kind = CommandKind::Normal;
    bool separatorBefore = false;
    // Null: the command is not part of this build; its item stays, disabled.
    std::function<void(wxCommandEvent&)> handler = nullptr;
    std::function<bool()> enabled = nullptr;  // null: enabled when there is a handler
    std::function<bool()> checked = nullptr;  // check and radio items
};

// The menu bar: the menus in the given order (a title without rows gives an
// empty menu), each holding its rows in table order.
wxMenuBar* buildMenuBar(const std::vector<const char*>& menuOrder, const std::vector<CommandRow>& rows);
// Binds every row's handler to its id on the window.
void bindCommands(wxEvtHandler& window, const std::vector<CommandRow>& rows);
// Sets the enabled state and the check marks of the items from the predicates;
// items that cannot be found are skipped. A radio item is only ever checked
// (its group unchecks the others).
void syncCommandMarks(wxMenuBar* bar, const std::vector<CommandRow>& rows);
