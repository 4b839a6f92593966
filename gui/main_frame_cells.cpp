// Camera cells, selection, the status bar and the Stream menu.
#include <algorithm>
#include <set>

#include <wx/wx.h>

#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/command_ids.h"
#include "gui/diag/gui_log.h"
#include "gui/layout_view.h"
#include "gui/main_frame.h"
#include "gui/status_texts.h"
#include "gui/stream_choice.h"
#include "gui/tab_keys.h"
#include "gui/ui_text.h"

std::string MainFrame::cameraName(int camera) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (camera < 0 || camera >= guiState.camera_count || camera >= MAX_CAMERAS) return "?";
    return guiState.cameras[camera].name;
}

bool MainFrame::validCamera(int camera) {
    if (camera < 0 || camera >= cellCount()) return false;
    std::lock_guard<std::mutex> lock(stateMutex);
    return camera < guiState.camera_count && guiState.cameras[camera].deleted == 0;
}

int MainFrame::buildCells() {
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        count = std::clamp(guiState.camera_count, 0, MAX_CAMERAS);
        // A new camera starts with the wish its record holds.
        for (int i = cellCount(); i < count; ++i)
            wanted[static_cast<size_t>(i)] = guiState.cameras[i].connect != 0 && guiState.cameras[i].deleted == 0;
    }
    const int kept = std::min(cellCount(), count);
    while (cellCount() > count) {
        CameraCell* cell = cells.back();
        returnHeldFrame(cell);
        cell->Destroy();
        cells.pop_back();
        statusTexts.pop_back();
    }
    cells.reserve(static_cast<size_t>(count));
    for (int i = cellCount(); i < count; ++i) {
        auto* cell = new CameraCell(gridPanel, i);
        cell->Hide();
        cell->setCaptionsShown(showCaptions);
        cell->setAudioActive(i == audioCamera);
        cell->onAudio = [this](int camera) { setAudioCamera(camera); };
        cell->onContextMenu = [this](int camera) { showCellContextMenu(camera); };
        VideoPanel* video = cell->video();
        video->Bind(wxEVT_LEFT_DOWN, &MainFrame::onCellLeftDown, this);
        video->Bind(wxEVT_LEFT_DCLICK, &MainFrame::onCellDoubleClick, this);
        video->Bind(wxEVT_RIGHT_DOWN, &MainFrame::onCellRightDown, this);
        video->Bind(wxEVT_MENU, [this, i](wxCommandEvent& e) { applyProfileChoice(i, e.GetId() - ID_CELL_STREAM_FIRST); },
                    ID_CELL_STREAM_AUTO, ID_CELL_STREAM_LAST);
        video->Bind(wxEVT_MENU, [this](wxCommandEvent&) { toggleFullScreen(); }, ID_CELL_FULL_SCREEN);
        cells.push_back(cell);
        statusTexts.push_back("Not connected");
    }
    if (selectedCamera < 0 || selectedCamera >= count) selectedCamera = count > 0 ? 0 : -1;
    relayout();
    for (int i = 0; i < cellCount(); ++i) updateCellCaption(i);
    updateStatusBar();
    if (selectedCamera >= 0) selectCamera(selectedCamera);
    return kept;
}

bool MainFrame::bindPresenters(int firstCell) {
    for (int i = std::max(firstCell, 0); i < cellCount(); ++i)
        if (!cells[static_cast<size_t>(i)]->video()->bindPresenter()) return false;
    return true;
}

void MainFrame::updateCellCaption(int camera) {
    if (camera < 0 || camera >= cellCount()) return;
    const std::string name = cameraName(camera);
    const std::string& status = statusTexts[static_cast<size_t>(camera)];
    cells[static_cast<size_t>(camera)]->setCaption(status.empty() ? name : name + " \u00b7 " + status);
}

void MainFrame::selectCamera(int camera) {
    if (!validCamera(camera)) return;
    selectedCamera = camera;
    ptzKeyStopTimer.Stop();
    for (CameraCell* cell : cells) {
        if (cell->selected != (cell->camera == camera)) cell->setSelected(cell->camera == camera);
    }
    rebuildStreamMenu(camera);
    updateStatusBar();
}

void MainFrame::updateStatusBar() {
    StatusBarInputs in;
    int streaming = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        const int limit = std::min({static_cast<int>(statusTexts.size()), cellCount(), guiState.camera_count});
        for (int i = 0; i < limit; ++i)
            if (!guiState.cameras[i].deleted && isStreamingStatus(statusTexts[static_cast<size_t>(i)])) ++streaming;
        for (int i = 0; i < guiState.camera_count && i < MAX_CAMERAS; ++i)
            if (!guiState.cameras[i].deleted) ++in.cameras;
    }
    in.focusView = focusView;
    in.selectedCamera = selectedCamera;
    in.selectedName = cameraName(selectedCamera);
    LayoutRecord layout;
    in.layoutShown = currentLayout(layout);
    if (in.layoutShown) {
        std::set<int> streamingCams;
        for (int i = 0; i < std::clamp(layout.cell_count, 0, MAX_LAYOUT_CELLS); ++i) {
            const int c = layout.cells[i].camera_index;
            if (c < 0) continue;
            ++in.layoutFilled;
            if (c < static_cast<int>(statusTexts.size()) && isStreamingStatus(statusTexts[static_cast<size_t>(c)]))
                streamingCams.insert(c);
        }
        in.layoutRegions = layout.cell_count;
        in.layoutStreaming = static_cast<int>(streamingCams.size());
    }
    in.allCamerasTab = isAllCamerasTab();
    in.layoutColumns = layoutColumns;
    in.pageIndex = pageIndex;
    in.streaming = streaming;
    in.fullScreen = IsFullScreen();
    SetStatusText(wxString::FromUTF8(leftStatusText(in)), 0);
    if (selectedCamera >= 0 && selectedCamera < static_cast<int>(statusTexts.size()))
        SetStatusText(wxString::FromUTF8(rightStatusText(in.selectedName, statusTexts[static_cast<size_t>(selectedCamera)])),
                      1);
}

void MainFrame::setAudioCamera(int camera) {
    audioCamera = camera == audioCamera ? -1 : camera;
    guiLog("[gui] audio: active camera %d\n", audioCamera);
    for (CameraCell* cell : cells) cell->setAudioActive(cell->camera == audioCamera);
}

void MainFrame::rebuildStreamMenu(int camera) {
    while (streamMenu->GetMenuItemCount() > 0) streamMenu->Destroy(streamMenu->FindItemByPosition(0));
    if (camera < 0 || camera >= MAX_CAMERAS) return;
    const std::vector<std::string>& names = profileNames[static_cast<size_t>(camera)];
    if (names.empty()) return;
    const int n = std::min(static_cast<int>(names.size()), MAX_STREAM_ITEMS);
    for (int i = 0; i < n; ++i)
        streamMenu->AppendRadioItem(ID_STREAM_FIRST + i, wxString::FromUTF8(escapeMenuLabel(names[static_cast<size_t>(i)])));
    int stored = -1;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (camera < guiState.camera_count)
            stored = camera == focusCamera ? guiState.cameras[camera].focus_profile : guiState.cameras[camera].grid_profile;
    }
    const int v = activeProfileIndex(names, stored, camera == focusCamera);
    if (v >= 0 && v < n) streamMenu->Check(ID_STREAM_FIRST + v, true);
}

void MainFrame::applyProfileChoice(int camera, int index) {
    guiLog("[gui] applyProfileChoice: camera=%d index=%d\n", camera, index);
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (camera < 0 || camera >= guiState.camera_count) return;
        if (camera == focusCamera)
            guiState.cameras[camera].focus_profile = index;
        else
            guiState.cameras[camera].grid_profile = index;
    }
    if (guiCallbacks.on_settings_changed) guiCallbacks.on_settings_changed(coreContext);
    if (guiCallbacks.on_refresh) guiCallbacks.on_refresh(coreContext, camera, 0);
}

void MainFrame::showCellContextMenu(int camera) {
    if (camera < 0 || camera >= cellCount()) return;
    selectCamera(camera);
    wxMenu menu;
    menu.AppendRadioItem(ID_CELL_STREAM_AUTO,
                         camera == focusCamera ? "Auto (main stream)" : "Auto (low-res sub stream)");
    const std::vector<std::string>& names = profileNames[static_cast<size_t>(camera)];
    const int n = std::min(static_cast<int>(names.size()), MAX_STREAM_ITEMS);
    if (n > 0) menu.AppendSeparator();
    for (int i = 0; i < n; ++i)
        menu.AppendRadioItem(ID_CELL_STREAM_FIRST + i, wxString::FromUTF8(escapeMenuLabel(names[static_cast<size_t>(i)])));
    int v = -1;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (camera < guiState.camera_count)
            v = camera == focusCamera ? guiState.cameras[camera].focus_profile : guiState.cameras[camera].grid_profile;
    }
    if (v < 0)
        menu.Check(ID_CELL_STREAM_AUTO, true);
    else if (v < n)
        menu.Check(ID_CELL_STREAM_FIRST + v, true);
    menu.AppendSeparator();
    menu.Append(ID_CELL_FULL_SCREEN, IsFullScreen() ? "Exit Full Screen\tF11" : "Enter Full Screen\tF11");
    VideoPanel* video = cells[static_cast<size_t>(camera)]->video();
    video->PopupMenu(&menu, video->ScreenToClient(wxGetMousePosition()));
}

void MainFrame::onCellLeftDown(wxMouseEvent& e) {
    if (auto* video = dynamic_cast<VideoPanel*>(e.GetEventObject())) {
        selectCamera(video->camera);
        video->SetFocus();
    }
    e.Skip();
}

void MainFrame::onCellDoubleClick(wxMouseEvent& e) {
    auto* video = dynamic_cast<VideoPanel*>(e.GetEventObject());
    if (!video) return;
    if (e.ControlDown()) {
        selectCamera(video->camera);
        toggleFocusFullScreen();
        return;
    }
    if (focusView && video->camera == focusCamera) {
        focusView = false;
        if (IsFullScreen()) ShowFullScreen(false, wxFULLSCREEN_ALL);
    } else {
        selectCamera(video->camera);
        focusView = validCamera(video->camera);
    }
    relayout();
    syncMenuChecks();
    updateStatusBar();
}

void MainFrame::onCellRightDown(wxMouseEvent& e) {
    if (auto* video = dynamic_cast<VideoPanel*>(e.GetEventObject())) showCellContextMenu(video->camera);
}
