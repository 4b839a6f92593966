#include "gui/sidebar/sidebar_section.h"

#include "gui/flat_button.h"

wxString sectionHeaderLabel(const wxString& title, bool expanded) {
    return wxString::FromUTF8(expanded ? "\u25be " : "\u25b8 ") + title;
}

void SidebarSection::updateHeader() {
    if (header) header->SetLabel(sectionHeaderLabel(title, expanded));
}
