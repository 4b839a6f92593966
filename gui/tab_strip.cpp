/*
 * A custom-painted tab strip whose tab and button rectangles are cached by computeGeometry.
 * Resizing, setEntries, setLayoutTab and setPageArrows mark that cache dirty, and every hit test
 * or paint rebuilds it first when needed. The mouse handlers keep hover state for painting and
 * press state for clicks. A press captures the mouse, and the release fires onSelect, onClose,
 * onToggleEdit, onPrevPage or onNextPage only when it lands on the same target. Painting reads the
 * shared Theme colours.
 */
#include "gui/tab_strip.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>

#include "gui/command_ids.h"
#include "gui/theme.h"

TabStrip::TabStrip(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 28), wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(-1, 28));
    Bind(wxEVT_PAINT, &TabStrip::onPaint, this);
    // Skip lets the default size handling run as well; the geometry itself is rebuilt lazily.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        geometryDirty = true;
        e.Skip();
    });
    Bind(wxEVT_MOTION, &TabStrip::onMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &TabStrip::onLeave, this);
    Bind(wxEVT_LEFT_DOWN, &TabStrip::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &TabStrip::onLeftUp, this);
    Bind(wxEVT_MIDDLE_UP, &TabStrip::onMiddleUp, this);
    Bind(wxEVT_RIGHT_UP, &TabStrip::onRightUp, this);
    // Clearing every press flag when capture is lost means a later release fires no callback.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        pressedIndex = -1;
        pressedClose = false;
        editPressed = false;
        pressedArrow = 0;
    });
}

void TabStrip::setEntries(std::vector<TabEntry> list, int active) {
    entries = std::move(list);
    // The active index is clamped to the last tab; an empty list or a negative index gives 0.
    activeIndex = (entries.empty() || active < 0) ? 0 : std::min(active, count() - 1);
    hoverIndex = -1;
    hoverClose = false;
    geometryDirty = true;
    Refresh();
}

void TabStrip::setLayoutTab(bool layout, bool edit) {
    if (layout == layoutTab && edit == editOn) return;
    layoutTab = layout;
    editOn = edit;
    geometryDirty = true;
    Refresh();
}

void TabStrip::setPageArrows(bool shown) {
    if (shown == showPageArrows) return;
    showPageArrows = shown;
    geometryDirty = true;
    Refresh();
}

void TabStrip::computeGeometry() {
    if (!geometryDirty) return;
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    tabRects.clear();
    closeRects.clear();
    int x = 0;
    for (const TabEntry& e : entries) {
        const int t = dc.GetTextExtent(e.title).x;
        // A tab is its text width plus 40 px up to a text width of 160, and a flat 200 px beyond
        // that. Text 100 px wide gives a 140 px tab, and 170 px gives 200 px with the title
        // ellipsized when painted.
        const int w = t < 160 ? t + 40 : 200;
        tabRects.emplace_back(x, 0, w, 28);
        // The close box is 16 px square, 24 px in from the tab's right edge and vertically centred
        // in the 28 px row.
        closeRects.emplace_back(x + w - 24, 6, 16, 16);
        x += w;
    }
    // The width is floored at 6 so the right-aligned buttons keep sane coordinates on a zero-width
    // strip.
    const int W = std::max(6, GetClientSize().x);
    editRect = wxRect();
    if (layoutTab) {
        const int e = dc.GetTextExtent("Edit").x;
        // The Edit button is the text plus 20 px wide and ends 6 px from the right edge: x = W - e
        // - 26 and the right edge is W - 6.
        editRect = wxRect(W - e - 26, 4, e + 20, 20);
    }
    prevRect = nextRect = wxRect();
    if (showPageArrows) {
        // Each arrow is 28 px wide with a 2 px gap: next covers W-34..W-6 and prev covers
        // W-64..W-36.
        nextRect = wxRect(W - 34, 4, 28, 20);
        prevRect = wxRect(W - 64, 4, 28, 20);
    }
    geometryDirty = false;
}

int TabStrip::hitTab(wxPoint p, bool* onCloseBox) {
    computeGeometry();
    for (size_t i = 0; i < tabRects.size(); ++i) {
        const wxRect& r = tabRects[i];
        // Only x is tested, and each tab's last pixel column is excluded. The close box is checked
        // at y 14, its vertical middle, so the full column height above and below the box counts
        // as the close box.
        if (p.x >= r.x && p.x < r.x + r.width - 1) {
            if (onCloseBox) *onCloseBox = closeRects[i].Contains(wxPoint(p.x, 14));
            return static_cast<int>(i);
        }
    }
    if (onCloseBox) *onCloseBox = false;
    return -1;
}

void TabStrip::onMotion(wxMouseEvent& e) {
    bool close = false;
    const int tab = hitTab(e.GetPosition(), &close);
    const bool edit = layoutTab && editRect.Contains(e.GetPosition());
    int arrow = 0;
    // 1 means the previous arrow, 2 the next arrow and 0 neither; the same codes are used in
    // pressedArrow.
    if (showPageArrows) arrow = prevRect.Contains(e.GetPosition()) ? 1 : nextRect.Contains(e.GetPosition()) ? 2 : 0;
    // A repaint happens only when some hover target actually changes, not on every mouse move.
    if (tab != hoverIndex || close != hoverClose || edit != hoverEdit || arrow != hoverArrow) {
        hoverIndex = tab;
        hoverClose = close;
        hoverEdit = edit;
        hoverArrow = arrow;
        Refresh();
    }
}

void TabStrip::onLeave(wxMouseEvent& e) {
    if (hoverIndex != -1 || hoverClose || hoverEdit || hoverArrow) {
        hoverIndex = -1;
        hoverClose = false;
        hoverEdit = false;
        hoverArrow = 0;
        Refresh();
    }
    e.Skip();
}

void TabStrip::onLeftDown(wxMouseEvent& e) {
    computeGeometry();
    const wxPoint p = e.GetPosition();
    bool close = false;
    int tab = -1;
    // Arrows and the Edit button are tested before tabs, so a button drawn over a tab takes the
    // press.
    if (showPageArrows && prevRect.Contains(p)) {
        pressedArrow = 1;
    } else if (showPageArrows && nextRect.Contains(p)) {
        pressedArrow = 2;
    } else if (layoutTab && editRect.Contains(p)) {
        editPressed = true;
    } else if ((tab = hitTab(p, &close)) >= 0) {
        pressedIndex = tab;
        pressedClose = close;
    } else {
        return;
    }
    // Capture ensures the release arrives here even if the pointer has left the strip.
    if (!HasCapture()) CaptureMouse();
}

void TabStrip::onLeftUp(wxMouseEvent& e) {
    if (HasCapture()) ReleaseMouse();
    const wxPoint p = e.GetPosition();
    // The press state is copied and reset before any callback runs, so a callback that calls
    // setEntries or rebuilds the strip finds it idle.
    const int arrow = pressedArrow;
    const bool edit = editPressed;
    const int tab = pressedIndex;
    const bool close = pressedClose;
    pressedArrow = 0;
    editPressed = false;
    pressedIndex = -1;
    pressedClose = false;
    if (arrow == 1 && prevRect.Contains(p)) {
        if (onPrevPage) onPrevPage();
    } else if (arrow == 2 && nextRect.Contains(p)) {
        if (onNextPage) onNextPage();
    } else if (edit && editRect.Contains(p)) {
        if (onToggleEdit) onToggleEdit();
    } else if (tab >= 0) {
        bool upClose = false;
        // Releasing over a different tab, or over no tab, cancels the click.
        if (hitTab(p, &upClose) != tab) return;
        // A press and release both on the close box closes the tab, and a press on the title
        // selects it. A press on the close box released on the title does nothing.
        if (close && upClose) {
            if (onClose) onClose(tab);
        } else if (!close) {
            if (onSelect) onSelect(tab);
        }
    }
}

void TabStrip::onMiddleUp(wxMouseEvent& e) {
    // A middle click closes a tab on release alone, without any press tracking.
    const int tab = hitTab(e.GetPosition(), nullptr);
    if (tab >= 0 && onClose) onClose(tab);
}

void TabStrip::onRightUp(wxMouseEvent& e) {
    const int tab = hitTab(e.GetPosition(), nullptr);
    if (tab < 0) return;
    wxMenu menu;
    menu.Append(ID_CLOSE_TAB, "Close Tab");
    // GetPopupMenuSelectionFromUser runs the menu modally and returns the chosen id, so the close
    // happens only after the menu has been dismissed.
    if (GetPopupMenuSelectionFromUser(menu, e.GetPosition()) == ID_CLOSE_TAB && onClose) onClose(tab);
}

void TabStrip::onPaint(wxPaintEvent&) {
    computeGeometry();
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    dc.SetFont(GetFont());
    const int ch = dc.GetCharHeight();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(Theme::background));
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    // tabRects and closeRects were just rebuilt from entries by computeGeometry, so they hold one
    // rectangle per entry.
    for (size_t i = 0; i < entries.size(); ++i) {
        const wxRect& r = tabRects[i];
        const bool active = static_cast<int>(i) == activeIndex;
        const bool hover = static_cast<int>(i) == hoverIndex;
        dc.SetPen(*wxTRANSPARENT_PEN);
        // The active tab uses the surface colour and a 2 px accent bar along its top; hover
        // shading applies only to inactive tabs.
        dc.SetBrush(wxBrush(active ? Theme::surface : hover ? Theme::buttonHover : Theme::buttonFace));
        dc.DrawRectangle(r);
        if (active) {
            dc.SetBrush(wxBrush(Theme::accent));
            dc.DrawRectangle(r.x, r.y, r.width, 2);
        }
        dc.SetTextForeground(active ? Theme::text : Theme::textDim);
        // The title gets the tab width minus 40 px, which is 160 px on a 200 px tab and leaves
        // room for the left padding and the close box.
        const wxString title = wxControl::Ellipsize(entries[i].title, dc, wxELLIPSIZE_END, std::max(0, r.width - 40));
        dc.DrawText(title, r.x + 10, r.y + (28 - ch) / 2);
        const wxRect& c = closeRects[i];
        const bool onClose = hover && hoverClose;
        if (onClose) {
            dc.SetBrush(wxBrush(Theme::buttonPressed));
            dc.DrawRectangle(c);
        }
        dc.SetPen(wxPen(onClose ? Theme::text : Theme::textDim));
        dc.DrawLine(c.x + 4, c.y + 4, c.x + 12, c.y + 12);
        dc.DrawLine(c.x + 12, c.y + 4, c.x + 4, c.y + 12);
        dc.SetPen(wxPen(Theme::border));
        // The separator sits 2 px inside the tab's right edge, where hitTab's exclusion of the
        // last column begins.
        dc.DrawLine(r.x + r.width - 2, r.y + 5, r.x + r.width - 2, r.y + r.height - 6);
    }
    // Fill precedence: pressed while hovered beats everything, then on (accent with white text),
    // then hover, then the plain face.
    auto drawButton = [&](const wxRect& r, const wxString& glyph, bool hover, bool pressed, bool on) {
        wxColour fill = on ? Theme::accent : hover ? Theme::buttonHover : Theme::buttonFace;
        if (hover && pressed) fill = Theme::buttonPressed;
        dc.SetBrush(wxBrush(fill));
        dc.SetPen(wxPen(Theme::border));
        dc.DrawRectangle(r);
        dc.SetTextForeground(on ? *wxWHITE : hover ? Theme::text : Theme::textDim);
        const wxSize t = dc.GetTextExtent(glyph);
        dc.DrawText(glyph, r.x + (r.width - t.x) / 2, r.y + (r.height - t.y) / 2);
    };
    if (showPageArrows) {
        // The arrow glyphs are single angle quotation marks, written as UTF-8 escapes.
        drawButton(prevRect, wxString::FromUTF8("\u2039"), hoverArrow == 1, pressedArrow == 1, false);
        drawButton(nextRect, wxString::FromUTF8("\u203a"), hoverArrow == 2, pressedArrow == 2, false);
    }
    if (layoutTab && editRect.width > 0) drawButton(editRect, "Edit", hoverEdit, editPressed, editOn);
    dc.SetPen(wxPen(Theme::border));
    dc.DrawLine(0, sz.y - 1, sz.x, sz.y - 1);
}
