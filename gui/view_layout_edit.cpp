// The view's side of layout editing and camera drags: the edit flag, the
// placeholders' visibility, the grid cell under a point and the refresh after
// the shown layout's regions changed.
#include <wx/wx.h>

#include "gui/layout_edit/layout_edit_rules.h"
#include "gui/placeholder_cell.h"
#include "gui/tab_strip.h"
#include "gui/view_controller.h"

void ViewController::setEditMode(bool on) {
    editMode = on;
    LayoutRecord layout;
    const bool shown = currentLayout(layout);
    widgets.tabStrip->setLayoutTab(shown, editMode);
    showPlaceholders(shown);
}

void ViewController::setCameraDragShown(bool on) {
    cameraDragShown = on;
    LayoutRecord layout;
    showPlaceholders(currentLayout(layout));
}

std::pair<int, int> ViewController::gridHitTest(wxPoint p) const {
    LayoutRecord layout;
    if (focusView || !currentLayout(layout)) return NO_GRID_CELL;
    return gridCellAt(gridGeom, {layout.cols, layout.rows}, p.x, p.y);
}

void ViewController::layoutEdited() {
    placeholdersDirty = true;
    relayout();
    sendStreamOverrides();
    updateVisibleCameras();
    updateStatusBar();
}
