#pragma once
// What the camera tree shows, worked out from the state record and the device
// order without a window: the folders first, in their list order, then every
// camera that is not deleted, in device order, under its folder or at the top.
#include <string>
#include <vector>

#include "boundary/state_records.h"

struct TreeFolderEntry {
    std::string id;
    std::string name;
};

struct TreeCameraEntry {
    int camera = -1;  // index in cameras
    int folder = -1;  // index in the plan's folders; -1 at the top level
    std::string name;
};

struct CameraTreePlan {
    int cameraSlots = 0;  // camera_count: the size of the tree's item table
    std::vector<TreeFolderEntry> folders;
    std::vector<TreeCameraEntry> cameras;  // in tree order
};

// order: camera ids in tree order (a reconciled device order).
CameraTreePlan planCameraTree(const StateSnapshot& s, const std::vector<std::string>& order);
