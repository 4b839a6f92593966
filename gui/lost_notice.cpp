#include "gui/lost_notice.h"

#include <algorithm>

#include <gtk/gtk.h>

#include <wx/control.h>
#include <wx/dcbuffer.h>

namespace {
const wxColour BOX_BG(24, 24, 24);
const wxColour BOX_TEXT(240, 240, 240);
constexpr int PAD_X = 12;
constexpr int PAD_Y = 6;
constexpr int MARGIN = 6;  // kept free between the box and the cell's edges

// A native window of its own (or the video's next buffer swap paints over the
// box) that takes no input: clicks, wheel and double-clicks on the box reach
// the video under it as anywhere else on the cell.
void nativeAndInputTransparent(wxWindow* w) {
    GtkWidget* widget = w->GetHandle();
    GdkWindow* gw = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!gw) return;
    gdk_window_ensure_native(gw);
    cairo_region_t* none = cairo_region_create();
    gdk_window_input_shape_combine_region(gw, none, 0, 0);
    if (GtkWidget* inner = w->GetConnectWidget(); inner && inner != widget && gtk_widget_get_window(inner))
        gdk_window_input_shape_combine_region(gtk_widget_get_window(inner), none, 0, 0);
    cairo_region_destroy(none);
}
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
    // Realised only once shown.
    nativeAndInputTransparent(this);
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
