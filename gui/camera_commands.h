#pragma once
// The camera commands of the main window: add, settings, rename, delete,
// connect and disconnect, from the menus, the camera tree and the keys.
// Connect and disconnect record whether the user wants the camera connected,
// which the reconnect retry follows. GUI thread only.
#include <string>
#include <vector>

class CameraCell;
class CameraViews;
class DeviceTree;
class ConnectRetry;
class PtzInput;
class PtzSection;
class Sidebar;
class ViewController;
class wxWindow;

// What the camera commands leave to the window.
class CameraCommandsHost {
public:
    // The camera list changed (a camera added, edited, renamed or deleted).
    virtual void camerasChanged() = 0;
    // The selection moved to this camera (-1: none).
    virtual void cameraSelected(int camera) = 0;

protected:
    ~CameraCommandsHost() = default;
};

// The parts of the window the commands act on; all outlive the commands.
struct CameraCommandParts {
    wxWindow& window;  // the parent of the dialogs
    ViewController& view;
    CameraViews& cameras;
    const std::vector<CameraCell*>& cells;  // index = camera
    ConnectRetry& connectRetry;
    PtzInput& ptz;
    PtzSection& ptzSection;
    DeviceTree& deviceTree;  // the tree refilled after a delete
};

class CameraCommands {
public:
    CameraCommands(CameraCommandsHost& host, CameraCommandParts parts);

    // The tree's menu commands come here.
    void bindSidebar(Sidebar& sidebar);
    // Settings and Delete Camera act on a camera that exists and is not deleted.
    bool allowed() const;

    void add();
    void edit(int camera);
    void rename(int camera);
    void remove(int camera);
    // Connect (true) or Disconnect (false) the selected camera.
    void setSelectedConnected(bool connect);

private:
    bool confirmDelete(int camera, const std::string& id);
    void forget(int camera, const std::string& id);

    CameraCommandsHost& host;
    CameraCommandParts parts;
};
