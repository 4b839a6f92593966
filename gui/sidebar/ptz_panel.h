#pragma once
// The PTZ panel of the sidebar: direction pad, zoom, speed, focus and iris
// rows, the area-zoom toggle and the preset list of the selected camera.
// Direction, zoom and focus buttons act while held. The panel only reports
// through its callbacks; the main window checks the camera's capabilities and
// calls the core. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/panel.h>
#include <wx/timer.h>

#include "boundary/caps_records.h"
#include "gui/sidebar/sidebar_section.h"

class FlatButton;
class FlatSlider;
class wxListBox;
class wxStaticText;

inline constexpr int TIMER_HOLD_REPEAT = 6126;
inline constexpr int TIMER_HOLD_STOP = 6127;

using PresetList = std::vector<std::pair<std::string, std::string>>;  // (name, token), in the order received

class PtzPanel : public wxPanel, public ThemedContent {
public:
    explicit PtzPanel(wxWindow* parent);
    ~PtzPanel() override;

    // What the user did; an empty callback is never called.
    std::function<void(float pan, float tilt, float zoom, int seconds)> onPtzMove;
    std::function<void(float pan, float tilt, float zoom)> onPtzNudge;
    std::function<void()> onPtzStop;
    std::function<void()> onPtzHome;
    std::function<void(const std::string& token)> onPresetGoto;
    std::function<void(const std::string& name)> onPresetSave;
    std::function<void(const std::string& token)> onPresetDelete;
    std::function<void(float speed)> onFocusMove;
    std::function<void()> onFocusStop;
    std::function<void(bool on)> onAutoFocus;
    std::function<void(float step)> onIrisStep;
    std::function<void(bool armed)> onAreaZoomMode;
    std::function<void()> onFocusVideo;
    // The panel's height may have changed (rows shown or hidden).
    std::function<void()> onLayoutChanged;

    // The selected camera's PTZ state. Without PTZ the presets are cleared,
    // the pad, zoom and preset controls disabled and area zoom disarmed.
    void setPtzCamera(bool hasPtz, PtzCaps caps, const PresetList& presets);
    // The selected camera's imaging state: shows the focus and iris rows.
    void setImaging(bool hasImaging, uint32_t flags, uint32_t autoFocus);
    // The area-zoom toggle's look, set from outside (keyboard Z, Esc).
    void setAreaZoomArmed(bool armed);
    int speedSetting() const;  // the speed slider, 1..10
    bool areaZoomIsArmed() const { return areaZoomArmed; }
    // The section holding the panel is shown while the camera has either.
    bool hasControls() const { return hasPtz || hasImaging; }
    bool cameraHasPtz() const { return hasPtz; }
    void applyTheme() override;
    // Ends a running hold now (a PTZ stop keeps its 400 ms minimum).
    void releaseHold(const char* why);
    // Ends a running hold, and sends its PTZ stop at once (also one still
    // waiting for its 400 ms): the hold is dropped, not let go.
    void endHold(const char* why);
    bool holding() const { return holdKind != 0; }

    // The controls Tab walks through, in their order: the direction pad, zoom
    // in and out, speed, area zoom, the presets and their buttons.
    std::vector<wxWindow*> tabRing() const;

    // Read by tests through the accessible names and by the sidebar.
    const PresetList& presetList() const { return presets; }

private:
    void build();
    void holdMove(FlatButton* button, float pan, float tilt, float zoom);
    void holdFocus(FlatButton* button, float value);
    void bindHold(FlatButton* button, int kind, float pan, float tilt, float zoom);
    void pressHold(FlatButton* button, int kind, float pan, float tilt, float zoom);
    void sendHoldStart(int kind, float pan, float tilt, float zoom);
    void onRepeat(wxTimerEvent&);
    void onStopTimer(wxTimerEvent&);
    void watchTopWindow();
    void onTopActivate(wxActivateEvent& e);
    void updatePtzEnabled();
    void relayout();
    // With HV_GUI_GEOMETRY_LOG set, logs where the controls are (for the window tests).
    void queueGeometryLine();
    float speed() const;
    void focusVideo();
    int selectedPreset() const;
    void gotoSelected();
    void savePreset();
    void selectSavedPreset();
    void deletePreset();

    // Controls.
    wxStaticText* eptzNote = nullptr;
    std::vector<FlatButton*> directionButtons;  // row by row; [4] is Home
    FlatButton* zoomInButton = nullptr;
    FlatButton* zoomOutButton = nullptr;
    FlatSlider* speedSlider = nullptr;
    std::vector<wxStaticText*> labels;  // "Zoom:", "Speed:", "Focus:", "Iris:", "Presets:"
    wxWindow* separator = nullptr;
    FlatButton* focusFarButton = nullptr;
    FlatButton* focusNearButton = nullptr;
    FlatButton* autoFocusButton = nullptr;
    FlatButton* irisOpenButton = nullptr;
    FlatButton* irisCloseButton = nullptr;
    FlatButton* areaZoomButton = nullptr;
    wxListBox* presetsList = nullptr;
    FlatButton* gotoButton = nullptr;
    FlatButton* saveButton = nullptr;
    FlatButton* deleteButton = nullptr;
    wxStaticText* hintText = nullptr;
    std::vector<wxWindow*> focusRow;
    std::vector<wxWindow*> irisRow;

    // The selected camera.
    bool areaZoomArmed = false;
    bool hasPtz = false;
    uint32_t ptzFlags = 0;
    uint32_t maxPresets = 0;
    bool hasImaging = false;
    uint32_t imagingFlags = 0;
    uint32_t autoFocus = 0;
    bool autoFocusOn = false;
    PresetList presets;
    // The name just given to Save: the list that first holds it selects it and
    // scrolls it into view, so the save shows. Empty when none is awaited.
    std::string savedPresetName;

    // The hold.
    wxTimer repeatTimer;
    wxTimer stopTimer;
    FlatButton* holdButton = nullptr;  // the button that holds the mouse
    int64_t holdStart = 0;             // monotonic ms of the press
    int holdKind = 0;                  // 0 none, 1 PTZ, 2 focus
    float holdVector[3] = {0, 0, 0};   // pan, tilt, zoom
    float holdFocusValue = 0;
    bool geometryQueued = false;
    wxWindow* watchedTop = nullptr;    // the top-level window whose deactivation ends a hold
};
