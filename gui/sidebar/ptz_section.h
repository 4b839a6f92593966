#pragma once
// The sidebar's PTZ section: the PTZ panel in it, showing the selected
// camera's PTZ and imaging controls. The section is shown while that camera
// has either; its title names a PTZ camera. The panel's buttons report to the
// PTZ input directly. GUI thread only.
class CameraViews;
class PtzInput;
class PtzPanel;
class Sidebar;
class ViewController;

class PtzSection {
public:
    // Puts a new panel into the sidebar's PTZ section and attaches it to the PTZ input.
    PtzSection(Sidebar& sidebar, PtzInput& ptz, const ViewController& view, CameraViews& cameras);
    PtzSection(const PtzSection&) = delete;
    PtzSection& operator=(const PtzSection&) = delete;

    PtzPanel* panel() const { return ptzPanel; }
    // The selection moved to this camera (-1: none): a held button ends, the panel shows the camera.
    void follow(int camera);
    // The panel shows what is known of the camera (its capabilities or presets changed).
    void show(int camera);
    // The section's visibility and title (the camera's name may have changed).
    void updateTitle(int camera);
    // The auto focus toggle shows the requested state at once, before the camera confirms it.
    void showAutoFocus(int camera, bool on);

private:
    Sidebar& sidebar;
    PtzInput& ptz;
    const ViewController& view;
    CameraViews& cameras;
    PtzPanel* ptzPanel = nullptr;  // owned by the sidebar
};
