#pragma once
// The camera tree's side of a drag: a camera or folder pressed and moved in
// the tree, the drop target under the pointer (into a folder, before or after
// an item, at the end) with its highlight and insertion line. Cameras dragged
// out of the tree go to the main window through the Sidebar's drag callbacks.
#include <wx/gdicmn.h>

class Sidebar;
struct TreeDropTarget;

// Binds the tree's drag events.
void bindTreeDrag(Sidebar& sidebar);
// The target for a camera under a screen point; stored as currentDrop with its marks.
TreeDropTarget cameraDropTarget(Sidebar& sidebar, wxPoint screen);
// The target for a folder (only before or after another folder).
TreeDropTarget folderDropTarget(Sidebar& sidebar, wxPoint screen);
// Forgets currentDrop and removes the highlight and the insertion line.
void clearTreeDrop(Sidebar& sidebar);
