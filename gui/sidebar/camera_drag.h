#pragma once
// Dragging a camera from the camera tree or from its region of the shown
// layout: the floating name label, the hover marks on regions and cells, the
// tree's drop marks, and the drop that puts the camera into a region or a
// place in the tree. The program's own drag: the window that started it holds
// the mouse and reports motion and the end here. GUI thread only.
#include <functional>
#include <vector>

#include <wx/gdicmn.h>

#include "gui/layout_edit/layout_edit_rules.h"

class CameraCell;
class DeviceTree;
class LayoutEditor;
class PtzInput;
class Sidebar;
class VideoPanel;
class ViewController;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxPopupWindow;
class wxWindow;

// The parts of the window a drag works with.
struct CameraDragParts {
    wxWindow& frame;  // the name label's parent
    wxWindow& grid;
    ViewController& view;
    const std::vector<CameraCell*>& cells;
    LayoutEditor& editor;
    const PtzInput& ptz;  // an armed area zoom owns a press on the video
    Sidebar& sidebar;     // the tree drags start in and drops land in
    DeviceTree& tree;
};

class CameraDrag {
public:
    // Installs the sidebar's drag callbacks and the tree's drag events.
    explicit CameraDrag(const CameraDragParts& parts);
    ~CameraDrag();
    CameraDrag(const CameraDrag&) = delete;
    CameraDrag& operator=(const CameraDrag&) = delete;

    void begin(int camera);
    void move(wxPoint screen);
    // The drag ends: dropped over the tree, the camera takes the place marked
    // there; over the grid, the region under the point.
    void finish(wxPoint screen, bool dropped);

    // A camera shown in a layout region is dragged from its video: press,
    // 5-pixel threshold, release or capture loss.
    void bindVideo(VideoPanel* video);

private:
    // Ends the drag and removes its marks; returns the camera when it was dropped (-1 otherwise).
    int end(bool dropped);
    // Puts the camera into the region of the shown layout under the point.
    void dropOnGrid(int camera, wxPoint screen);
    void videoLeftDown(VideoPanel* video, wxMouseEvent& e);
    void videoMotion(VideoPanel* video, wxMouseEvent& e);
    void videoLeftUp(VideoPanel* video, wxMouseEvent& e);
    void videoCaptureLost(VideoPanel* video);
    void showLabel(int camera);
    void setHover(GridCell cell);

    const CameraDragParts parts;
    ViewController& view;
    const std::vector<CameraCell*>& cells;
    LayoutEditor& editor;

    int draggedCamera = -1;
    wxPopupWindow* dragLabel = nullptr;
    GridCell dragHoverCell = NO_GRID_CELL;
    // A press on a camera in a layout region that may become a drag.
    int dragCandidate = -1;
    wxPoint dragStartScreen;
    VideoPanel* dragCaptureWindow = nullptr;  // the video holding the mouse during a region drag
};
