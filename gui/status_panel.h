#pragma once
// The two-part status bar: a left text that ends in an ellipsis when too long
// and a right text at its natural width.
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
    wxStaticText* left;
    wxStaticText* right;
};
