/*
 * Draws a button on a plain panel and turns mouse clicks and Space or Enter presses into
 * wxEVT_BUTTON events. The event handlers set the hover, pressed and active flags and ask for a
 * repaint. onPaint chooses the face colour from those flags in the order disabled, pressed,
 * active, hover, normal. A click fires only when a press that started on the button is released
 * inside it, with the mouse captured in between.
 */
#include "gui/flat_button.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "gui/theme.h"

FlatButton::FlatButton(wxWindow* parent, const wxString& text, const wxSize& size, bool left)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
      label(text),
      alignLeft(left) {
    // onPaint fills the whole client area itself, so no background erase is needed.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // A given size also becomes the minimum, which DoGetBestSize never goes below.
    if (size != wxDefaultSize) SetMinSize(size);
    Bind(wxEVT_PAINT, &FlatButton::onPaint, this);
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) { hover = true; Refresh(); });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { hover = false; Refresh(); });
    Bind(wxEVT_LEFT_DOWN, &FlatButton::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &FlatButton::onLeftUp, this);
    // Losing capture mid-press cancels the press. onLeftUp then sees pressed false and fires
    // nothing.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { pressed = false; Refresh(); });
    Bind(wxEVT_KEY_DOWN, &FlatButton::onKeyDown, this);
    // Repaints to add or remove the focus ring; Skip keeps the default focus handling.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { Refresh(); e.Skip(); });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { Refresh(); e.Skip(); });
}

void FlatButton::SetLabel(const wxString& text) {
    label = text;
    Refresh();
}

bool FlatButton::Enable(bool enable) {
    // wxPanel::Enable returns false when the state did not change, so no repaint is needed then.
    const bool changed = wxPanel::Enable(enable);
    if (changed) Refresh();
    return changed;
}

void FlatButton::setActive(bool on) {
    if (active == on) return;
    active = on;
    Refresh();
}

wxSize FlatButton::DoGetBestSize() const {
    wxCoord tw = 0, th = 0;
    GetTextExtent(label, &tw, &th);
    const wxSize min = GetMinSize();
    // The width is the text plus 8 px on each side. The height is 22 for text under 15 px, else
    // the text plus 8. For example, text of 40x13 gives 56x22, unless the minimum size is larger.
    return wxSize(std::max(min.x, tw + 16), std::max(min.y, th < 15 ? 22 : th + 8));
}

void FlatButton::onLeftDown(wxMouseEvent&) {
    if (!IsEnabled()) return;
    pressed = true;
    // Capture makes the release reach this button even when it happens outside it.
    if (!HasCapture()) CaptureMouse();
    Refresh();
}

void FlatButton::onLeftUp(wxMouseEvent& e) {
    if (!pressed) return;
    pressed = false;
    if (HasCapture()) ReleaseMouse();
    Refresh();
    // A release outside the button, or on a button disabled during the press, cancels the click.
    if (IsEnabled() && GetClientRect().Contains(e.GetPosition())) fire();
}

void FlatButton::onKeyDown(wxKeyEvent& e) {
    const int k = e.GetKeyCode();
    // The key fires at once on key down; there is no key-up step.
    if (IsEnabled() && (k == WXK_SPACE || k == WXK_RETURN || k == WXK_NUMPAD_ENTER)) {
        pressed = true;
        Refresh();
        pressed = false;
        fire();
        Refresh();
        return;
    }
    // Other keys pass on, for example Tab for navigation.
    e.Skip();
}

void FlatButton::fire() {
    // The event carries the button's id and the button itself as its source. It is processed at
    // once, starting at the button's own handler, and as a command event it can propagate to the
    // parents.
    wxCommandEvent ev(wxEVT_BUTTON, GetId());
    ev.SetEventObject(this);
    GetEventHandler()->ProcessEvent(ev);
}

void FlatButton::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    const wxColour face = !IsEnabled() ? Theme::background
                          : pressed    ? Theme::buttonPressed
                          : active     ? Theme::accent
                          : hover      ? Theme::buttonHover
                                       : Theme::buttonFace;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(face));
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    // The border is drawn second, with a transparent brush, so it outlines the face already
    // filled.
    dc.SetPen(wxPen(Theme::border));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsEnabled() ? (active ? *wxWHITE : Theme::text) : Theme::textDisabled);
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(label, &tw, &th);
    // Left-aligned text starts 8 px in, matching the padding in DoGetBestSize. Otherwise the text
    // is centred horizontally; it is always centred vertically.
    dc.DrawText(label, alignLeft ? 8 : (sz.x - tw) / 2, (sz.y - th) / 2);
    // The focus ring sits one pixel inside the border.
    if (FindFocus() == this) {
        dc.SetPen(wxPen(Theme::accent));
        dc.DrawRectangle(1, 1, sz.x - 2, sz.y - 2);
    }
}
