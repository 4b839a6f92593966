#pragma once
// The user's PTZ input on the main window: held direction keys and H on the
// video, the wheel, Z and the rubber band of area zoom, and the PTZ panel's
// buttons. It holds what is in progress (held keys, the band, the cameras
// moved) and its timers; each stop goes to the camera that was moved. A hold
// ends when its key, wheel or button is let go, when the keyboard leaves the
// video (a menu, a dialog, another control or window), and when it is dropped
// (another camera selected, the camera deleted): then its stop goes out at
// once. It reaches the window only through PtzInputHost. GUI thread only.
#include <cstdint>
#include <string>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>

#include "gui/video_input/keyboard_ptz.h"
#include "gui/video_input/ptz_input_host.h"
#include "gui/video_input/stop_target.h"

class PtzPanel;
class VideoPanel;
class wxTopLevelWindow;

class PtzInput : public wxEvtHandler {
public:
    // window: the top-level window whose keys, activation and wheel this takes.
    PtzInput(PtzInputHost& host, wxTopLevelWindow& window);

    // Binds the window's key hook, activation and wheel (after the window's own key hook).
    void bindWindow();
    // The window's key-ups end held PTZ keys (a key-up goes to the focused window alone).
    void relayKeyUps(wxWindow* window);
    // A cell's video: mouse, wheel, key-ups and the keyboard leaving the window.
    void bindVideo(VideoPanel* video);
    // The panel's buttons act through this; it mirrors the area zoom arming.
    void attachPanel(PtzPanel* panel);

    void keyUp(int key);  // a key-up seen by any window of the frame
    void setAreaZoomArmed(bool armed);  // Z, the Area zoom toggle, Escape
    bool areaZoomArmed() const { return aimArmed; }
    void selectionChanged();  // another camera is being selected: every hold ends
    void ptzCapsChanged();    // a camera's PTZ capabilities arrived: its aim cursor follows
    // Ends a held panel button, if any (the camera changed or went).
    void releasePanelHold(const char* why);
    // Ends every hold now (keys, wheel, panel button): each stop goes at once
    // to the camera that moved; keys still down start nothing until let go.
    void endHolds(const char* why);

private:
    // Keys.
    void onCharHook(wxKeyEvent& e);
    void onActivate(wxActivateEvent& e);
    void onVideoKillFocus(wxFocusEvent& e);
    void onMenuOpen(wxMenuEvent& e);
    void onMenuClose(wxMenuEvent& e);
    void onKeyUpEvent(wxKeyEvent& e);
    bool keyStillDown(int key) const;
    // why: what ended the keys' hold, logged with the stop it decides.
    void runKeyStep(const KeyPtzStep& step, const char* why = nullptr);
    float speedFraction() const;
    bool cameraHasPtz(int camera, uint32_t flags) const;
    bool anyAreaZoomCamera() const;
    // Area zoom.
    void updateAimCursors();
    void endRubberBand();
    void onVideoLeftDown(wxMouseEvent& e);
    void onVideoMotion(wxMouseEvent& e);
    void onVideoLeftUp(wxMouseEvent& e);
    void onVideoCaptureLost(wxMouseCaptureLostEvent& e);
    // Wheel.
    void onVideoWheel(wxMouseEvent& e);
    void onWindowWheel(wxMouseEvent& e);
    void wheelZoomMove(int camera, int sign);
    // The panel's actions go to the selected camera when it has what they need.
    int ptzCamera() const;      // the selected camera when it has PTZ, else -1
    int imagingCamera() const;  // the selected camera when it has imaging, else -1
    void panelMove(float pan, float tilt, float zoom, int seconds);
    void panelNudge(float pan, float tilt, float zoom);
    void panelStop();

    PtzInputHost& host;
    wxTopLevelWindow& window;
    PtzPanel* panel = nullptr;  // owned by its parent window; null until attached

    KeyboardPtz keys;
    wxTimer keyStopTimer;    // one-shot: the deferred stop of a keyboard move
    wxTimer keyWatchTimer;   // every 100 ms while keys are held or a stop is pending
    wxTimer wheelStopTimer;  // one-shot: 200 ms after the last wheel notch
    StopTarget keyMoved;     // the camera the held keys moved
    StopTarget wheelMoved;   // the camera of the last wheel zoom move
    StopTarget panelMoved;   // the camera of the panel's last move or nudge
    bool aimArmed = false;   // area zoom armed
    bool menuOpen = false;   // a menu has the keyboard
    int aimCamera = -1;      // camera whose rubber band is being dragged
    wxPoint aimStart;        // press point of that band (video client coordinates)
};
