/*
 * Implements a slider painted as a track, a filled part and a thumb. The value comes from a click
 * or drag, or from the arrow keys one step at a time, and stays within minValue..maxValue. The
 * track starts 5 px in and is the width minus 10 px long, so the 10 px thumb fits at both ends.
 */
#include "gui/flat_slider.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "gui/theme.h"

namespace {
// A width under 12 gives a length of 1, which keeps the divisions by the track length defined. A
// width of 60 gives 50.
int trackLength(int w) { return w < 12 ? 1 : w - 10; }
}  // namespace

FlatSlider::FlatSlider(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(60, 22), wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(60, 22));
    Bind(wxEVT_PAINT, &FlatSlider::onPaint, this);
    // Capture keeps a drag updating even after the pointer leaves the control.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        dragging = true;
        if (!HasCapture()) CaptureMouse();
        setFromX(e.GetX());
    });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        if (dragging) setFromX(e.GetX());
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
        dragging = false;
        if (HasCapture()) ReleaseMouse();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging = false; });
    Bind(wxEVT_KEY_DOWN, &FlatSlider::onKey, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { Refresh(); e.Skip(); });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { Refresh(); e.Skip(); });
}

// The position is taken from the track's start, limited to 0..L, scaled, and rounded to the
// nearest value. With w 60 and range 1..10, x 30 gives L 50 and p 25, so 1 + (9*25+25)/50 = 6. Any
// x past 55 gives 10.
int FlatSlider::valueAt(int x, int w, int lo, int hi) {
    const int L = trackLength(w);
    const int p = x < 6 ? 0 : x - 5;
    return lo + ((hi - lo) * std::min(L, p) + L / 2) / L;
}

void FlatSlider::setFromX(int x) {
    // Repaints only when the value actually changes.
    const int v = valueAt(x, GetClientSize().x, minValue, maxValue);
    if (v != value) {
        value = v;
        Refresh();
    }
}

void FlatSlider::onKey(wxKeyEvent& e) {
    int v = value;
    switch (e.GetKeyCode()) {
        case WXK_LEFT:
        case WXK_DOWN: v = value - 1; break;
        case WXK_RIGHT:
        case WXK_UP: v = value + 1; break;
        // Other keys pass on, for example Tab for navigation.
        default: e.Skip(); return;
    }
    // Steps beyond either end are clamped, so holding a key at the end changes nothing.
    v = std::clamp(v, minValue, maxValue);
    if (v != value) {
        value = v;
        Refresh();
    }
}

void FlatSlider::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Uses the parent's colour so the control blends into whatever it sits on.
    dc.SetBrush(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : Theme::background));
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    const int L = trackLength(sz.x);
    // The fill length is proportional to the value; the max(1, ...) guards a range where minValue
    // equals maxValue. L 50 with value 5 of 1..10 gives 50*4/9 = 22.
    const int f = L * (value - minValue) / std::max(1, maxValue - minValue);
    dc.SetBrush(wxBrush(Theme::border));
    dc.DrawRectangle(5, sz.y / 2 - 1, L, 3);
    dc.SetBrush(wxBrush(Theme::accent));
    dc.DrawRectangle(5, sz.y / 2 - 1, f, 3);
    dc.SetBrush(wxBrush(Theme::text));
    // The thumb spans f..f+10, which centres it on the track point 5+f. At the maximum it ends
    // flush with the right edge.
    dc.DrawRectangle(f, sz.y / 2 - 5, 10, 11);
    if (FindFocus() == this) {
        dc.SetPen(wxPen(Theme::accent));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, sz.x, sz.y);
    }
}
