#include "gui/lost_notice.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcbuffer.h>

namespace {
const wxColour BOX_BG(24, 24, 24);
const wxColour BOX_TEXT(240, 240, 240);
constexpr int PAD_X = 12;
constexpr int PAD_Y = 6;
constexpr int MARGIN = 6;  // kept free between the box and the cell's edges
}  // namespace

LostNotice::LostNotice(wxWindow* video) : wxPanel(video, wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(GetFont().Bold());
    Bind(wxEVT_PAINT, &LostNotice::onPaint, this);
    Hide();
}

void LostNotice::showText(const wxString& text) {
    full = text;
    if (full.empty()) {
        Hide();
        return;
    }
    place();
    Show();
    Raise();
    Refresh();
}

void LostNotice::place() {
    if (full.empty()) return;
    const wxSize area = GetParent()->GetClientSize();
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int room = std::max(0, area.x - 2 * MARGIN - 2 * PAD_X);
    shown = wxControl::Ellipsize(full, dc, wxELLIPSIZE_END, room);
    const wxSize text = dc.GetTextExtent(shown);
    const int w = std::min(text.x + 2 * PAD_X, std::max(0, area.x - 2 * MARGIN));
    const int h = text.y + 2 * PAD_Y;
    SetSize((area.x - w) / 2, (area.y - h) / 2, w, h);
    Refresh();
}

void LostNotice::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(BOX_BG));
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    dc.SetFont(GetFont());
    dc.SetTextForeground(BOX_TEXT);
    const wxSize text = dc.GetTextExtent(shown);
    dc.DrawText(shown, (sz.x - text.x) / 2, (sz.y - text.y) / 2);
}
