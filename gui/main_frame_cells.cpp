// The camera cells: building them with their event wiring, their renderers,
// their mouse input, and the camera list changing under them.
#include <algorithm>

#include <wx/wx.h>

#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/command_ids.h"
#include "gui/connect_retry.h"
#include "gui/core_link.h"
#include "gui/keeping/keeping.h"
#include "gui/layout_edit/layouts.h"
#include "gui/main_frame.h"
#include "gui/sidebar/camera_drag.h"
#include "gui/sidebar/device_tree.h"
#include "gui/sidebar/sidebar.h"
#include "gui/video_input/ptz_input.h"

// Grows or shrinks the cells to the clamped camera_count and returns how many existing cells were
// kept, which is the first new index. For example, 3 cells and a count of 5 return 3 and build
// cells 3 and 4.
int MainFrame::buildCells() {
    const int count = readState([this](const StateSnapshot& s) {
        const int n = std::clamp(s.camera_count, 0, MAX_CAMERAS);
        // A new camera starts with the wish its record holds.
        for (int i = cellCount(); i < n; ++i)
            cameras[i].wanted = s.cameras[i].connect != 0 && s.cameras[i].deleted == 0;
        return n;
    });
    const int kept = std::min(cellCount(), count);
    // A removed cell first returns its held hardware frame to the core, so the frame is not lost
    // with the window.
    while (cellCount() > count) {
        CameraCell* cell = cells.back();
        returnHeldFrame(cell);
        cell->Destroy();
        cells.pop_back();
    }
    cells.reserve(static_cast<size_t>(count));
    for (int i = cellCount(); i < count; ++i) {
        auto* cell = new CameraCell(gridPanel, i);
        // New cells start hidden, and the view decides when to show them.
        cell->Hide();
        cell->setCaptionsShown(controller->captionsShown());
        cell->setAudioActive(i == controller->audioSource());
        cell->onAudio = [this](int camera) { controller->setAudioCamera(camera); };
        cell->onSnapshot = [this](int camera) { keeper->snapshotCell(camera); };
        cell->onRecord = [this](int camera) { keeper->toggleRecording(camera); };
        cell->onContextMenu = [this](int camera) { onCellContextMenu(camera); };
        VideoPanel* video = cell->video();
        video->Bind(wxEVT_LEFT_DOWN, &MainFrame::onCellLeftDown, this);
        video->Bind(wxEVT_LEFT_DCLICK, &MainFrame::onCellDoubleClick, this);
        video->Bind(wxEVT_RIGHT_DOWN, &MainFrame::onCellRightDown, this);
        ptz->bindVideo(video);
        cameraDrag->bindVideo(video);
        // The menu id's offset from ID_CELL_STREAM_FIRST is passed as the profile choice; for
        // example, ID_CELL_STREAM_FIRST+2 passes 2.
        video->Bind(
            wxEVT_MENU,
            [this, i](wxCommandEvent& e) { controller->applyProfileChoice(i, e.GetId() - ID_CELL_STREAM_FIRST); },
            ID_CELL_STREAM_AUTO, ID_CELL_STREAM_LAST);
        video->Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { controller->toggleFullScreen(); }, ID_CELL_FULL_SCREEN);
        cells.push_back(cell);
        cameras[i].statusText = "Not connected";
    }
    // The controller, the device tree and the sidebar's selected item are updated once, after all
    // cells exist.
    controller->cellsBuilt();
    deviceTree->rebuild();
    sidebar->selectCameraItem(controller->selected());
    return kept;
}

// A negative start is treated as 0. The loop stops at the first cell whose presenter fails to bind
// and returns false.
bool MainFrame::bindPresenters(int firstCell) {
    for (int i = std::max(firstCell, 0); i < cellCount(); ++i)
        if (!cells[static_cast<size_t>(i)]->video()->bindPresenter()) return false;
    return true;
}

void MainFrame::onCellLeftDown(wxMouseEvent& e) {
    if (auto* video = dynamic_cast<VideoPanel*>(e.GetEventObject())) {
        controller->selectCamera(video->camera);
        video->SetFocus();
    }
    // Skip lets the other handlers bound to the video, such as PTZ input and camera drag, still
    // see the press.
    e.Skip();
}

void MainFrame::onCellDoubleClick(wxMouseEvent& e) {
    if (auto* video = dynamic_cast<VideoPanel*>(e.GetEventObject()))
        controller->cellDoubleClicked(video->camera, e.ControlDown());
}

void MainFrame::onCellRightDown(wxMouseEvent& e) {
    auto* video = dynamic_cast<VideoPanel*>(e.GetEventObject());
    if (!video) return;
    video->SetFocus();
    onCellContextMenu(video->camera);
}

// The camera is selected before either menu opens, so the menu acts on it.
void MainFrame::onCellContextMenu(int camera) {
    controller->selectCamera(camera);
    if (!layouts->showRegionMenu(camera)) controller->showCellContextMenu(camera);
}

// When the count is unchanged, only captions and tree items are refreshed. When it differs, the
// cells are rebuilt and only the new cells bind presenters.
void MainFrame::camerasChanged() {
    const int count = readState([](const StateSnapshot& s) { return s.camera_count; });
    controller->camerasChanged();
    // A reconnect is pending only for a camera still wanted.
    connectRetry->dropUnwanted();
    if (cellCount() == count) {
        for (int i = 0; i < cellCount(); ++i) {
            controller->updateCellCaption(i);
            deviceTree->updateItem(i);
        }
    } else {
        bindPresenters(buildCells());
        controller->updateVisibleCameras();
    }
    controller->applyView(VIEW_TITLES | VIEW_STATUS);
    // The core is told about the changed settings last, after the window reflects them.
    CoreLink::settingsChanged();
}
