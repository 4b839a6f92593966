/*
 * Appends an automatic check item, an optional separator, and then one check item per profile,
 * with ids counting up from firstId.
 */
#include "gui/stream_menu_items.h"

#include <algorithm>

#include <wx/menu.h>

#include "gui/command_ids.h"
#include "gui/ui_text.h"

void appendStreamChoices(wxMenu& menu, int autoId, const wxString& autoLabel, int firstId,
                         const std::vector<std::string>& names, int chosen, bool separated) {
    // At most MAX_STREAM_ITEMS profiles are listed; a chosen index beyond that cap leaves every
    // profile item unchecked.
    const int n = std::min(static_cast<int>(names.size()), MAX_STREAM_ITEMS);
    menu.AppendCheckItem(autoId, autoLabel)->Check(chosen < 0);
    // No separator is added when there are no profiles to follow it.
    if (separated && n > 0) menu.AppendSeparator();
    for (int i = 0; i < n; ++i)
        menu.AppendCheckItem(firstId + i, wxString::FromUTF8(escapeMenuLabel(names[static_cast<size_t>(i)])))
            ->Check(i == chosen);
}
