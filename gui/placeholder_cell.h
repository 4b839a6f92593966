#pragma once
// An empty region of a named layout, shown while editing or dragging a camera.
// The main window installs the mouse callbacks; the cell only reports.
#include <functional>

#include <wx/panel.h>

#include "gui/auto_grid.h"

class PlaceholderCell : public wxPanel {
public:
    using MouseHandler = std::function<void(PlaceholderCell*, wxMouseEvent&)>;

    PlaceholderCell(wxWindow* parent, GridRegion region);
    GridRegion region;
    MouseHandler onLeftDown;
    MouseHandler onLeftUp;
    MouseHandler onRightDown;
    MouseHandler onMotion;
    // The mouse capture was taken away (another window grabbed it).
    std::function<void(PlaceholderCell*)> onCaptureLost;

    bool selected() const { return selectedMark; }
    bool dropTarget() const { return dropMark; }
    // Repaint only when the mark changes.
    void setSelected(bool on);
    void setDropTarget(bool on);
    // The keyboard focus stays on the grid or a video.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    void onPaint(wxPaintEvent&);
    void forward(const MouseHandler& handler, wxMouseEvent& e);

    bool selectedMark = false;  // its top-left grid cell is in the layout selection
    bool dropMark = false;      // a dragged camera hovers over it
};
