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
    dc.SetBrush(wxBrush(wxColour(27, 27, 27)));
    dc.DrawRectangle(0, 0, W, H);
    const int cx = W / 2, cy = H / 2;
    dc.SetPen(wxPen(Theme::textDisabled));
    dc.DrawLine(cx - 6, cy, cx + 7, cy);
    dc.DrawLine(cx, cy - 6, cx, cy + 7);
}
