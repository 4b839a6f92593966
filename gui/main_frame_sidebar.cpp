// The main window's side of the sidebar: building it and installing its
// callbacks, the view options, the camera tree and its device order, and the
// folder commands.
#include <optional>
#include <tuple>

#include <wx/msgdlg.h>
#include <wx/wx.h>

#include "foundation/fixed_text.h"
#include "gui/bridge_state.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/dialogs/name_prompt.h"
#include "gui/main_frame.h"
#include "gui/render_link.h"
#include "gui/sidebar/camera_tree_plan.h"
#include "gui/sidebar/device_order.h"
#include "gui/sidebar/folder_edit.h"
#include "gui/sidebar/sidebar.h"
#include "gui/status_texts.h"
#include "gui/view_controller.h"
#include "platform/random.h"

namespace {
std::string folderName(int folder) {
    return readState([folder](const StateSnapshot& s) {
        return validFolder(s, folder) ? std::string(fixedText(s.folders[folder].name)) : std::string();
    });
}
}  // namespace

void MainFrame::buildSidebar() {
    sidebar = new Sidebar(this);
    sidebar->onCameraSelected = [this](int camera) { controller->selectCamera(camera); };
    sidebar->onOpenCamera = [this](int camera) { controller->openCameraTab(camera); };
    sidebar->onOpenTab = [this](const std::string& key) {
        if (key == "all")
            controller->openAllCamerasTab();
        else
            controller->openLayoutTab(key);
    };
    sidebar->onGridColumns = [this](int columns) { controller->setGridColumns(columns); };
    sidebar->onVideoStretch = [this](int mode) { setVideoStretch(mode == 1); };
    sidebar->onCellAspect = [this](int aspect) { controller->setCellAspect(aspect); };
    sidebar->onNewFolder = [this] { newFolder(); };
    sidebar->onRenameFolder = [this](int folder) { renameFolder(folder); };
    sidebar->onDeleteFolder = [this](int folder) { deleteFolder(folder); };
    sidebar->onMoveFolder = [this](int from, int to, bool after) { moveFolder(from, to, after); };

    const auto [columns, stretch, aspect] = readState([](const StateSnapshot& s) {
        return std::tuple<int, bool, int>(s.layout_columns, s.video_stretch != 0, s.cell_aspect);
    });
    sidebar->updateGridLabel(columns);
    sidebar->updateVideoLabel(stretch);
    sidebar->updateCellsLabel(aspect);
}

void MainFrame::setVideoStretch(bool stretch) {
    editState([stretch](StateSnapshot& s) { s.video_stretch = stretch ? 1 : 0; });
    renderSetVideoStretch(stretch);
    CoreLink::settingsChanged();
}

void MainFrame::setGridColumns(int columns) {
    sidebar->updateGridLabel(columns);
    controller->setGridColumns(columns);
}

void MainFrame::showSidebar(bool allowed) { sidebar->Show(allowed && sidebarShown); }

void MainFrame::toggleSidebar(bool shown) {
    sidebarShown = shown;
    controller->applyView();
}

void MainFrame::reconcileDeviceOrder() {
    editState([this](StateSnapshot& s) {
        std::vector<std::string> order = ::reconcileDeviceOrder(s);
        if (order == deviceOrder) return;
        deviceOrder = std::move(order);
        saveDeviceOrder(s);
    });
}

void MainFrame::saveDeviceOrder(StateSnapshot& s) { storeDeviceOrder(s, deviceOrder); }

void MainFrame::rebuildCameraTree() {
    reconcileDeviceOrder();
    const CameraTreePlan plan =
        readState([this](const StateSnapshot& s) { return planCameraTree(s, deviceOrder); });
    std::vector<bool> streaming(static_cast<size_t>(std::max(plan.cameraSlots, 0)));
    for (int i = 0; i < plan.cameraSlots; ++i)
        streaming[static_cast<size_t>(i)] = isStreamingStatus(cameras[i].statusText);
    sidebar->fillTree(plan, streaming);
    guiLog("[gui] camera tree: %d folders, %d cameras\n", static_cast<int>(plan.folders.size()),
           static_cast<int>(plan.cameras.size()));
}

void MainFrame::updateTreeItem(int camera) {
    if (camera < 0 || camera >= MAX_CAMERAS) return;
    const std::optional<std::string> name = readState([camera](const StateSnapshot& s) -> std::optional<std::string> {
        if (camera >= s.camera_count) return std::nullopt;
        return std::string(fixedText(s.cameras[camera].name));
    });
    if (!name) return;
    sidebar->setCameraItem(camera, wxString::FromUTF8(*name), isStreamingStatus(cameras[camera].statusText));
}

void MainFrame::selectTreeCamera(int camera) { sidebar->selectCameraItem(camera); }

void MainFrame::newFolder() {
    const std::string name = askName(this, "Folder name:", "New Folder", "");
    if (name.empty()) return;
    const std::string id = newGuidString();
    if (id.empty()) {
        guiLog("[gui] new folder: no random id could be made; folder not created\n");
        return;
    }
    if (!editState([&](StateSnapshot& s) { return core_folder_add(&s, id.c_str(), name.c_str()) != 0; })) return;  // 32 folders: silently none
    rebuildCameraTree();
    CoreLink::settingsChanged();
}

void MainFrame::renameFolder(int folder) {
    const std::string current = folderName(folder);
    if (!readState([folder](const StateSnapshot& s) { return validFolder(s, folder); })) return;
    const std::string name = askName(this, "New name:", "Rename Folder", wxString::FromUTF8(current));
    if (name.empty() || name == current) return;
    if (!editState([&](StateSnapshot& s) { return ::renameFolder(s, folder, name); })) return;
    rebuildCameraTree();
    CoreLink::settingsChanged();
}

void MainFrame::deleteFolder(int folder) {
    if (!readState([folder](const StateSnapshot& s) { return validFolder(s, folder); })) return;
    const wxString question = wxString::Format(
        "Delete folder \"%s\"? Its cameras move back to the top level; the cameras themselves are unaffected.",
        wxString::FromUTF8(folderName(folder)));
    if (wxMessageBox(question, "Delete Folder", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES) return;
    if (!editState([folder](StateSnapshot& s) { return removeFolder(s, folder); })) return;
    rebuildCameraTree();
    CoreLink::settingsChanged();
}

void MainFrame::moveFolder(int from, int to, bool after) {
    if (!editState([=](StateSnapshot& s) { return ::moveFolder(s, from, to, after); })) return;
    rebuildCameraTree();
    CoreLink::settingsChanged();
}
