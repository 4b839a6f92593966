#pragma once
// What the view controller asks of the parts around it: the window it lives
// in (menu marks, the sidebar's visibility, the panels that follow the
// selection) and layout editing (the placeholders of a shown layout's empty
// regions). GUI thread only.
#include "gui/auto_grid.h"

class PlaceholderCell;

class ViewHost {
public:
    // The menu marks follow the view's state.
    virtual void syncMenuChecks() = 0;
    // The sidebar is shown when allowed (not full screen) and the user has it on.
    virtual void showSidebar(bool allowed) = 0;
    // The selection moved to this camera (-1: none): the panels that show it follow.
    virtual void cameraSelected(int camera) = 0;
    // A recording start of this camera is being prepared and the core has not
    // taken it yet: the camera counts as shown, so a view change does not
    // pause it under the start.
    virtual bool recordStartPreparing(int camera) = 0;

protected:
    ~ViewHost() = default;
};

class ViewLayoutHooks {
public:
    // A placeholder for an empty region of the shown layout, on the grid, with its input wired.
    virtual PlaceholderCell* makePlaceholder(GridRegion region) = 0;
    // Another tab or view is shown.
    virtual void layoutViewChanged() = 0;

protected:
    ~ViewLayoutHooks() = default;
};
