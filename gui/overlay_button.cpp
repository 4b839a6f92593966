/*
 * Draws and drives the small hover-overlay buttons and the REC badge as panels that paint
 * themselves. Each button keeps hovered, pressed and active flags that its mouse handlers set and
 * its paint handler reads, so each change ends in Refresh and one repaint draws the whole state. A
 * click counts only when the left button goes down on the panel and comes up inside it; the mouse
 * capture taken on the press keeps the release coming here even when the pointer has moved off.
 * The badge repaints when its seconds, its starting flag or its blinking colon change.
 */
#include "gui/overlay_button.h"

#include <wx/dcbuffer.h>

// Each button is a 26x26 panel at (x, 2); the glyph coordinates in onPaint assume that size.
OverlayButton::OverlayButton(wxWindow* parent, Glyph g, int x, const wxString& tooltip)
    : wxPanel(parent, wxID_ANY, wxPoint(x, 2), wxSize(26, 26), wxBORDER_NONE), glyph(g) {
    // The paint handler fills every pixel itself, and wxAutoBufferedPaintDC needs this style, so
    // no background erase flickers between paints.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetToolTip(tooltip);
    Bind(wxEVT_PAINT, &OverlayButton::onPaint, this);
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& e) {
        hovered = true;
        Refresh();
        e.Skip();
    });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
        hovered = false;
        // Leaving also cancels the press, so a release after the pointer went out and came back is
        // ignored by the left-up handler.
        pressed = false;
        Refresh();
        e.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
        pressed = true;
        // A capture already held is not taken again: wx stacks captures, and a second one would
        // need a second release.
        if (!HasCapture()) CaptureMouse();
        Refresh();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        if (!pressed) return;
        // The inside test uses the release position; releasing at (30, 10) on the 26-pixel-wide
        // button misses and fires nothing.
        const bool inside = wxRect(GetClientSize()).Contains(e.GetPosition());
        pressed = false;
        if (HasCapture()) ReleaseMouse();
        Refresh();
        // onClick runs last, after the capture is released and the flags reset, so the callback
        // finds the button at rest.
        if (inside && onClick) onClick();
    });
    // Only the press is dropped; no repaint follows until the next hover change.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { pressed = false; });
}

void OverlayButton::setActive(bool on) {
    if (active == on) return;
    active = on;
    Refresh();
}

void OverlayButton::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    const wxColour bg = hovered ? (pressed ? wxColour(14, 99, 156) : wxColour(46, 46, 46)) : wxColour(24, 24, 24);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(bg));
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    const wxColour ink = hovered ? *wxWHITE : wxColour(176, 176, 176);
    dc.SetBrush(wxBrush(ink));
    if (glyph == Snapshot) {
        dc.DrawRectangle(6, 9, 10, 8);
        const wxPoint tri[] = {{15, 12}, {20, 9}, {20, 17}};
        dc.DrawPolygon(3, tri);
    } else if (glyph == Record) {
        dc.SetBrush(wxBrush(hovered ? wxColour(255, 82, 82) : wxColour(229, 57, 53)));
        // Active shows a 10x10 square, inactive a 14x14 circle, both centred near (13, 13).
        if (active)
            dc.DrawRectangle(8, 8, 10, 10);
        else
            dc.DrawEllipse(6, 6, 14, 14);
    } else {
        const wxColour green = hovered ? wxColour(102, 187, 106) : wxColour(67, 160, 71);
        dc.SetBrush(wxBrush(active ? green : ink));
        const wxPoint speaker[] = {{7, 11}, {11, 11}, {16, 6}, {16, 20}, {11, 15}, {7, 15}};
        dc.DrawPolygon(6, speaker);
        if (active) {
            dc.SetPen(wxPen(green, 1));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            // Two arcs around the centre (16, 13), radii about 2.8 and 5.7 pixels, drawn only
            // while active.
            dc.DrawArc(18, 15, 18, 11, 16, 13);
            dc.DrawArc(20, 17, 20, 9, 16, 13);
        }
    }
}

RecBadge::RecBadge(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(150, 22), wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &RecBadge::onPaint, this);
}

void RecBadge::setSeconds(int s) {
    if (s == seconds) return;
    seconds = s;
    Refresh();
}

void RecBadge::setStarting(bool on) {
    if (on == starting) return;
    starting = on;
    Refresh();
}

void RecBadge::toggleColon() {
    colonShown = !colonShown;
    Refresh();
}

// 125 s gives "2:05", 3725 s gives "1:02:05" (3725 / 3600 = 1, 62 % 60 = 2, 3725 % 60 = 5); with
// the colon off, "2 05".
wxString RecBadge::timeText(long s, bool colon) {
    const char* sep = colon ? ":" : " ";
    if (s < 3600) return wxString::Format("%ld%s%02ld", s / 60, sep, s % 60);
    return wxString::Format("%ld%s%02ld%s%02ld", s / 3600, sep, (s / 60) % 60, sep, s % 60);
}

void RecBadge::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(24, 24, 24)));
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    dc.SetBrush(wxBrush(wxColour(229, 57, 53)));
    dc.DrawEllipse(8, (sz.y - 10) / 2, 10, 10);
    dc.SetFont(GetFont().Bold());
    dc.SetTextForeground(*wxWHITE);
    const int y = (sz.y - dc.GetCharHeight()) / 2;
    dc.DrawText("REC", 24, y);
    // The time starts after the width of "REC " in the bold font, so the gap follows the font
    // size.
    dc.DrawText(starting ? wxString("starting") : timeText(seconds, colonShown), 24 + dc.GetTextExtent("REC ").x, y);
}
