#pragma once
// The stream choices of a popup menu: an automatic item, then one item per
// profile name, with exactly the real choice marked.
#include <string>
#include <vector>

class wxMenu;
class wxString;

// chosen: the profile index in use, -1 for automatic. separated: a separator
// between the automatic item and the profiles. The items are check items
// marked by hand: GTK ends a radio group at a separator, which would leave
// the automatic item and the first profile both marked.
void appendStreamChoices(wxMenu& menu, int autoId, const wxString& autoLabel, int firstId,
                         const std::vector<std::string>& names, int chosen, bool separated);
