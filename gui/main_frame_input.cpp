// Keyboard, wheel and mouse input on the video: held direction keys steer the
// selected camera, H sends it home, the wheel zooms, Z arms area zoom and a
// box dragged on a cell (or a click) zooms into that region.
#include <algorithm>

#include <wx/wx.h>

#include "boundary/caps_records.h"
#include "foundation/monotonic_clock.h"
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/main_frame.h"
#include "gui/render/cell_presenter.h"
#include "gui/video_input/area_box.h"
#include "gui/video_input/wheel_zoom.h"

namespace {
constexpr int TIMER_PTZ_KEY_STOP = 6128;
constexpr int TIMER_PTZ_KEY_WATCH = 6129;
constexpr int TIMER_WHEEL_STOP = 6130;
constexpr int PTZ_KEY_WATCH_MS = 100;
constexpr int DEFAULT_PTZ_SPEED = 5;
constexpr uint32_t AREA_ZOOM_CAPS = PTZ_CAP_ABSOLUTE_PAN_TILT | PTZ_CAP_ABSOLUTE_ZOOM;

// The direction a key steers; (0, 0) for any other key.
PtzKeyAxis ptzKeyAxis(int key) {
    switch (key) {
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
        case 'D':
            return {1, 0};
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
        case 'A':
            return {-1, 0};
        case WXK_UP:
        case WXK_NUMPAD_UP:
        case 'W':
            return {0, 1};
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
        case 'S':
            return {0, -1};
        default:
            return {};
    }
}

bool isPtzKey(int key) {
    const PtzKeyAxis a = ptzKeyAxis(key);
    return a.pan != 0 || a.tilt != 0;
}

VideoPanel* videoOf(const wxEvent& e) { return dynamic_cast<VideoPanel*>(e.GetEventObject()); }

bool keyPhysicallyDown(int key) { return wxGetKeyState(static_cast<wxKeyCode>(key)); }
}  // namespace

void MainFrame::bindInputEvents() {
    ptzKeyStopTimer.SetOwner(this, TIMER_PTZ_KEY_STOP);
    ptzKeyWatchTimer.SetOwner(this, TIMER_PTZ_KEY_WATCH);
    wheelStopTimer.SetOwner(this, TIMER_WHEEL_STOP);
    // Bound after the frame's own key hook, so these run first and pass on what they do not take.
    Bind(wxEVT_CHAR_HOOK, &MainFrame::onInputCharHook, this);
    // A key-up goes to the focused window alone: each window that may hold the
    // keyboard while a PTZ key is down passes it on.
    relayKeyUps(this);
    relayKeyUps(gridPanel);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { runKeyStep(keyPtz.stopTimerFired()); }, TIMER_PTZ_KEY_STOP);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            runKeyStep(keyPtz.watchTick(monotonicMs(), ptzSpeedFraction(),
                                        [this](int key) { return ptzKeyStillDown(key); }));
        },
        TIMER_PTZ_KEY_WATCH);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            if (wheelCamera >= 0) CoreLink::ptzStop(wheelCamera);
            wheelCamera = -1;
        },
        TIMER_WHEEL_STOP);
    // A key held while the window loses the keyboard never sees its key-up.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
        if (!e.GetActive() && !closing.load()) runKeyStep(keyPtz.focusLost(monotonicMs()));
        e.Skip();
    });
    Bind(wxEVT_MOUSEWHEEL, &MainFrame::onWindowWheel, this);
}

void MainFrame::bindVideoInput(VideoPanel* video) {
    video->Bind(wxEVT_LEFT_DOWN, &MainFrame::onVideoLeftDown, this);
    video->Bind(wxEVT_MOTION, &MainFrame::onVideoMotion, this);
    video->Bind(wxEVT_LEFT_UP, &MainFrame::onVideoLeftUp, this);
    video->Bind(wxEVT_MOUSE_CAPTURE_LOST, &MainFrame::onVideoCaptureLost, this);
    video->Bind(wxEVT_MOUSEWHEEL, &MainFrame::onVideoWheel, this);
    relayKeyUps(video);
    relayKeyUps(video->GetParent());  // its cell
    video->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        // While the frame closes its parts go one by one: nothing of it is read then (the
        // quit stops every move anyway).
        if (closing.load()) {
            e.Skip();
            return;
        }
        // The keyboard went to a window outside this frame: its key-ups will not come here.
        wxWindow* next = e.GetWindow();
        if (!next || !(next == this || IsDescendant(next))) runKeyStep(keyPtz.focusLost(monotonicMs()));
        e.Skip();
    });
}

float MainFrame::ptzSpeedFraction() const {
    const int s = ptzSpeed ? std::clamp(ptzSpeed(), 1, 10) : DEFAULT_PTZ_SPEED;
    return static_cast<float>(s) / 10.0f;
}

bool MainFrame::cameraHasPtz(int camera, uint32_t flags) const {
    if (camera < 0 || camera >= MAX_CAMERAS || camera >= cellCount()) return false;
    const PtzUiState& p = cameras[camera].ptzUi;
    return p.hasPtz && (p.flags & flags) == flags;
}

bool MainFrame::anyAreaZoomCamera() const {
    for (int i = 0; i < std::min(cellCount(), MAX_CAMERAS); ++i)
        if (cameraHasPtz(i, AREA_ZOOM_CAPS)) return true;
    return false;
}

// Keys.

void MainFrame::relayKeyUps(wxWindow* window) {
    window->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
        onPtzKeyUp(e.GetKeyCode());
        e.Skip();
    });
}

bool MainFrame::ptzKeyStillDown(int key) {
    // With the keyboard on another window the key-up will not come here.
    wxWindow* focus = wxWindow::FindFocus();
    const bool ours = IsActive() && focus && (focus == this || IsDescendant(focus));
    return ours && keyPhysicallyDown(key);
}

void MainFrame::onInputCharHook(wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    // Alt and Ctrl combinations belong to the menus (Alt+S opens the Stream menu, Alt+H Help).
    if (!dynamic_cast<VideoPanel*>(wxWindow::FindFocus()) || e.AltDown() || e.ControlDown()) {
        e.Skip();
        return;
    }
    const int selected = controller->selected();
    if (key == 'H' || key == 'h' || key == WXK_HOME) {
        if (cameraHasPtz(selected, PTZ_CAP_HOME)) {
            guiLog("[gui] ptz: home camera %d\n", selected);
            CoreLink::ptzHome(selected);
            return;
        }
    } else if (key == 'Z' || key == 'z') {
        if (anyAreaZoomCamera()) {
            setAreaZoomArmed(!aimArmed);
            return;
        }
    } else if (isPtzKey(key) && cameraHasPtz(selected, PTZ_CAP_CONTINUOUS_PAN_TILT)) {
        onPtzKeyDown(key, ptzKeyAxis(key));
        return;
    }
    e.Skip();
}

void MainFrame::onPtzKeyDown(int key, PtzKeyAxis axis) {
    runKeyStep(keyPtz.keyDown(key, axis, monotonicMs(), ptzSpeedFraction()));
}

void MainFrame::onPtzKeyUp(int key) {
    // X11 auto-repeat can arrive as release and press pairs: a key still down was not let go.
    if (isPtzKey(key) && keyPhysicallyDown(key)) return;
    runKeyStep(keyPtz.keyUp(key, monotonicMs(), ptzSpeedFraction()));
}

void MainFrame::cameraSelectionChanged() {
    keyPtz.reset();
    ptzKeyStopTimer.Stop();
}

void MainFrame::runKeyStep(const KeyPtzStep& step) {
    if (step.cancelStop) ptzKeyStopTimer.Stop();
    if (step.stopAfterMs >= 0) ptzKeyStopTimer.StartOnce(std::max(step.stopAfterMs, 1));
    if (step.startWatch && !ptzKeyWatchTimer.IsRunning()) ptzKeyWatchTimer.Start(PTZ_KEY_WATCH_MS);
    if (step.endWatch) ptzKeyWatchTimer.Stop();
    const int camera = controller->selected();
    if (camera < 0) return;
    switch (step.send) {
        case KeyPtzStep::Send::nudge:
            CoreLink::ptzNudge(camera, step.pan, step.tilt, 0);
            break;
        case KeyPtzStep::Send::move:
            CoreLink::ptzMove(camera, step.pan, step.tilt, 0, KeyboardPtz::MOVE_TIMEOUT_S);
            break;
        case KeyPtzStep::Send::stop:
            CoreLink::ptzStop(camera);
            break;
        case KeyPtzStep::Send::none:
            break;
    }
}

// Area zoom.

void MainFrame::setAreaZoomArmed(bool armed) {
    if (armed == aimArmed) return;
    endRubberBand();
    aimArmed = armed;
    guiLog("[gui] area zoom %s\n", armed ? "armed" : "off");
    updateAimCursors();
    if (onAreaZoomArmedChanged) onAreaZoomArmedChanged(armed);
}

void MainFrame::updateAimCursors() {
    for (CameraCell* cell : cells) {
        const bool aim = aimArmed && cameraHasPtz(cell->camera, AREA_ZOOM_CAPS);
        cell->video()->SetCursor(aim ? wxCursor(wxCURSOR_CROSS) : wxNullCursor);
    }
}

void MainFrame::endRubberBand() {
    if (aimCamera >= 0 && aimCamera < cellCount()) {
        VideoPanel* video = cells[static_cast<size_t>(aimCamera)]->video();
        video->clearRubberBand();
        if (video->HasCapture()) video->ReleaseMouse();
    }
    aimCamera = -1;
}

void MainFrame::onVideoLeftDown(wxMouseEvent& e) {
    VideoPanel* video = videoOf(e);
    if (!video || !aimArmed) {
        e.Skip();
        return;
    }
    video->SetFocus();
    controller->selectCamera(video->camera);
    if (!cameraHasPtz(video->camera, AREA_ZOOM_CAPS)) return;
    endRubberBand();
    aimCamera = video->camera;
    aimStart = e.GetPosition();
    if (!video->HasCapture()) video->CaptureMouse();
}

void MainFrame::onVideoMotion(wxMouseEvent& e) {
    VideoPanel* video = videoOf(e);
    if (video && video->camera == aimCamera) {
        const wxPoint p = e.GetPosition();
        video->setRubberBand(aimStart.x, aimStart.y, p.x, p.y);
    }
    e.Skip();
}

void MainFrame::onVideoLeftUp(wxMouseEvent& e) {
    VideoPanel* video = videoOf(e);
    if (!video || video->camera != aimCamera) {
        e.Skip();
        return;
    }
    const int camera = aimCamera;
    const wxSize size = video->GetClientSize();
    const wxPoint p = e.GetPosition();
    // The aspect of the frame the cell shows now (it follows a profile switch).
    const AreaZoomBox box = areaZoomBox(size.x, size.y, cameras[camera].cameraAspect, videoStretch(),
                                        {aimStart.x, aimStart.y}, {p.x, p.y});
    endRubberBand();
    if (box.send) {
        guiLog("[gui] area zoom: camera %d box (%d,%d)-(%d,%d) in %dx%d\n", camera, aimStart.x, aimStart.y, p.x, p.y,
               size.x, size.y);
        CoreLink::areaZoom(camera, box.cx, box.cy, box.w, box.h);
    }
    e.Skip();
}

void MainFrame::onVideoCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is gone already: only the band and its state are left to end.
    if (aimCamera >= 0 && aimCamera < cellCount()) cells[static_cast<size_t>(aimCamera)]->video()->clearRubberBand();
    if (aimCamera >= 0) guiLog("[gui] area zoom: mouse capture lost, band dropped\n");
    aimCamera = -1;
}

// Wheel.

void MainFrame::onVideoWheel(wxMouseEvent& e) {
    VideoPanel* video = videoOf(e);
    const int sign = wheelZoomSign(e.GetWheelRotation(), e.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL);
    if (!video || sign == 0 || video->camera >= MAX_CAMERAS) {
        e.Skip();
        return;
    }
    const int camera = video->camera;
    const PtzUiState& p = cameras[camera].ptzUi;
    if (panelWheelZoom(p.hasPtz, p.flags) == WheelZoom::nudge) {
        controller->selectCamera(camera);
        CoreLink::ptzNudge(camera, 0, 0, static_cast<float>(sign) * ptzSpeedFraction());
        return;
    }
    // What the window's handler would find under the mouse is this panel's camera.
    if (windowWheelZoom(p.hasPtz, p.flags) == WheelZoom::move) wheelZoomMove(camera, sign);
}

void MainFrame::onWindowWheel(wxMouseEvent& e) {
    const int sign = wheelZoomSign(e.GetWheelRotation(), e.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL);
    if (sign == 0) {
        e.Skip();
        return;
    }
    const wxPoint at = wxGetMousePosition();
    for (CameraCell* cell : cells) {
        VideoPanel* video = cell->video();
        if (!cell->IsShown() || !video->GetScreenRect().Contains(at)) continue;
        const int camera = cell->camera;
        if (camera >= MAX_CAMERAS) return;
        const PtzUiState& p = cameras[camera].ptzUi;
        if (windowWheelZoom(p.hasPtz, p.flags) == WheelZoom::move) wheelZoomMove(camera, sign);
        return;
    }
    e.Skip();
}

void MainFrame::wheelZoomMove(int camera, int sign) {
    controller->selectCamera(camera);
    if (wheelCamera >= 0 && wheelCamera != camera) CoreLink::ptzStop(wheelCamera);
    CoreLink::ptzMove(camera, 0, 0, static_cast<float>(sign) * ptzSpeedFraction(), 2);
    wheelCamera = camera;
    wheelStopTimer.StartOnce(WHEEL_STOP_MS);
}
