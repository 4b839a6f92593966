#pragma once
// Layout edit mode on the shown named layout: the selection of grid cells
// (click, Ctrl+click, drag), the placeholders' mouse handling, the region menu
// and its commands (clear, merge, split, per-region stream). Every change is
// written into the shared layout list and saved. GUI thread only.
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "gui/auto_grid.h"
#include "gui/layout_edit/layout_edit_rules.h"

class CameraCell;
class CameraViews;
class PlaceholderCell;
class ViewController;
class wxFrame;
class wxMouseEvent;
class wxWindow;

class LayoutEditor {
public:
    // frame: the status bar's texts and the full-screen state.
    LayoutEditor(wxFrame& frame, ViewController& view, const std::vector<CameraCell*>& cells, CameraViews& cameras);

    void toggleEditMode(bool on);
    // Installs the mouse callbacks of a new placeholder.
    void attach(PlaceholderCell* placeholder);
    // Another tab or view is shown: the selection and a drag-select end.
    void viewChanged();
    void toggleRegionSelection(GridRegion region);
    // Right-click on a camera shown in a layout. False when no region holds it.
    bool showRegionMenu(int camera);
    // The region holding a camera in the shown layout; false when none.
    bool regionOfCamera(int camera, GridRegion& out) const;
    void refreshSelection();
    // The shown layout's regions were changed elsewhere (a camera drop): the edit refresh.
    void regionsChanged() { editRefresh(); }

    const CellSelection& selection() const { return selected; }

private:
    void leftDown(PlaceholderCell* p, wxMouseEvent& e);
    void motion(PlaceholderCell* p, wxMouseEvent& e);
    void leftUp(PlaceholderCell* p, wxMouseEvent& e);
    void rightDown(PlaceholderCell* p, wxMouseEvent& e);
    void captureLost(PlaceholderCell* p);
    void endDragSelect();
    void showCellMenu(wxWindow* window, int camera, int x, int y, bool spans);
    void runMenuCommand(int id, int x, int y);
    void merge();
    // Runs the change on the shown layout under the layouts lock; on true, the edit refresh.
    template <class F>
    bool editShownLayout(F&& change);
    void editRefresh();

    wxFrame& frame;
    ViewController& view;
    const std::vector<CameraCell*>& cells;
    CameraViews& cameras;

    CellSelection selected;
    bool dragSelecting = false;
    GridCell dragAnchor = NO_GRID_CELL;
};
