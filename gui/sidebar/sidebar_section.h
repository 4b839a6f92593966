#pragma once
// One collapsible section of the sidebar: a header button over a content
// window. ThemedContent is what a section's content implements when it has
// colours of its own to follow the theme.
#include <wx/string.h>

class FlatButton;
class wxWindow;

struct SidebarSection {
    wxString title;
    FlatButton* header = nullptr;
    wxWindow* content = nullptr;  // none until set
    int stretch = 0;              // share of the free height the content takes
    bool expanded = true;         // changed by header clicks only, not saved
    bool shown = true;

    // Header label from expanded and title.
    void updateHeader();
};

// "▾ title" when expanded, "▸ title" when collapsed.
wxString sectionHeaderLabel(const wxString& title, bool expanded);

// A section content with colours of its own; the sidebar calls applyTheme at
// construction and after a theme switch.
class ThemedContent {
public:
    virtual ~ThemedContent() = default;
    virtual void applyTheme() = 0;
};
