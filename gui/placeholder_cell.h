#pragma once
// An empty region of a named layout, shown while editing or dragging a camera.
#include <wx/panel.h>

#include "gui/auto_grid.h"

class PlaceholderCell : public wxPanel {
public:
    PlaceholderCell(wxWindow* parent, GridRegion region);
    GridRegion region;

private:
    void onPaint(wxPaintEvent&);
};
