/*
 * Applies the pure focus-key rules: a wrapping index step for the Tab ring, and what Rename and
 * Delete Camera may act on, given the focused control's selection.
 */
#include "gui/video_input/focus_keys.h"

#include "gui/tab_keys.h"

int focusRingNext(int size, int current, bool backward) {
    if (size <= 0) return -1;
    if (current < 0 || current >= size) return backward ? size - 1 : 0;
    // Adding size before taking one away keeps the modulo operand non-negative: size 4, current 0,
    // backward gives (0 + 3) % 4 = 3.
    return backward ? (current + size - 1) % size : (current + 1) % size;
}

RenameTarget renameTarget(const KeyFocusSelection& f, int selectedCamera, const std::function<bool(int)>& validCamera) {
    RenameTarget t;
    switch (f.focus) {
        case KeyFocus::layoutsList:
            // An empty key (nothing selected) and the ALL_TAB_KEY entry both leave the target at
            // none.
            if (!f.layoutKey.empty() && f.layoutKey != ALL_TAB_KEY) t = {RenameTarget::Kind::layout, f.layoutKey, -1};
            break;
        case KeyFocus::cameraTree:
            if (!f.treeItem) break;
            if (f.treeCamera < 0 && f.treeFolder >= 0) t = {RenameTarget::Kind::folder, {}, f.treeFolder};
            // A camera item whose camera is not valid leaves the target at none; the folder case
            // above needs a negative camera, so it does not apply.
            if (f.treeCamera >= 0 && validCamera(f.treeCamera)) t = {RenameTarget::Kind::camera, {}, f.treeCamera};
            break;
        case KeyFocus::entry:
        case KeyFocus::other:
            if (validCamera(selectedCamera)) t = {RenameTarget::Kind::camera, {}, selectedCamera};
            break;
    }
    return t;
}

bool deleteKeyActs(const KeyFocusSelection& f) {
    switch (f.focus) {
        case KeyFocus::layoutsList:
        case KeyFocus::entry:
            return false;
        case KeyFocus::cameraTree:
            // Only a selected camera item lets Delete act from the tree; a folder item or no
            // selection blocks it.
            return f.treeItem && f.treeCamera >= 0;
        case KeyFocus::other:
            return true;
    }
    return false;
}
