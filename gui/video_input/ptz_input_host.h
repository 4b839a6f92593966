#pragma once
// What the PTZ input needs of the window it serves: the selection, what is
// known per camera, the cells (their video windows and where they are) and
// the keyboard focus. GUI thread only.
class CameraCell;
struct CameraView;

class PtzInputHost {
public:
    virtual int selectedCamera() const = 0;
    virtual void selectCamera(int camera) = 0;
    virtual int cellCount() const = 0;
    // The camera's cell, null without one.
    virtual CameraCell* cameraCell(int camera) const = 0;
    // What is known of the camera while it has a cell, else null.
    virtual const CameraView* cellView(int camera) const = 0;
    // The keyboard goes to the selected camera's video.
    virtual void focusSelectedVideo() = 0;
    // The auto focus toggle shows the requested state at once, before the camera confirms it.
    virtual void showAutoFocus(int camera, bool on) = 0;

protected:
    ~PtzInputHost() = default;
};
