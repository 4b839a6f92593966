#pragma once
// Keys whose meaning follows the keyboard focus: Tab and Shift+Tab walk the
// sidebar's controls and the selected camera's video, Rename (F2) and Delete
// Camera (Del) act on what the focused control shows selected, and Escape
// first disarms area zoom before it leaves full screen or focus view. The
// rules are the pure ones of focus_keys; this applies them to the window's
// controls. GUI thread only.
#include <string>
#include <vector>

#include "gui/video_input/focus_keys.h"

class CameraCell;
class CameraCommands;
class DeviceTree;
class Layouts;
class PtzInput;
class PtzPanel;
class Sidebar;
class ViewController;
class wxKeyEvent;
class wxTopLevelWindow;
class wxWindow;

// The parts of the window the keys look at; all outlive the keys.
struct FocusKeyParts {
    wxTopLevelWindow& window;  // its key hook takes Tab; its dialogs keep their own Tab order
    Sidebar& sidebar;
    PtzPanel* ptzPanel;        // its buttons join the ring while the PTZ section is open
    PtzInput& ptz;             // Escape disarms its area zoom first
    ViewController& view;      // the selection and the view Escape steps out of
    const std::vector<CameraCell*>& cells;  // index = camera
    CameraCommands& cameraCommands;          // rename and delete a camera
    Layouts& layouts;                        // rename a layout
    DeviceTree& deviceTree;                  // rename a folder
};

class FocusKeyInput {
public:
    explicit FocusKeyInput(FocusKeyParts parts);

    // Binds Tab on the window: bound last, so it sees every key first.
    void bindWindow();
    void rename();
    void deleteCamera();
    void escape();

private:
    std::vector<wxWindow*> tabRing() const;
    void onTabKey(wxKeyEvent& e);
    KeyFocusSelection keyFocusSelection() const;

    FocusKeyParts parts;
};
