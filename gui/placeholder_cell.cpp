/*
 * Paints an empty layout region as a flat square with a small centred cross, and hands each mouse
 * event it gets to callbacks its owner sets, passing itself so one handler can serve many cells.
 * The selected and drop marks change only the paint and repaint only when they change.
 */
#include "gui/placeholder_cell.h"

#include <wx/dcbuffer.h>

#include "gui/theme.h"

PlaceholderCell::PlaceholderCell(wxWindow* parent, GridRegion r)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE), region(r) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PlaceholderCell::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { forward(onLeftDown, e); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { forward(onLeftUp, e); });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { forward(onRightDown, e); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { forward(onMotion, e); });
    // Capture loss has no mouse event to pass, so only the cell goes to its handler.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (onCaptureLost) onCaptureLost(this);
    });
}

void PlaceholderCell::forward(const MouseHandler& handler, wxMouseEvent& e) {
    if (handler) handler(this, e);
}

void PlaceholderCell::setSelected(bool on) {
    if (on == selectedMark) return;
    selectedMark = on;
    Refresh();
}

void PlaceholderCell::setDropTarget(bool on) {
    if (on == dropMark) return;
    dropMark = on;
    Refresh();
}

void PlaceholderCell::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    const int W = sz.x, H = sz.y;
    dc.SetPen(*wxTRANSPARENT_PEN);
    // A drop target gets a blue tint as well as the accent border.
    dc.SetBrush(wxBrush(dropMark ? wxColour(20, 52, 74) : wxColour(27, 27, 27)));
    dc.DrawRectangle(0, 0, W, H);
    const int cx = W / 2, cy = H / 2;
    dc.SetPen(wxPen(Theme::textDisabled));
    dc.DrawLine(cx - 6, cy, cx + 7, cy);
    dc.DrawLine(cx, cy - 6, cx, cy + 7);
    if (selectedMark || dropMark) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(Theme::accent, 2));
        // The 2-pixel border starts at (1, 1) and spans W - 1 by H - 1 so it stays within the
        // panel's edge.
        dc.DrawRectangle(1, 1, W - 1, H - 1);
    }
}
