/*
 * Builds the sidebar's PTZ panel and turns its presses into calls on callbacks its owner sets. A
 * hold button's press goes through pressHold, which captures the mouse, sends one nudge and starts
 * the repeat timer. onRepeat then sends a timed move every HOLD_REPEAT_MS. releaseHold can be
 * reached from button up, focus loss, capture loss, the pointer leaving, the panel hiding or the
 * window deactivating; it stops the timer and sends the stop, delayed through stopTimer for short
 * PTZ holds. The hold state lives in holdKind, holdButton, holdStart and holdVector. setPtzCamera
 * and setImaging store the camera's capabilities and enable or show the matching controls.
 */
#include "gui/sidebar/ptz_panel.h"


#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "foundation/monotonic_clock.h"
#include "gui/dialogs/name_prompt.h"
#include "gui/diag/gui_log.h"
#include "gui/flat_button.h"
#include "gui/flat_slider.h"
#include "gui/sidebar/ptz_hold.h"
#include "gui/theme.h"
#include "gui/ui_text.h"
#include "platform/env_knobs.h"

namespace {
// One pad button: its glyph, the window name given to it through SetName, and the signs of pan and
// tilt it sends.
struct PadCell {
    const char* label;
    const char* name;  // for the geometry line of the tests
    float pan, tilt;   // tilt +1 is up
};
// Row by row; the centre is Home.
const PadCell PAD[9] = {{"↖", "upleft", -1, 1},   {"↑", "up", 0, 1},     {"↗", "upright", 1, 1},
                        {"←", "left", -1, 0},     {"⌂", "home", 0, 0},   {"→", "right", 1, 0},
                        {"↙", "downleft", -1, -1}, {"↓", "down", 0, -1}, {"↘", "downright", 1, -1}};
// Index of the centre cell in the row-by-row 3 x 3 pad (row 1, column 1).
constexpr int HOME = 4;
// holdKind values. A holdKind of 0 means no hold is active.
constexpr int KIND_PTZ = 1;
constexpr int KIND_FOCUS = 2;

// Tests set HV_GUI_GEOMETRY_LOG to find the controls on the screen.
bool geometryLogged() { return envFlag("HV_GUI_GEOMETRY_LOG", false); }

wxStaticText* label(wxWindow* parent, const char* text) { return new wxStaticText(parent, wxID_ANY, text); }
}  // namespace

PtzPanel::PtzPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      repeatTimer(this, TIMER_HOLD_REPEAT),
      stopTimer(this, TIMER_HOLD_STOP) {
    // build must run first, because the theme, enabling and camera calls below touch the controls
    // it creates.
    build();
    Bind(wxEVT_TIMER, &PtzPanel::onRepeat, this, TIMER_HOLD_REPEAT);
    Bind(wxEVT_TIMER, &PtzPanel::onStopTimer, this, TIMER_HOLD_STOP);
    // A hidden panel holds nothing.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        if (!e.IsShown()) releaseHold("panel hidden");
        e.Skip();
    });
    watchTopWindow();
    applyTheme();
    updatePtzEnabled();
    // The panel starts as for a camera without PTZ: every PTZ control is disabled and the preset
    // list is empty.
    setPtzCamera(false, PtzCaps{}, {});
}

PtzPanel::~PtzPanel() {
    // Both timers are stopped before the panel's members are destroyed.
    repeatTimer.Stop();
    stopTimer.Stop();
}

void PtzPanel::build() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    eptzNote = label(this, "ePTZ (fixed camera)");
    column->Add(eptzNote, 0, wxLEFT | wxTOP, 4);

    auto* pad = new wxGridSizer(3, 3, 2, 2);
    // The centre button sends home once per click. The other eight are hold buttons that carry
    // PAD's pan and tilt with zoom 0.
    for (int i = 0; i < 9; ++i) {
        auto* b = new FlatButton(this, wxString::FromUTF8(PAD[i].label), wxSize(36, 26));
        b->SetName(PAD[i].name);
        directionButtons.push_back(b);
        pad->Add(b, 0, wxALIGN_CENTER);
        if (i == HOME) {
            b->SetToolTip("Return to the home position");
            b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
                if (onPtzHome) onPtzHome();
                focusVideo();
            });
        } else {
            holdMove(b, PAD[i].pan, PAD[i].tilt, 0);
        }
    }
    auto* padRow = new wxBoxSizer(wxHORIZONTAL);
    padRow->AddStretchSpacer();
    padRow->Add(pad);
    padRow->AddStretchSpacer();
    column->Add(padRow, 0, wxEXPAND | wxALL, 4);

    auto* zoomRow = new wxBoxSizer(wxHORIZONTAL);
    labels.push_back(label(this, "Zoom:"));
    zoomOutButton = new FlatButton(this, "Out", wxSize(46, 24));
    zoomInButton = new FlatButton(this, "In", wxSize(46, 24));
    zoomOutButton->SetName("out");
    zoomInButton->SetName("in");
    zoomOutButton->SetToolTip("Zoom out (hold)");
    zoomInButton->SetToolTip("Zoom in (hold)");
    // Zoom holds send zoom +1 or -1 with no pan or tilt.
    holdMove(zoomInButton, 0, 0, 1);
    holdMove(zoomOutButton, 0, 0, -1);
    zoomRow->Add(labels.back(), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    zoomRow->Add(zoomOutButton, 0, wxLEFT, 4);
    zoomRow->Add(zoomInButton, 0, wxLEFT, 2);
    zoomRow->AddStretchSpacer();
    column->Add(zoomRow, 0, wxEXPAND | wxALL, 2);

    auto* speedRow = new wxBoxSizer(wxHORIZONTAL);
    labels.push_back(label(this, "Speed:"));
    speedSlider = new FlatSlider(this);
    // The slider runs 1 to 10 and starts at 5, which holdSpeedFactor turns into a factor of 0.5.
    speedSlider->value = 5;
    speedSlider->minValue = 1;
    speedSlider->maxValue = 10;
    speedSlider->SetMinSize(wxSize(60, 22));
    speedSlider->SetToolTip("Move speed");
    speedRow->Add(labels.back(), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    speedRow->Add(speedSlider, 1, wxLEFT | wxRIGHT, 4);
    column->Add(speedRow, 0, wxEXPAND);

    separator = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 1), wxBORDER_NONE, "separator");
    column->Add(separator, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);

    auto* focusSizer = new wxBoxSizer(wxHORIZONTAL);
    labels.push_back(label(this, "Focus:"));
    focusNearButton = new FlatButton(this, "Near", wxSize(46, 24));
    focusFarButton = new FlatButton(this, "Far", wxSize(46, 24));
    autoFocusButton = new FlatButton(this, "AF", wxSize(36, 24));
    focusNearButton->SetName("near");
    focusFarButton->SetName("far");
    autoFocusButton->SetName("af");
    focusNearButton->SetToolTip("Focus nearer (hold)");
    focusFarButton->SetToolTip("Focus farther (hold)");
    autoFocusButton->SetToolTip("Camera auto-focus on/off");
    // Focus holds carry their direction in the first vector slot: far is +1 and near is -1.
    holdFocus(focusFarButton, 1);
    holdFocus(focusNearButton, -1);
    autoFocusButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Asks for the opposite of the current state. autoFocusOn itself changes only when
        // setImaging reports the camera's answer.
        if (onAutoFocus) onAutoFocus(!autoFocusOn);
        focusVideo();
    });
    focusSizer->Add(labels.back(), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    focusSizer->Add(focusNearButton, 0, wxLEFT, 4);
    focusSizer->Add(focusFarButton, 0, wxLEFT, 2);
    focusSizer->Add(autoFocusButton, 0, wxLEFT, 6);
    focusSizer->AddStretchSpacer();
    column->Add(focusSizer, 0, wxEXPAND | wxTOP, 4);
    // These windows are shown or hidden together by updatePtzEnabled, the separator included.
    focusRow = {separator, labels.back(), focusFarButton, focusNearButton, autoFocusButton};

    auto* irisSizer = new wxBoxSizer(wxHORIZONTAL);
    labels.push_back(label(this, "Iris:"));
    irisCloseButton = new FlatButton(this, "Close", wxSize(48, 24));
    irisOpenButton = new FlatButton(this, "Open", wxSize(48, 24));
    irisCloseButton->SetName("close");
    irisOpenButton->SetName("open");
    irisCloseButton->SetToolTip("Close iris one step");
    irisOpenButton->SetToolTip("Open iris one step");
    // Iris buttons send single steps of ±0.1, not holds. step is copied into s because a lambda
    // cannot capture a structured binding before C++20.
    for (auto [button, step] : {std::pair{irisOpenButton, 0.1f}, std::pair{irisCloseButton, -0.1f}}) {
        const float s = step;
        button->Bind(wxEVT_BUTTON, [this, s](wxCommandEvent&) {
            if (onIrisStep) onIrisStep(s);
            focusVideo();
        });
    }
    irisSizer->Add(labels.back(), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    irisSizer->Add(irisCloseButton, 0, wxLEFT, 4);
    irisSizer->Add(irisOpenButton, 0, wxLEFT, 2);
    irisSizer->AddStretchSpacer();
    column->Add(irisSizer, 0, wxEXPAND | wxTOP, 2);
    irisRow = {labels.back(), irisOpenButton, irisCloseButton};

    areaZoomButton = new FlatButton(this, "Area zoom");
    areaZoomButton->SetName("areazoom");
    areaZoomButton->SetToolTip(
        "While armed: drag a rectangle to pan/tilt and zoom into it, or click to center the view (Z, Esc, or click "
        "again to disarm)");
    areaZoomButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Toggled here and reported to the owner. setPtzCamera disarms it again when the camera
        // lacks absolute pan/tilt and zoom.
        setAreaZoomArmed(!areaZoomArmed);
        if (onAreaZoomMode) onAreaZoomMode(areaZoomArmed);
        focusVideo();
    });
    column->Add(areaZoomButton, 0, wxEXPAND | wxALL, 2);

    labels.push_back(label(this, "Presets:"));
    column->Add(labels.back(), 0, wxLEFT | wxTOP, 4);
    presetsList = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 72), 0, nullptr, wxLB_SINGLE,
                                wxDefaultValidator, "listBox");
    // A double-click goes to the preset but, unlike Go to, leaves the keyboard focus in the list.
    presetsList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { gotoSelected(); });
    column->Add(presetsList, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    auto* presetRow = new wxBoxSizer(wxHORIZONTAL);
    gotoButton = new FlatButton(this, "Go to", wxSize(20, -1));
    saveButton = new FlatButton(this, "Save", wxSize(20, -1));
    deleteButton = new FlatButton(this, "Delete", wxSize(20, -1));
    gotoButton->SetName("goto");
    saveButton->SetName("save");
    deleteButton->SetName("delete");
    gotoButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        gotoSelected();
        focusVideo();
    });
    saveButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { savePreset(); });
    deleteButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { deletePreset(); });
    presetRow->Add(gotoButton, 1, wxEXPAND | wxLEFT, 4);
    presetRow->Add(saveButton, 1, wxEXPAND | wxLEFT, 2);
    presetRow->Add(deleteButton, 1, wxEXPAND | wxLEFT | wxRIGHT, 2);
    column->Add(presetRow, 0, wxEXPAND | wxTOP, 2);

    hintText = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("Arrows/WASD: move\nwheel: zoom · Home: home\nZ: area zoom"));
    column->Add(hintText, 0, wxLEFT | wxTOP | wxBOTTOM, 4);
    SetSizer(column);
    // Each resize queues a geometry line when that logging is on.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        queueGeometryLine();
    });
}

void PtzPanel::queueGeometryLine() {
    // geometryQueued merges a burst of requests, such as several size events, into one deferred
    // line.
    if (!geometryLogged() || geometryQueued) return;
    geometryQueued = true;
    CallAfter([this] {
        geometryQueued = false;
        wxString line = "[gui] ptz geometry:";
        // A panel not on screen logs the bare prefix. Otherwise each shown child is logged except
        // those still named "panel" or "staticText", so the named separator is included. Disabled
        // controls are marked ",off".
        if (IsShownOnScreen()) {
            for (wxWindow* w : GetChildren()) {
                const wxString name = w->GetName();
                if (!w->IsShown() || name == "panel" || name == "staticText") continue;
                const wxRect r = w->GetScreenRect();
                line += wxString::Format(" %s=%d,%d,%d,%d%s", name, r.x, r.y, r.width, r.height,
                                         w->IsEnabled() ? "" : ",off");
            }
        }
        guiLog("%s\n", static_cast<const char*>(line.utf8_str()));
    });
}

void PtzPanel::holdMove(FlatButton* button, float pan, float tilt, float zoom) {
    // Pan, tilt and zoom travel as bindHold's a, b and c.
    bindHold(button, KIND_PTZ, pan, tilt, zoom);
}

void PtzPanel::holdFocus(FlatButton* button, float value) { bindHold(button, KIND_FOCUS, value, 0, 0); }

// Bound after the button's own handlers, so these run first; press and release
// are not passed on (the hold owns the mouse capture, not the button).
void PtzPanel::bindHold(FlatButton* button, int kind, float a, float b, float c) {
    button->Bind(wxEVT_LEFT_DOWN, [this, button, kind, a, b, c](wxMouseEvent&) {
        // The event is not skipped, so the button's own press handling never runs. A disabled
        // button starts no hold.
        if (button->IsEnabled()) pressHold(button, kind, a, b, c);
    });
    button->Bind(wxEVT_LEFT_UP, [this, button](wxMouseEvent&) {
        // Only the button that owns the hold ends it. The keyboard focus then goes back to the
        // video.
        if (holdKind != 0 && holdButton == button) {
            releaseHold("button up");
            focusVideo();
        }
    });
    // Space or Enter on a focused button: one short step, no hold.
    button->Bind(wxEVT_BUTTON, [this, kind, a, b, c](wxCommandEvent&) {
        // Sends just the opening nudge, with no capture and no repeat timer, so each key
        // activation moves one short step.
        sendHoldStart(kind, a, b, c);
        focusVideo();
    });
    button->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        // Losing focus on any hold button ends the current hold. releaseHold does nothing when no
        // hold is active.
        releaseHold("focus lost");
        e.Skip();
    });
    button->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this, button](wxMouseCaptureLostEvent& e) {
        if (holdButton == button) {
            holdButton = nullptr;  // the capture is gone already
            // With holdButton cleared, releaseHold does not try to release a capture the button no
            // longer has.
            releaseHold("mouse capture lost");
        }
        e.Skip();
    });
    // The pointer leaving the button with the mouse button down ends the hold.
    auto left = [this, button](wxMouseEvent& e) {
        e.Skip();
        if (holdKind == 0 || holdButton != button) return;
        // The global pointer position is tested against the button's client rectangle, because the
        // captured button keeps getting motion events outside itself.
        if (!button->GetClientRect().Contains(button->ScreenToClient(wxGetMousePosition())))
            releaseHold("pointer left the button");
    };
    button->Bind(wxEVT_MOTION, left);
    button->Bind(wxEVT_LEAVE_WINDOW, left);
}

void PtzPanel::pressHold(FlatButton* button, int kind, float a, float b, float c) {
    // A delayed stop left by an earlier short hold is cancelled, so it cannot cut off this new
    // move.
    stopTimer.Stop();
    // Switching the hold from one button to another releases the first button's capture before the
    // second takes it.
    if (holdButton && holdButton != button && holdButton->HasCapture()) holdButton->ReleaseMouse();
    holdKind = kind;
    holdStart = monotonicMs();
    holdVector[0] = a;
    holdVector[1] = b;
    holdVector[2] = c;
    holdFocusValue = a;
    holdButton = button;
    if (!button->HasCapture()) button->CaptureMouse();
    // The state is set before the nudge, and the first repeat follows HOLD_REPEAT_MS later.
    sendHoldStart(kind, a, b, c);
    repeatTimer.Start(HOLD_REPEAT_MS);
}

void PtzPanel::sendHoldStart(int kind, float a, float b, float c) {
    const float k = speed();
    if (kind == KIND_FOCUS) {
        if (onFocusMove) onFocusMove(a * k);
    } else if (onPtzNudge) {
        // Every component is scaled by the speed factor. For example, up at speed 5 sends (0, 0.5,
        // 0).
        onPtzNudge(a * k, b * k, c * k);
    }
}

void PtzPanel::releaseHold(const char* why) {
    if (holdKind == 0) return;
    const int64_t now = monotonicMs();
    // Focus holds stop at once. A PTZ hold released 150 ms after its press gets a 250 ms delay.
    const int64_t delay = holdKind == KIND_FOCUS ? 0 : holdStopDelayMs(holdStart, now);
    guiLog("[gui] ptz hold ended: %s (held %lld ms, stop in %lld ms)\n", why, static_cast<long long>(now - holdStart),
           static_cast<long long>(delay));
    const int kind = holdKind;
    // The hold is cleared before the capture is released and the callbacks run, so any handler
    // reached meanwhile finds no hold.
    holdKind = 0;
    repeatTimer.Stop();
    FlatButton* button = holdButton;
    holdButton = nullptr;
    if (button && button->HasCapture()) button->ReleaseMouse();
    if (kind == KIND_FOCUS) {
        if (onFocusStop) onFocusStop();
        return;
    }
    // A short hold's stop waits in stopTimer. A pressHold arriving before the timer fires cancels
    // it.
    if (delay > 0)
        stopTimer.StartOnce(static_cast<int>(delay));
    else if (onPtzStop)
        onPtzStop();
}

void PtzPanel::endHold(const char* why) {
    // Ends the hold like releaseHold, but a stop still waiting in stopTimer is sent at once
    // instead.
    releaseHold(why);
    if (!stopTimer.IsRunning()) return;
    stopTimer.Stop();
    guiLog("[gui] ptz hold's stop sent at once (%s)\n", why);
    if (onPtzStop) onPtzStop();
}

void PtzPanel::onRepeat(wxTimerEvent&) {
    if (holdKind == 0) return;
    // The button was let go where no release reached us, or the panel went away.
    if (!IsShownOnScreen()) {
        releaseHold("panel hidden");
        return;
    }
    if (!wxGetMouseState().LeftIsDown()) {
        releaseHold("button found up");
        return;
    }
    const float k = speed();
    if (holdKind == KIND_FOCUS) {
        if (onFocusMove) onFocusMove(holdFocusValue * k);
    } else if (onPtzMove) {
        // Each repeat is a timed move of HOLD_MOVE_TIMEOUT_S seconds, so if the stop never arrives
        // the camera ends the move itself.
        onPtzMove(holdVector[0] * k, holdVector[1] * k, holdVector[2] * k, HOLD_MOVE_TIMEOUT_S);
    }
}

void PtzPanel::onStopTimer(wxTimerEvent&) {
    // Fires once: it was started with StartOnce by releaseHold.
    if (onPtzStop) onPtzStop();
}

void PtzPanel::watchTopWindow() {
    watchedTop = wxGetTopLevelParent(this);
    if (!watchedTop) return;
    // Bound with this panel as the handler: wx unbinds it when the panel goes.
    watchedTop->Bind(wxEVT_ACTIVATE, &PtzPanel::onTopActivate, this);
}

void PtzPanel::onTopActivate(wxActivateEvent& e) {
    // Deactivating the window, for example by switching apps with the button held, ends the hold.
    if (!e.GetActive()) releaseHold("window inactive");
    e.Skip();
}

// The speed factor is read at each send, so moving the slider during a hold changes the following
// repeats.
float PtzPanel::speed() const { return holdSpeedFactor(speedSlider->value); }
int PtzPanel::speedSetting() const { return speedSlider->value; }

void PtzPanel::focusVideo() {
    if (onFocusVideo) onFocusVideo();
}

void PtzPanel::setPtzCamera(bool ptz, PtzCaps caps, const PresetList& list) {
    hasPtz = ptz;
    // Without PTZ every capability and the preset count read as 0, which disables all the PTZ
    // controls below.
    ptzFlags = ptz ? caps.flags : 0;
    maxPresets = ptz ? caps.max_presets : 0;
    presets = ptz ? list : PresetList{};
    auto has = [this](uint32_t flag) { return (ptzFlags & flag) != 0; };
    for (int i = 0; i < 9; ++i)
        directionButtons[static_cast<size_t>(i)]->Enable(i == HOME ? has(PTZ_CAP_HOME)
                                                                   : has(PTZ_CAP_CONTINUOUS_PAN_TILT));
    zoomInButton->Enable(has(PTZ_CAP_CONTINUOUS_ZOOM));
    zoomOutButton->Enable(has(PTZ_CAP_CONTINUOUS_ZOOM));
    // The ePTZ note shows only for cameras that zoom but cannot pan or tilt continuously.
    eptzNote->Show(has(PTZ_CAP_CONTINUOUS_ZOOM) && !has(PTZ_CAP_CONTINUOUS_PAN_TILT));
    const bool areaZoom = has(PTZ_CAP_ABSOLUTE_PAN_TILT) && has(PTZ_CAP_ABSOLUTE_ZOOM);
    areaZoomButton->Enable(areaZoom);
    // Losing area-zoom support disarms an armed mode and tells the owner.
    if (!areaZoom && areaZoomArmed) {
        setAreaZoomArmed(false);
        if (onAreaZoomMode) onAreaZoomMode(false);
    }
    presetsList->Enable(maxPresets != 0);
    gotoButton->Enable(maxPresets != 0);
    // Go to needs only a preset count. Save and Delete also need PTZ_CAP_PRESETS.
    saveButton->Enable(maxPresets != 0 && has(PTZ_CAP_PRESETS));
    deleteButton->Enable(maxPresets != 0 && has(PTZ_CAP_PRESETS));
    presetsList->Clear();
    // Rows show the caption text while presets keeps the original names and tokens, so a row index
    // is also an index into presets.
    for (const auto& p : presets) presetsList->Append(wxString::FromUTF8(plainCaptionText(p.first)));
    // Without PTZ a pending saved name is dropped. Otherwise it waits for a refreshed list to
    // select it.
    if (!ptz) savedPresetName.clear();
    selectSavedPreset();
    updatePtzEnabled();
}

// A new preset is added at the end by most cameras; the last one of that name is taken.
void PtzPanel::selectSavedPreset() {
    if (savedPresetName.empty()) return;
    for (int i = static_cast<int>(presets.size()) - 1; i >= 0; --i) {
        if (presets[static_cast<size_t>(i)].first != savedPresetName) continue;
        // The name is cleared once found, so later refreshes leave the selection alone. A name not
        // yet in the list stays pending.
        savedPresetName.clear();
        presetsList->SetSelection(i);
        presetsList->EnsureVisible(i);
        guiLog("[gui] ptz panel: saved preset shown at row %d of %d\n", i, static_cast<int>(presets.size()));
        return;
    }
}

void PtzPanel::setImaging(bool imaging, uint32_t flags, uint32_t af) {
    hasImaging = imaging;
    imagingFlags = imaging ? flags : 0;
    autoFocus = imaging ? af : 0;
    // Any nonzero af counts as on, and the AF button's active look follows it.
    autoFocusOn = autoFocus != 0;
    autoFocusButton->setActive(autoFocusOn);
    updatePtzEnabled();
}

void PtzPanel::updatePtzEnabled() {
    const bool focusMove = hasImaging && (imagingFlags & IMAGING_CAP_FOCUS_MOVE);
    const bool autoFocusCap = hasImaging && (imagingFlags & IMAGING_CAP_AUTO_FOCUS);
    const bool iris = hasImaging && (imagingFlags & IMAGING_CAP_IRIS);
    // The focus row shows when either focus moving or auto-focus is supported, and each button is
    // then enabled for its own capability.
    for (wxWindow* w : focusRow) w->Show(focusMove || autoFocusCap);
    for (wxWindow* w : irisRow) w->Show(iris);
    focusNearButton->Enable(focusMove);
    focusFarButton->Enable(focusMove);
    autoFocusButton->Enable(autoFocusCap);
    irisOpenButton->Enable(iris);
    irisCloseButton->Enable(iris);
    // Showing or hiding rows changes the panel's height, so it is laid out again.
    relayout();
}

void PtzPanel::relayout() {
    Layout();
    queueGeometryLine();
    // Tells the owner the panel's layout changed so it can adjust around it.
    if (onLayoutChanged) onLayoutChanged();
}

void PtzPanel::setAreaZoomArmed(bool armed) {
    areaZoomArmed = armed;
    areaZoomButton->setActive(armed);
}

void PtzPanel::applyTheme() {
    SetBackgroundColour(Theme::background);
    for (wxStaticText* l : labels) {
        l->SetForegroundColour(Theme::text);
        l->SetBackgroundColour(Theme::background);
    }
    separator->SetBackgroundColour(Theme::border);
    eptzNote->SetForegroundColour(Theme::warning);
    eptzNote->SetBackgroundColour(Theme::background);
    hintText->SetForegroundColour(Theme::textDim);
    hintText->SetBackgroundColour(Theme::background);
    presetsList->SetBackgroundColour(Theme::surface);
    presetsList->SetForegroundColour(Theme::text);
    Refresh();
}

int PtzPanel::selectedPreset() const {
    const int i = presetsList->GetSelection();
    // Returns -1 both for no selection and for a row beyond the presets vector.
    return i >= 0 && i < static_cast<int>(presets.size()) ? i : -1;
}

void PtzPanel::gotoSelected() {
    const int i = selectedPreset();
    // The preset's token, not its name, is what the owner receives.
    if (i >= 0 && onPresetGoto) onPresetGoto(presets[static_cast<size_t>(i)].second);
}

void PtzPanel::savePreset() {
    const int i = selectedPreset();
    const wxString value = i >= 0 ? wxString::FromUTF8(presets[static_cast<size_t>(i)].first) : wxString();
    // A Cancel leaves the keyboard focus where it was; an OK hands it back to the video.
    const std::optional<std::string> name = askNameOrCancel(this, "Name for the new preset:", "Save Preset", value);
    if (!name) return;
    // An empty name saves nothing but still returns the focus to the video. The name is stored
    // before the callback so the refreshed list can select it.
    if (!name->empty() && onPresetSave) {
        savedPresetName = *name;
        onPresetSave(savedPresetName);
    }
    focusVideo();
}

void PtzPanel::deletePreset() {
    const int i = selectedPreset();
    if (i < 0) return;
    // Copies: the list may change while the box is open.
    const std::string name = presets[static_cast<size_t>(i)].first;
    const std::string token = presets[static_cast<size_t>(i)].second;
    wxMessageDialog ask(this, wxString::Format("Delete preset \"%s\"?", wxString::FromUTF8(name)), "Delete Preset",
                        wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    // The box defaults to No, so Enter does not delete.
    if (ask.ShowModal() != wxID_YES) return;
    if (onPresetDelete) onPresetDelete(token);
    focusVideo();
}

std::vector<wxWindow*> PtzPanel::tabRing() const {
    // Keyboard traversal order: the pad, then the zoom buttons, speed, area zoom and the preset
    // controls. The focus and iris buttons are not in the ring.
    std::vector<wxWindow*> ring(directionButtons.begin(), directionButtons.end());
    ring.insert(ring.end(), {zoomInButton, zoomOutButton, speedSlider, areaZoomButton, presetsList, gotoButton,
                             saveButton, deleteButton});
    return ring;
}
