#pragma once
// The status bar: a left text that ends in an ellipsis when too long, then
// the settings text (field 2: what saving the configuration is up to, shown
// only when there is something to tell) and the right text (field 1), each at
// its natural width.
#include <wx/panel.h>
#include <wx/stattext.h>

class StatusPanel : public wxPanel {
public:
    explicit StatusPanel(wxWindow* parent);
    void setText(int field, const wxString& text);
    wxString text(int field) const;
    void applyTheme();

private:
    void onPaint(wxPaintEvent&);
    wxStaticText* label(int field) const;
    wxStaticText* left;
    wxStaticText* settings;
    wxStaticText* right;
};
