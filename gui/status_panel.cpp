/*
 * A status bar made of three labels in one horizontal sizer. The left label stretches and ends in
 * an ellipsis, the settings label sits in the middle and the right label takes its natural width.
 * setText and text pick a label by field number, and setText re-lays out the row after each
 * change. applyTheme copies Theme colours onto the panel and labels. onPaint fills the background
 * and draws a border line along the top edge.
 */
#include "gui/status_panel.h"

#include <wx/dcbuffer.h>
#include <wx/sizer.h>

#include "gui/theme.h"

StatusPanel::StatusPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    // wxBG_STYLE_PAINT lets wxAutoBufferedPaintDC work without the system erasing first; onPaint
    // clears the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(-1, 22));
    left = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                            wxST_ELLIPSIZE_END | wxST_NO_AUTORESIZE);
    settings = new wxStaticText(this, wxID_ANY, "");
    settings->Hide();
    right = new wxStaticText(this, wxID_ANY, "");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    row->Add(settings, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    row->Add(right, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxLEFT, 6);
    SetSizer(row);
    Bind(wxEVT_PAINT, &StatusPanel::onPaint, this);
}

// Field 0 is the left label and field 2 the settings label; field 1 and every other value fall
// through to the right label.
wxStaticText* StatusPanel::label(int field) const { return field == 0 ? left : field == 2 ? settings : right; }

void StatusPanel::setText(int field, const wxString& t) {
    wxStaticText* shown = label(field);
    // The label is set only when it differs, which spares a label change when the same text is
    // posted again; SetLabelText shows '&' literally.
    if (shown->GetLabelText() != t) shown->SetLabelText(t);
    // Hiding an empty settings label also removes its 12 px left gap from the sizer's row.
    if (shown == settings) settings->Show(!t.empty());
    // Natural widths of the settings and right labels change with their text, so the sizer has to
    // recompute positions after every set.
    Layout();
}

wxString StatusPanel::text(int field) const { return label(field)->GetLabelText(); }

void StatusPanel::applyTheme() {
    SetBackgroundColour(Theme::background);
    for (wxStaticText* t : {left, settings, right}) {
        t->SetForegroundColour(Theme::textDim);
        t->SetBackgroundColour(Theme::background);
    }
    Refresh();
}

void StatusPanel::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(wxPen(Theme::border));
    // A single line along y 0, spanning the full width, separates the bar from the content above
    // it.
    dc.DrawLine(0, 0, sz.x, 0);
}
