// The view's part of deleting a camera.
#include <algorithm>

#include "gui/bridge_state.h"
#include "gui/tab_keys.h"
#include "gui/view_controller.h"

bool ViewController::cameraDeleted(int camera, const std::string& id) {
    // Its regions were emptied: the next relayout gives them placeholders.
    placeholdersDirty = true;
    if (!id.empty()) {
        const auto tab = std::find(openTabs.begin(), openTabs.end(), CAMERA_TAB_PREFIX + id);
        if (tab != openTabs.end()) closeTab(static_cast<int>(tab - openTabs.begin()));
    }
    if (focusCamera == camera) focusView = false;  // the relayout tells the core
    if (selectedCamera != camera && validCamera(selectedCamera)) return true;
    selectedCamera = -1;
    for (int i = 0; i < cellCount(); ++i) {
        if (validCamera(i)) {
            selectCamera(i);
            return true;
        }
    }
    return false;
}
