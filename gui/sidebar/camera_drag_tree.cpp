/*
 * Runs the tree half of a drag on the Sidebar's shared state: dragging, dragCamera, dragFolder,
 * currentDrop, highlightedItem and dropLine. A begin-drag event on an item records what is dragged
 * and captures the mouse. Motion then either computes a folder target here or passes the screen
 * point to onCameraDragMove. Left-up computes the final target and defers the folder move
 * (onMoveFolder) or the camera drop (onCameraDragEnd) with CallAfter, while capture loss ends the
 * drag with no drop. Every target goes through setDropTarget, which redraws the highlight and
 * insertion line, and clearTreeDrop removes both.
 */
#include "gui/sidebar/camera_drag_tree.h"

#include <wx/wx.h>

#include "gui/diag/gui_log.h"
#include "gui/sidebar/sidebar.h"
#include "gui/theme.h"

namespace {
// The values held in TreeDropTarget::kind; setDropTarget draws a line only for DROP_BEFORE,
// DROP_AFTER and DROP_AT_END, and a highlight only for DROP_INTO_FOLDER.
enum DropKind { DROP_NONE = 0, DROP_INTO_FOLDER = 1, DROP_BEFORE = 2, DROP_AFTER = 3, DROP_AT_END = 4 };

// Finds the bottom row the tree shows: from the root's last child it descends into the last child
// while that item is expanded and has children, so a collapsed folder's cameras are skipped. With
// no children under the root it returns a not-ok id, and showDropLine then hides the line.
wxTreeItemId lastVisibleItem(const Sidebar& s) {
    wxTreeItemId item = s.tree->GetLastChild(s.root);
    while (item.IsOk() && s.tree->IsExpanded(item) && s.tree->ItemHasChildren(item)) {
        const wxTreeItemId last = s.tree->GetLastChild(item);
        if (!last.IsOk()) break;
        item = last;
    }
    return item;
}

// Lays the 2-pixel line across the tree's whole client width, at the item's top edge, or over its
// bottom 2 pixels when after is true. An invalid item, or one the tree gives no rectangle for,
// hides the line instead; Raise keeps it above the tree's rows.
void showDropLine(Sidebar& s, const wxTreeItemId& item, bool after) {
    wxRect r;
    if (!item.IsOk() || !s.tree->GetBoundingRect(item, r)) {
        s.dropLine->Hide();
        return;
    }
    s.dropLine->SetSize(0, after ? r.y + r.height - 2 : r.y, s.tree->GetClientSize().x, 2);
    s.dropLine->Show();
    s.dropLine->Raise();
}

// Recolours only on a change: the previous item gets wxNullColour (the tree's default) back before
// the new item takes the accent with white text; an invalid item just clears.
void setHighlight(Sidebar& s, const wxTreeItemId& item) {
    if (item == s.highlightedItem) return;
    if (s.highlightedItem.IsOk()) {
        s.tree->SetItemBackgroundColour(s.highlightedItem, wxNullColour);
        s.tree->SetItemTextColour(s.highlightedItem, wxNullColour);
    }
    if (item.IsOk()) {
        s.tree->SetItemBackgroundColour(item, Theme::accent);
        s.tree->SetItemTextColour(item, *wxWHITE);
    }
    s.highlightedItem = item;
}

bool validIndex(int i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; }

// Returns early when kind, camera and folder match the stored target, so motion over the same row
// does no redraw; overTree and parentFolder are not compared. A before/after target puts the line
// at the camera's row if the camera index is valid, else at the folder's row.
void setDropTarget(Sidebar& s, const TreeDropTarget& t) {
    const TreeDropTarget& c = s.currentDrop;
    if (t.kind == c.kind && t.camera == c.camera && t.folder == c.folder) return;
    s.currentDrop = t;
    setHighlight(s, t.kind == DROP_INTO_FOLDER && validIndex(t.folder, s.folderItems.size())
                        ? s.folderItems[static_cast<size_t>(t.folder)]
                        : wxTreeItemId());
    if (t.kind == DROP_BEFORE || t.kind == DROP_AFTER) {
        wxTreeItemId item;
        if (validIndex(t.camera, s.cameraItems.size()))
            item = s.cameraItems[static_cast<size_t>(t.camera)];
        else if (validIndex(t.folder, s.folderItems.size()))
            item = s.folderItems[static_cast<size_t>(t.folder)];
        showDropLine(s, item, t.kind == DROP_AFTER);
    } else if (t.kind == DROP_AT_END) {
        showDropLine(s, lastVisibleItem(s), true);
    } else {
        s.dropLine->Hide();
    }
}

// What lies under a screen point: whether it is inside the tree, the point in
// tree coordinates, and the item there with its data (not ok / null on none).
struct TreeHit {
    bool overTree = false;
    wxPoint local;
    wxTreeItemId item;
    CamTreeData* data = nullptr;
};

// Returns the default hit (overTree false, no item) when the tree is hidden or the point is
// outside its client area; otherwise the item HitTest reports, which is not ok below the last row,
// with its data from itemData.
TreeHit hitTest(const Sidebar& s, wxPoint screen) {
    TreeHit h;
    if (!s.tree->IsShownOnScreen()) return h;
    h.local = s.tree->ScreenToClient(screen);
    if (!wxRect(s.tree->GetClientSize()).Contains(h.local)) return h;
    h.overTree = true;
    int flags = 0;
    h.item = s.tree->HitTest(h.local, flags);
    h.data = s.itemData(h.item);
    return h;
}

// True when the point is above the row's midpoint: with r.y 10 and height 20, local.y 10..19 is
// the upper half. False when the tree gives no rectangle, so the drop goes after the item.
bool upperHalf(const Sidebar& s, const wxTreeItemId& item, wxPoint local) {
    wxRect r;
    return s.tree->GetBoundingRect(item, r) && local.y < r.y + r.height / 2;
}

// A camera item sets dragCamera; a folder item sets dragFolder and leaves dragCamera negative.
// Only camera drags notify onCameraDragStart, so folder drags stay inside the tree.
void onBeginDrag(Sidebar& s, wxTreeEvent& e) {
    // The tree's own drag is not allowed to start: this one is the program's.
    CamTreeData* d = s.itemData(e.GetItem());
    if (!d) return;
    s.dragCamera = d->cameraIndex;
    s.dragFolder = d->cameraIndex < 0 ? d->folderIndex : -1;
    s.dragging = true;
    // The capture sends later motion, left-up and capture-loss events to the tree even after the
    // pointer leaves it; HasCapture is checked so the tree is not captured a second time.
    if (!s.tree->HasCapture()) s.tree->CaptureMouse();
    guiLog("[gui] tree drag begin: camera %d folder %d\n", s.dragCamera, s.dragFolder);
    if (s.dragCamera >= 0) fireCallback(s.onCameraDragStart, s.dragCamera);
}

// Skip lets the tree still see the motion. Folder drags compute and mark their target here; for
// camera drags the target is left to the onCameraDragMove receiver, which gets screen coordinates.
void onMotion(Sidebar& s, wxMouseEvent& e) {
    e.Skip();
    if (!s.dragging) return;
    const wxPoint screen = s.tree->ClientToScreen(e.GetPosition());
    if (s.dragFolder >= 0)
        folderDropTarget(s, screen);
    else
        fireCallback(s.onCameraDragMove, screen);
}

// Copies dragCamera and dragFolder first, because both are reset at the end, before any deferred
// call runs. The capture is released whether or not a drag was running.
void onLeftUp(Sidebar& s, wxMouseEvent& e) {
    e.Skip();
    guiLog("[gui] tree LEFT_UP dragging=%d camera=%d folder=%d\n", s.dragging ? 1 : 0, s.dragCamera, s.dragFolder);
    const int camera = s.dragCamera, folder = s.dragFolder;
    if (s.dragging) {
        s.dragging = false;
        // The target is computed while the dragged item is still known, so a
        // drop on its own item (or folder) is no move.
        const wxPoint screen = s.tree->ClientToScreen(e.GetPosition());
        if (folder >= 0) {
            const TreeDropTarget t = folderDropTarget(s, screen);
            clearTreeDrop(s);
            // A folder moves only when dropped before or after a different folder. The move is
            // deferred, and the folder and target are captured by value because the drag state is
            // already reset by then.
            if ((t.kind == DROP_BEFORE || t.kind == DROP_AFTER) && t.folder >= 0 && t.folder != folder)
                s.CallAfter([&s, folder, t] { fireCallback(s.onMoveFolder, folder, t.folder, t.kind == DROP_AFTER); });
        } else if (camera >= 0) {
            const wxPoint treeAt = s.tree->GetScreenPosition();
            const wxSize treeSize = s.tree->GetSize();
            guiLog("[gui] drop inputs: shown=%d screen=%d,%d tree=%d,%d %dx%d\n", s.tree->IsShownOnScreen() ? 1 : 0,
                   screen.x, screen.y, treeAt.x, treeAt.y, treeSize.x, treeSize.y);
            // Stores the final camera target as currentDrop and leaves its marks in place, so they
            // are still there when the deferred onCameraDragEnd runs.
            cameraDropTarget(s, screen);
            // The drop may rebuild the tree: it runs after this handler.
            s.CallAfter([&s, screen] { fireCallback(s.onCameraDragEnd, screen, true); });
        }
    }
    s.dragCamera = -1;
    s.dragFolder = -1;
    if (s.tree->HasCapture()) s.tree->ReleaseMouse();
}

// Another window took the mouse: the drag ends without a drop.
void onCaptureLost(Sidebar& s) {
    // No capture is released here, since the tree no longer holds it. A camera drag reports the
    // end at once, not through CallAfter, with the point (-1, -1) and dropped false.
    guiLog("[gui] tree capture lost dragging=%d\n", s.dragging ? 1 : 0);
    const int camera = s.dragCamera;
    s.dragging = false;
    s.dragCamera = -1;
    s.dragFolder = -1;
    clearTreeDrop(s);
    if (camera >= 0) fireCallback(s.onCameraDragEnd, wxPoint(-1, -1), false);
}
}  // namespace

// Every handler holds the Sidebar by reference, so the Sidebar must outlive these bindings.
void bindTreeDrag(Sidebar& s) {
    s.tree->Bind(wxEVT_TREE_BEGIN_DRAG, [&s](wxTreeEvent& e) { onBeginDrag(s, e); });
    s.tree->Bind(wxEVT_MOTION, [&s](wxMouseEvent& e) { onMotion(s, e); });
    s.tree->Bind(wxEVT_LEFT_UP, [&s](wxMouseEvent& e) { onLeftUp(s, e); });
    s.tree->Bind(wxEVT_MOUSE_CAPTURE_LOST, [&s](wxMouseCaptureLostEvent&) { onCaptureLost(s); });
}

// Over empty tree space, where there is no item or no data, the target is DROP_AT_END. Over
// another camera it is before or after it by the row's halves, with parentFolder being that
// camera's folder index, or -1 under the data-less root. Over a folder it is into that folder.
// Over the dragged camera itself, or outside the tree, no kind is assigned.
TreeDropTarget cameraDropTarget(Sidebar& s, wxPoint screen) {
    TreeDropTarget t;
    const TreeHit h = hitTest(s, screen);
    t.overTree = h.overTree;
    if (h.overTree) {
        const CamTreeData* d = h.data;
        if (!h.item.IsOk() || !d) {
            t.kind = DROP_AT_END;
        } else if (d->cameraIndex >= 0 && d->cameraIndex != s.dragCamera) {
            t.kind = upperHalf(s, h.item, h.local) ? DROP_BEFORE : DROP_AFTER;
            t.camera = d->cameraIndex;
            CamTreeData* parent = s.itemData(s.tree->GetItemParent(h.item));
            t.parentFolder = parent ? parent->folderIndex : -1;
        } else if (d->cameraIndex < 0) {
            t.kind = DROP_INTO_FOLDER;
            t.folder = d->folderIndex;
        }
    }
    setDropTarget(s, t);
    return t;
}

// Only a different folder's row gives a kind; camera rows, empty space and the dragged folder
// itself leave it unassigned, and onLeftUp then moves nothing.
TreeDropTarget folderDropTarget(Sidebar& s, wxPoint screen) {
    TreeDropTarget t;
    const TreeHit h = hitTest(s, screen);
    t.overTree = h.overTree;
    const CamTreeData* d = h.data;
    if (d && d->cameraIndex < 0 && d->folderIndex >= 0 && d->folderIndex != s.dragFolder) {
        t.kind = upperHalf(s, h.item, h.local) ? DROP_BEFORE : DROP_AFTER;
        t.folder = d->folderIndex;
    }
    setDropTarget(s, t);
    return t;
}

// Resetting currentDrop makes the next setDropTarget compare against an empty target, so a later
// target is drawn again.
void clearTreeDrop(Sidebar& s) {
    s.currentDrop = TreeDropTarget{};
    setHighlight(s, wxTreeItemId());
    s.dropLine->Hide();
}
