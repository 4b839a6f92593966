/*
 * Connects the Sidebar's tree to the shared state. DeviceTree keeps deviceOrder, the reconciled id
 * order, rebuilds the tree from a plan, and carries out folder edits and camera drops. Each edit
 * goes through editState, and only an edit that returns true calls changed(), which rebuilds the
 * tree and calls CoreLink::settingsChanged. Folder menu commands arrive through the Sidebar
 * callbacks installed in the constructor.
 */
#include "gui/sidebar/device_tree.h"

#include <algorithm>
#include <optional>

#include <wx/msgdlg.h>
#include <wx/wx.h>

#include "foundation/fixed_text.h"
#include "gui/bridge_state.h"
#include "gui/camera_views.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/dialogs/name_prompt.h"
#include "gui/sidebar/camera_tree_plan.h"
#include "gui/sidebar/device_order.h"
#include "gui/sidebar/folder_edit.h"
#include "gui/sidebar/sidebar.h"
#include "gui/status_texts.h"
#include "platform/random.h"

namespace {
std::string folderName(int folder) {
    return readState([folder](const StateSnapshot& s) {
        // Gives an empty string for an invalid folder index.
        return validFolder(s, folder) ? std::string(fixedText(s.folders[folder].name)) : std::string();
    });
}
}  // namespace

// The callbacks capture this, so the DeviceTree must outlive the Sidebar's use of them.
DeviceTree::DeviceTree(Sidebar& bar, const CameraViews& views, wxWindow& parent)
    : sidebar(bar), cameras(views), dialogParent(parent) {
    sidebar.onNewFolder = [this] { newFolder(); };
    sidebar.onRenameFolder = [this](int folder) { renameFolder(folder); };
    sidebar.onDeleteFolder = [this](int folder) { deleteFolder(folder); };
    sidebar.onMoveFolder = [this](int from, int to, bool after) { moveFolder(from, to, after); };
}

void DeviceTree::reconcileOrder() {
    editState([this](StateSnapshot& s) {
        std::vector<std::string> order = reconcileDeviceOrder(s);
        // device_order is written back only when the reconciled list differs from the cached
        // deviceOrder, so a rebuild with no change leaves the field untouched.
        if (order == deviceOrder) return;
        deviceOrder = std::move(order);
        storeDeviceOrder(s, deviceOrder);
    });
}

void DeviceTree::rebuild() {
    // Reconciling first means the plan's order lists every live camera.
    reconcileOrder();
    const CameraTreePlan plan =
        readState([this](const StateSnapshot& s) { return planCameraTree(s, deviceOrder); });
    std::vector<bool> streaming(static_cast<size_t>(std::max(plan.cameraSlots, 0)));
    for (int i = 0; i < plan.cameraSlots; ++i)
        streaming[static_cast<size_t>(i)] = isStreamingStatus(cameras[i].statusText);
    sidebar.fillTree(plan, streaming);
    guiLog("[gui] camera tree: %d folders, %d cameras\n", static_cast<int>(plan.folders.size()),
           static_cast<int>(plan.cameras.size()));
}

void DeviceTree::updateItem(int camera) {
    // Checks MAX_CAMERAS before indexing cameras, and camera_count inside the read; a camera
    // beyond the count leaves its row alone.
    if (camera < 0 || camera >= MAX_CAMERAS) return;
    const std::optional<std::string> name = readState([camera](const StateSnapshot& s) -> std::optional<std::string> {
        if (camera >= s.camera_count) return std::nullopt;
        return std::string(fixedText(s.cameras[camera].name));
    });
    if (!name) return;
    sidebar.setCameraItem(camera, wxString::FromUTF8(*name), isStreamingStatus(cameras[camera].statusText));
}

void DeviceTree::changed() {
    rebuild();
    CoreLink::settingsChanged();
}

void DeviceTree::newFolder() {
    const std::string name = askName(&dialogParent, "Folder name:", "New Folder", "");
    if (name.empty()) return;
    // A folder is keyed by a fresh random id; cameras' folder fields and collapsedFolders refer to
    // that id, so a rename keeps both.
    const std::string id = newGuidString();
    if (id.empty()) {
        guiLog("[gui] new folder: no random id could be made; folder not created\n");
        return;
    }
    if (!editState([&](StateSnapshot& s) { return core_folder_add(&s, id.c_str(), name.c_str()) != 0; })) return;  // 32 folders: silently none
    changed();
}

void DeviceTree::renameFolder(int folder) {
    // An empty answer, as on cancel, or an unchanged name makes no edit.
    const std::string current = folderName(folder);
    if (!readState([folder](const StateSnapshot& s) { return validFolder(s, folder); })) return;
    const std::string name = askName(&dialogParent, "New name:", "Rename Folder", wxString::FromUTF8(current));
    if (name.empty() || name == current) return;
    if (!editState([&](StateSnapshot& s) { return ::renameFolder(s, folder, name); })) return;
    changed();
}

void DeviceTree::deleteFolder(int folder) {
    if (!readState([folder](const StateSnapshot& s) { return validFolder(s, folder); })) return;
    const wxString question = wxString::Format(
        "Delete folder \"%s\"? Its cameras move back to the top level; the cameras themselves are unaffected.",
        wxString::FromUTF8(folderName(folder)));
    // The question defaults to No; removeFolder makes the state change.
    if (wxMessageBox(question, "Delete Folder", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, &dialogParent) != wxYES)
        return;
    if (!editState([folder](StateSnapshot& s) { return removeFolder(s, folder); })) return;
    changed();
}

void DeviceTree::moveFolder(int from, int to, bool after) {
    if (!editState([=](StateSnapshot& s) { return ::moveFolder(s, from, to, after); })) return;
    changed();
}

// Moves a camera before or after target, or to the end when target is -1, and into parentFolder;
// -1 or an out-of-range index means the top level. Both cameras must be live, or nothing changes.
void DeviceTree::dropCamera(int camera, int target, bool after, int parentFolder) {
    // Reconciling first makes deviceOrder match the current cameras before it is edited.
    reconcileOrder();
    const bool moved = editState([&](StateSnapshot& s) {
        auto live = [&s](int i) { return i >= 0 && i < s.camera_count && s.cameras[i].deleted == 0; };
        if (!live(camera) || (target >= 0 && !live(target))) return false;
        copyToFixed(s.cameras[camera].folder,
                    parentFolder >= 0 && parentFolder < s.folder_count ? fixedText(s.folders[parentFolder].id)
                                                                        : std::string_view());
        const std::string id(fixedText(s.cameras[camera].id));
        // std::remove drops every copy of the id, so a repeated id ends up listed once.
        deviceOrder.erase(std::remove(deviceOrder.begin(), deviceOrder.end(), id), deviceOrder.end());
        // The camera is reinserted at the target's position, one past it for an after drop; a
        // target id missing from the order puts it at the end. With order {a, b, c}, dropping c
        // before b gives {a, c, b}.
        auto at = deviceOrder.end();
        if (target >= 0) {
            at = std::find(deviceOrder.begin(), deviceOrder.end(), std::string(fixedText(s.cameras[target].id)));
            if (at != deviceOrder.end() && after) ++at;
        }
        deviceOrder.insert(at, id);
        storeDeviceOrder(s, deviceOrder);
        return true;
    });
    if (moved) changed();
}

void DeviceTree::moveCameraToFolder(int camera, int folder) {
    // A negative folder means the top level. The stored folder id is compared first, so an
    // unchanged assignment returns false and skips the rebuild. deviceOrder is not touched.
    const bool moved = editState([camera, folder](StateSnapshot& s) {
        if (camera < 0 || camera >= s.camera_count || folder >= s.folder_count) return false;
        const std::string_view id = folder < 0 ? std::string_view() : fixedText(s.folders[folder].id);
        if (id == fixedText(s.cameras[camera].folder)) return false;
        copyToFixed(s.cameras[camera].folder, id);
        return true;
    });
    if (moved) changed();
}
