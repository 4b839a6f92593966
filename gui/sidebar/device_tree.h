#pragma once
// The Devices section's owner: the user's order of the cameras (kept in step
// with the camera list and saved in the state record), the tree filled from
// it, the folder commands and the moves of cameras within the tree. It
// installs the sidebar's folder callbacks. GUI thread only.
#include <string>
#include <vector>

#include "boundary/state_records.h"

class CameraViews;
class Sidebar;
class wxWindow;

class DeviceTree {
public:
    // dialogParent: the window the folder prompts and questions belong to.
    DeviceTree(Sidebar& sidebar, const CameraViews& cameras, wxWindow& dialogParent);

    // Refills the tree from the camera list, the folders and the device order.
    void rebuild();
    // The camera's name or streaming state changed: its item alone follows.
    void updateItem(int camera);

    void newFolder();
    void renameFolder(int folder);
    void deleteFolder(int folder);
    void moveFolder(int from, int to, bool after);

    // A camera dropped on the tree: before or after camera target (-1: at the
    // end), filed in parentFolder (-1: the top level).
    void dropCamera(int camera, int target, bool after, int parentFolder);
    // The camera goes into the folder (-1: the top level); its place in the order stays.
    void moveCameraToFolder(int camera, int folder);

private:
    void reconcileOrder();
    // A change was stored: the tree is refilled and the core saves.
    void changed();

    Sidebar& sidebar;
    const CameraViews& cameras;
    wxWindow& dialogParent;
    std::vector<std::string> deviceOrder;  // camera ids in tree order
};
