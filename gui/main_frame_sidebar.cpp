// The main window's side of the sidebar: building it and installing its
// callbacks and the view options; the camera tree and its folders are the
// DeviceTree's.
#include <tuple>

#include <wx/wx.h>

#include "gui/bridge_state.h"
#include "gui/core_link.h"
#include "gui/main_frame.h"
#include "gui/render_link.h"
#include "gui/sidebar/device_tree.h"
#include "gui/sidebar/sidebar.h"
#include "gui/view_controller.h"

void MainFrame::buildSidebar() {
    sidebar = new Sidebar(this);
    // Each sidebar callback forwards to the controller, or to setVideoStretch, rather than
    // changing the view itself.
    sidebar->onCameraSelected = [this](int camera) { controller->selectCamera(camera); };
    sidebar->onOpenCamera = [this](int camera) { controller->openCameraTab(camera); };
    sidebar->onOpenTab = [this](const std::string& key) {
        if (key == "all")
            controller->openAllCamerasTab();
        else
            controller->openLayoutTab(key);
    };
    sidebar->onGridColumns = [this](int columns) { controller->setGridColumns(columns); };
    // The sidebar passes a mode number; only 1 turns stretching on, and any other value turns it
    // off.
    sidebar->onVideoStretch = [this](int mode) { setVideoStretch(mode == 1); };
    sidebar->onCellAspect = [this](int aspect) { controller->setCellAspect(aspect); };
    // The DeviceTree is built after the sidebar because it keeps a reference to it, and to this
    // frame.
    deviceTree = std::make_unique<DeviceTree>(*sidebar, cameras, *this);

    // All three view settings are read in one readState call, so the labels match a single
    // snapshot.
    const auto [columns, stretch, aspect] = readState([](const StateSnapshot& s) {
        return std::tuple<int, bool, int>(s.layout_columns, s.video_stretch != 0, s.cell_aspect);
    });
    sidebar->updateGridLabel(columns);
    sidebar->updateVideoLabel(stretch);
    sidebar->updateCellsLabel(aspect);
}

void MainFrame::setVideoStretch(bool stretch) {
    // Stored as 1 or 0 in state. The renderer is then told directly, and the settings change is
    // announced.
    editState([stretch](StateSnapshot& s) { s.video_stretch = stretch ? 1 : 0; });
    renderSetVideoStretch(stretch);
    CoreLink::settingsChanged();
}

void MainFrame::setGridColumns(int columns) {
    sidebar->updateGridLabel(columns);
    controller->setGridColumns(columns);
}

// The sidebar shows only when the current view allows it and the user's toggle, sidebarShown, is
// on.
void MainFrame::showSidebar(bool allowed) { sidebar->Show(allowed && sidebarShown); }

void MainFrame::toggleSidebar(bool shown) {
    // Only the preference is stored here; applyView then works out the visible state again.
    sidebarShown = shown;
    controller->applyView();
}
