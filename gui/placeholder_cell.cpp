#include "gui/placeholder_cell.h"

#include <wx/dcbuffer.h>

#include "gui/theme.h"

PlaceholderCell::PlaceholderCell(wxWindow* parent, GridRegion r)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE), region(r) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PlaceholderCell::onPaint, this);
}

void PlaceholderCell::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    const int W = sz.x, H = sz.y;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(dropTarget ? Theme::buttonHover : wxColour(27, 27, 27)));
    dc.DrawRectangle(0, 0, W, H);
    dc.SetBrush(wxBrush(Theme::accent));
    if (selected) {
        dc.DrawRectangle(0, 0, W, 2);
        dc.DrawRectangle(0, H - 2, W, 2);
        dc.DrawRectangle(0, 2, 2, H - 4);
        dc.DrawRectangle(W - 2, 2, 2, H - 4);
    }
    if (dropTarget) {
        dc.SetPen(wxPen(Theme::accent, 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(1, 1, W - 2, H - 2);
    }
    const int cx = W / 2, cy = H / 2;
    dc.SetPen(wxPen(dropTarget ? Theme::text : Theme::textDisabled));
    dc.DrawLine(cx - 6, cy, cx + 7, cy);
    dc.DrawLine(cx, cy - 6, cx, cy + 7);
}
