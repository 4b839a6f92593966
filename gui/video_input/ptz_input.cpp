// Keyboard, wheel and mouse input on the video and the PTZ panel's buttons:
// held direction keys steer the selected camera, H sends it home, the wheel
// zooms, Z arms area zoom and a box dragged on a cell (or a click) zooms into
// that region.
#include "gui/video_input/ptz_input.h"

#include <algorithm>

#include <wx/toplevel.h>
#include <wx/wx.h>

#include "boundary/caps_records.h"
#include "foundation/monotonic_clock.h"
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/camera_views.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/render/cell_presenter.h"
#include "gui/sidebar/ptz_panel.h"
#include "gui/video_input/area_box.h"
#include "gui/video_input/key_repeat.h"
#include "gui/video_input/wheel_zoom.h"

namespace {
// Each id pairs a timer's SetOwner call with its own Bind in the constructor, so each handler sees
// only its own timer.
constexpr int TIMER_KEY_STOP = 1;
constexpr int TIMER_KEY_WATCH = 2;
constexpr int TIMER_WHEEL_STOP = 3;
// With WATCH_SILENCE_MS at 300, a lost key-up is found roughly 300 to 400 ms after the key's last
// key-down.
constexpr int PTZ_KEY_WATCH_MS = 100;
constexpr int DEFAULT_PTZ_SPEED = 5;
// Area zoom needs both absolute pan/tilt and absolute zoom; cameraHasPtz requires every bit of
// this mask.
constexpr uint32_t AREA_ZOOM_CAPS = PTZ_CAP_ABSOLUTE_PAN_TILT | PTZ_CAP_ABSOLUTE_ZOOM;

// The direction a key steers; (0, 0) for any other key.
PtzKeyAxis ptzKeyAxis(int key) {
    // Arrows, numpad arrows and the letters W, A, S, D give the same four unit steps; only the
    // uppercase letter codes are matched.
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

// Null when the event came from anything but a VideoPanel; callers then pass the event on.
VideoPanel* videoOf(const wxEvent& e) { return dynamic_cast<VideoPanel*>(e.GetEventObject()); }

// Polls the key's current state, however focus lies and whatever events were delivered.
bool keyPhysicallyDown(int key) { return wxGetKeyState(static_cast<wxKeyCode>(key)); }
}  // namespace

PtzInput::PtzInput(PtzInputHost& host, wxTopLevelWindow& window) : host(host), window(window) {
    keyStopTimer.SetOwner(this, TIMER_KEY_STOP);
    keyWatchTimer.SetOwner(this, TIMER_KEY_WATCH);
    wheelStopTimer.SetOwner(this, TIMER_WHEEL_STOP);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { runKeyStep(keys.stopTimerFired()); }, TIMER_KEY_STOP);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            // stillDown also requires the keyboard to still be on this window; physicallyDown asks
            // only about the key, and it frees ignored keys once they are let go.
            runKeyStep(keys.watchTick(
                           monotonicMs(), speedFraction(), [this](int key) { return keyStillDown(key); },
                           [](int key) { return keyPhysicallyDown(key); }),
                       "key-up lost");
        },
        TIMER_KEY_WATCH);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            // With -1 as the fallback, no stop goes out unless wheelMoved gives a camera, which is
            // the one the wheel moved, not necessarily the one selected now.
            const int camera = wheelMoved.take(this->host.cellCount(), -1);
            if (camera >= 0) CoreLink::ptzStop(camera);
        },
        TIMER_WHEEL_STOP);
}

// A char hook on the top-level window sees keys before the focused control; key-ups are also taken
// at the window, so a release that lands there still counts.
void PtzInput::bindWindow() {
    window.Bind(wxEVT_CHAR_HOOK, &PtzInput::onCharHook, this);
    relayKeyUps(&window);
    // A key held while the window loses the keyboard never sees its key-up.
    window.Bind(wxEVT_ACTIVATE, &PtzInput::onActivate, this);
    // An open menu has the keyboard: the video's key-ups go to it.
    window.Bind(wxEVT_MENU_OPEN, &PtzInput::onMenuOpen, this);
    window.Bind(wxEVT_MENU_CLOSE, &PtzInput::onMenuClose, this);
    // Wheel events that reach the window are matched to the shown cell under the pointer in
    // onWindowWheel.
    window.Bind(wxEVT_MOUSEWHEEL, &PtzInput::onWindowWheel, this);
}

void PtzInput::onActivate(wxActivateEvent& e) {
    // Only deactivation ends the hold; while the frame closes, the hold is left alone.
    if (!e.GetActive() && !closing.load()) runKeyStep(keys.focusLost(monotonicMs()), "window inactive");
    e.Skip();
}

void PtzInput::onMenuOpen(wxMenuEvent& e) {
    // While menuOpen is set, keyStillDown reports every key as up. It is cleared by the menu's
    // close or by the next key that reaches the char hook.
    menuOpen = true;
    if (!closing.load()) runKeyStep(keys.focusLost(monotonicMs()), "menu opened");
    e.Skip();
}

void PtzInput::onMenuClose(wxMenuEvent& e) {
    menuOpen = false;
    e.Skip();
}

// Binds one video's mouse handlers and relays key-ups from both the video and its cell, so a
// release that reaches either one is seen.
void PtzInput::bindVideo(VideoPanel* video) {
    video->Bind(wxEVT_LEFT_DOWN, &PtzInput::onVideoLeftDown, this);
    video->Bind(wxEVT_MOTION, &PtzInput::onVideoMotion, this);
    video->Bind(wxEVT_LEFT_UP, &PtzInput::onVideoLeftUp, this);
    video->Bind(wxEVT_MOUSE_CAPTURE_LOST, &PtzInput::onVideoCaptureLost, this);
    video->Bind(wxEVT_MOUSEWHEEL, &PtzInput::onVideoWheel, this);
    relayKeyUps(video);
    relayKeyUps(video->GetParent());  // its cell
    video->Bind(wxEVT_KILL_FOCUS, &PtzInput::onVideoKillFocus, this);
    // A cell's context menu is reported to its video.
    video->Bind(wxEVT_MENU_OPEN, &PtzInput::onMenuOpen, this);
    video->Bind(wxEVT_MENU_CLOSE, &PtzInput::onMenuClose, this);
}

void PtzInput::onVideoKillFocus(wxFocusEvent& e) {
    // While the frame closes its parts go one by one: nothing of it is read then (the
    // quit stops every move anyway).
    if (closing.load()) {
        e.Skip();
        return;
    }
    // Keys steer only the video that has the keyboard: wherever the keyboard
    // went (another cell, the sidebar, a dialog, another program), the hold ends.
    runKeyStep(keys.focusLost(monotonicMs()), "keyboard left the video");
    e.Skip();
}

float PtzInput::speedFraction() const {
    // The panel's setting is clamped to 1..10 and divided by 10: a setting of 7 gives 0.7, and
    // with no panel the default of 5 gives 0.5.
    const int s = panel ? std::clamp(panel->speedSetting(), 1, 10) : DEFAULT_PTZ_SPEED;
    return static_cast<float>(s) / 10.0f;
}

bool PtzInput::cameraHasPtz(int camera, uint32_t flags) const {
    const CameraView* v = host.cellView(camera);
    // A missing view gives false; otherwise the camera must report PTZ and have every bit of
    // flags.
    return v && v->ptzUi.hasPtz && (v->ptzUi.flags & flags) == flags;
}

bool PtzInput::anyAreaZoomCamera() const {
    // At most MAX_CAMERAS cells are scanned. Z arms area zoom whenever any camera can do it, not
    // only the selected one.
    for (int i = 0; i < std::min(host.cellCount(), MAX_CAMERAS); ++i)
        if (cameraHasPtz(i, AREA_ZOOM_CAPS)) return true;
    return false;
}

// Keys.

void PtzInput::relayKeyUps(wxWindow* w) { w->Bind(wxEVT_KEY_UP, &PtzInput::onKeyUpEvent, this); }

void PtzInput::onKeyUpEvent(wxKeyEvent& e) {
    keyUp(e.GetKeyCode());
    e.Skip();
}

bool PtzInput::keyStillDown(int key) const {
    // With the keyboard on another window or a menu the key-up will not come here.
    wxWindow* focus = wxWindow::FindFocus();
    const bool ours = !menuOpen && window.IsActive() && focus && (focus == &window || window.IsDescendant(focus));
    return ours && keyPhysicallyDown(key);
}

// Keys act only while a video has the focus. A handled key returns without Skip, so no other
// handler sees it; unhandled keys fall through to Skip.
void PtzInput::onCharHook(wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    menuOpen = false;  // the keyboard is back with the window (should a menu's close have gone unseen)
    // Alt and Ctrl combinations belong to the menus (Alt+S opens the Stream menu, Alt+H Help).
    if (!dynamic_cast<VideoPanel*>(wxWindow::FindFocus()) || e.AltDown() || e.ControlDown()) {
        e.Skip();
        return;
    }
    const int selected = host.selectedCamera();
    // H and Home send the selected camera home only if it has the home capability; otherwise the
    // key goes on to other handlers.
    if (key == 'H' || key == 'h' || key == WXK_HOME) {
        if (cameraHasPtz(selected, PTZ_CAP_HOME)) {
            guiLog("[gui] ptz: home camera %d\n", selected);
            CoreLink::ptzHome(selected);
            return;
        }
    } else if (key == 'Z' || key == 'z') {
        // Z is taken only when some camera can area-zoom, and it toggles the armed state.
        if (anyAreaZoomCamera()) {
            setAreaZoomArmed(!aimArmed);
            return;
        }
    } else if (isPtzKey(key) && cameraHasPtz(selected, PTZ_CAP_CONTINUOUS_PAN_TILT)) {
        // Every key-down and auto-repeat goes to KeyboardPtz along with the repeat delay read now,
        // so a changed X setting applies from the next press.
        runKeyStep(keys.keyDown(key, ptzKeyAxis(key), monotonicMs(), speedFraction(), keyRepeatDelayMs()));
        return;
    }
    e.Skip();
}

void PtzInput::keyUp(int key) {
    // X11 auto-repeat can arrive as release and press pairs: a key still down was not let go.
    if (isPtzKey(key) && keyPhysicallyDown(key)) return;
    // Any key reaches this point; KeyboardPtz returns an empty step for a key it neither holds nor
    // ignores.
    runKeyStep(keys.keyUp(key, monotonicMs(), speedFraction()));
}

void PtzInput::selectionChanged() { endHolds("selection changed"); }

// Ends all three kinds of hold: the key hold is dropped, a pending wheel stop goes out now rather
// than when its timer fires, and the panel ends its own hold.
void PtzInput::endHolds(const char* why) {
    runKeyStep(keys.drop(monotonicMs()), why);
    if (wheelStopTimer.IsRunning()) {
        wheelStopTimer.Stop();
        const int camera = wheelMoved.take(host.cellCount(), -1);
        if (camera >= 0) {
            guiLog("[gui] ptz wheel zoom ended (%s): stop camera %d in 0 ms\n", why, camera);
            CoreLink::ptzStop(camera);
        }
    }
    if (panel) panel->endHold(why);
}

void PtzInput::releasePanelHold(const char* why) {
    if (panel && panel->holding()) panel->releaseHold(why);
}

// Carries out a step in the order KeyPtzStep asks: timers first, then the command. Only callers
// that pass why get the release logged.
void PtzInput::runKeyStep(const KeyPtzStep& step, const char* why) {
    if (step.cancelStop) keyStopTimer.Stop();
    if (step.stopAfterMs >= 0) keyStopTimer.StartOnce(std::max(step.stopAfterMs, 1));
    if (step.startWatch && !keyWatchTimer.IsRunning()) keyWatchTimer.Start(PTZ_KEY_WATCH_MS);
    if (step.endWatch) keyWatchTimer.Stop();
    // A move goes to the camera selected now; a stop goes to the camera keyMoved gives, with the
    // selected camera passed as the fallback.
    const int camera = host.selectedCamera();
    if (why && (step.send == KeyPtzStep::Send::stop || step.stopAfterMs >= 0)) {
        guiLog("[gui] ptz keys released (%s): stop camera %d in %d ms\n", why,
               keyMoved.peek(host.cellCount(), camera), step.send == KeyPtzStep::Send::stop ? 0 : step.stopAfterMs);
    }
    switch (step.send) {
        case KeyPtzStep::Send::move:
            // With no selection, the move is dropped and no camera is recorded for a later stop.
            if (camera < 0) break;
            keyMoved.moved(camera);
            CoreLink::ptzMove(camera, step.pan, step.tilt, 0, step.seconds);
            break;
        case KeyPtzStep::Send::stop: {
            // The camera that moved, whichever is selected now.
            const int moved = keyMoved.take(host.cellCount(), camera);
            if (moved >= 0) CoreLink::ptzStop(moved);
            break;
        }
        case KeyPtzStep::Send::none:
            break;
    }
}

// Area zoom.

void PtzInput::setAreaZoomArmed(bool armed) {
    // Setting the same state again does nothing, so the log, the cursors and the panel's mirror
    // change only on a real toggle.
    if (armed == aimArmed) return;
    // A band still being dragged is dropped before the state changes, and its mouse capture is
    // released.
    endRubberBand();
    aimArmed = armed;
    guiLog("[gui] area zoom %s\n", armed ? "armed" : "off");
    updateAimCursors();
    // If the panel echoes the change back through onAreaZoomMode, the guard above ends the round
    // trip.
    if (panel) panel->setAreaZoomArmed(armed);
}

void PtzInput::ptzCapsChanged() {
    // Cursors depend on capabilities only while area zoom is armed.
    if (aimArmed) updateAimCursors();
}

void PtzInput::updateAimCursors() {
    for (int i = 0; i < host.cellCount(); ++i) {
        CameraCell* cell = host.cameraCell(i);
        // Only cells whose camera can area-zoom get the crosshair; every other cell gets the
        // default cursor back.
        const bool aim = aimArmed && cameraHasPtz(cell->camera, AREA_ZOOM_CAPS);
        cell->video()->SetCursor(aim ? wxCursor(wxCURSOR_CROSS) : wxNullCursor);
    }
}

void PtzInput::endRubberBand() {
    if (CameraCell* cell = host.cameraCell(aimCamera)) {
        VideoPanel* video = cell->video();
        video->clearRubberBand();
        // The mouse is released only if captured, because wxWidgets asserts when ReleaseMouse is
        // called without a capture.
        if (video->HasCapture()) video->ReleaseMouse();
    }
    aimCamera = -1;
}

void PtzInput::onVideoLeftDown(wxMouseEvent& e) {
    VideoPanel* video = videoOf(e);
    if (!video || !aimArmed) {
        e.Skip();
        return;
    }
    // While armed, a click focuses and selects its camera even if that camera cannot area-zoom;
    // the event is then consumed without starting a band.
    video->SetFocus();
    host.selectCamera(video->camera);
    if (!cameraHasPtz(video->camera, AREA_ZOOM_CAPS)) return;
    endRubberBand();
    aimCamera = video->camera;
    // aimStart is in the video's client coordinates, the same ones the motion and release
    // positions use.
    aimStart = e.GetPosition();
    // The capture keeps motion and the release coming to this video even after the pointer leaves
    // it.
    if (!video->HasCapture()) video->CaptureMouse();
}

void PtzInput::onVideoMotion(wxMouseEvent& e) {
    VideoPanel* video = videoOf(e);
    // Only the video that started the band draws it, from the press point to the pointer.
    if (video && video->camera == aimCamera) {
        const wxPoint p = e.GetPosition();
        video->setRubberBand(aimStart.x, aimStart.y, p.x, p.y);
    }
    e.Skip();
}

void PtzInput::onVideoLeftUp(wxMouseEvent& e) {
    VideoPanel* video = videoOf(e);
    if (!video || video->camera != aimCamera) {
        e.Skip();
        return;
    }
    const int camera = aimCamera;
    const wxSize size = video->GetClientSize();
    const wxPoint p = e.GetPosition();
    // The aspect of the frame the cell shows now (it follows a profile switch).
    const CameraView* view = host.cellView(camera);
    // areaZoomBox maps the drag, in client pixels, onto the frame using its aspect (0 when the
    // view is gone) and the stretch mode; box.send decides whether a zoom goes out.
    const AreaZoomBox box = areaZoomBox(size.x, size.y, view ? view->cameraAspect : 0.0f, videoStretch(),
                                        {aimStart.x, aimStart.y}, {p.x, p.y});
    // The band ends before the command, so the capture is released whatever the box turns out to
    // be.
    endRubberBand();
    if (box.send) {
        guiLog("[gui] area zoom: camera %d box (%d,%d)-(%d,%d) in %dx%d\n", camera, aimStart.x, aimStart.y, p.x, p.y,
               size.x, size.y);
        CoreLink::areaZoom(camera, box.cx, box.cy, box.w, box.h);
    }
    e.Skip();
}

void PtzInput::onVideoCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is gone already: only the band and its state are left to end.
    if (CameraCell* cell = host.cameraCell(aimCamera)) cell->video()->clearRubberBand();
    if (aimCamera >= 0) guiLog("[gui] area zoom: mouse capture lost, band dropped\n");
    aimCamera = -1;
}

// Wheel.

void PtzInput::onVideoWheel(wxMouseEvent& e) {
    VideoPanel* video = videoOf(e);
    const int sign = wheelZoomSign(e.GetWheelRotation(), e.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL);
    const CameraView* view = video ? host.cellView(video->camera) : nullptr;
    // A sign of 0, or a video with no view, leaves the event to other handlers.
    if (!view || sign == 0) {
        e.Skip();
        return;
    }
    const int camera = video->camera;
    const PtzUiState& p = view->ptzUi;
    // Where panelWheelZoom picks a nudge, each notch sends one zoom nudge at the set speed and
    // needs no stop timer. After this point the event is consumed even if no move is sent.
    if (panelWheelZoom(p.hasPtz, p.flags) == WheelZoom::nudge) {
        host.selectCamera(camera);
        CoreLink::ptzNudge(camera, 0, 0, static_cast<float>(sign) * speedFraction());
        return;
    }
    // What the window's handler would find under the mouse is this panel's camera.
    if (windowWheelZoom(p.hasPtz, p.flags) == WheelZoom::move) wheelZoomMove(camera, sign);
}

void PtzInput::onWindowWheel(wxMouseEvent& e) {
    const int sign = wheelZoomSign(e.GetWheelRotation(), e.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL);
    if (sign == 0) {
        e.Skip();
        return;
    }
    // The pointer's screen position is tested against each shown cell's video rectangle. The first
    // match consumes the event even when its camera cannot zoom or has no view.
    const wxPoint at = wxGetMousePosition();
    for (int i = 0; i < host.cellCount(); ++i) {
        CameraCell* cell = host.cameraCell(i);
        VideoPanel* video = cell->video();
        if (!cell->IsShown() || !video->GetScreenRect().Contains(at)) continue;
        const int camera = cell->camera;
        const CameraView* view = host.cellView(camera);
        if (!view) return;
        const PtzUiState& p = view->ptzUi;
        if (windowWheelZoom(p.hasPtz, p.flags) == WheelZoom::move) wheelZoomMove(camera, sign);
        return;
    }
    e.Skip();
}

// Each notch renews one continuous zoom. A different camera moved by an earlier notch is stopped
// first, the move carries a 2 s timeout, and the restarted timer sends the stop WHEEL_STOP_MS
// after the last notch.
void PtzInput::wheelZoomMove(int camera, int sign) {
    host.selectCamera(camera);
    const int before = wheelMoved.take(host.cellCount(), -1);
    if (before >= 0 && before != camera) CoreLink::ptzStop(before);
    CoreLink::ptzMove(camera, 0, 0, static_cast<float>(sign) * speedFraction(), 2);
    wheelMoved.moved(camera);
    wheelStopTimer.StartOnce(WHEEL_STOP_MS);
}

// The PTZ panel.

void PtzInput::attachPanel(PtzPanel* p) {
    // Moves, nudges and stops go through panelMoved so the stop reaches the camera that moved. The
    // other PTZ actions need the selected camera to have PTZ, and the imaging actions need it to
    // have imaging.
    panel = p;
    p->onPtzMove = [this](float pan, float tilt, float zoom, int s) { panelMove(pan, tilt, zoom, s); };
    p->onPtzNudge = [this](float pan, float tilt, float zoom) { panelNudge(pan, tilt, zoom); };
    p->onPtzStop = [this] { panelStop(); };
    // ptz and imaging look up the camera when the callback runs, so each acts on whatever is
    // selected then; -1 sends nothing.
    auto ptz = [this](auto send) {
        const int camera = ptzCamera();
        if (camera >= 0) send(camera);
    };
    auto imaging = [this](auto send) {
        const int camera = imagingCamera();
        if (camera >= 0) send(camera);
    };
    p->onPtzHome = [ptz] { ptz([](int c) { CoreLink::ptzHome(c); }); };
    p->onPresetGoto = [ptz](const std::string& t) { ptz([&t](int c) { CoreLink::presetGoto(c, t); }); };
    p->onPresetSave = [ptz](const std::string& n) { ptz([&n](int c) { CoreLink::presetSet(c, n); }); };
    p->onPresetDelete = [ptz](const std::string& t) { ptz([&t](int c) { CoreLink::presetRemove(c, t); }); };
    p->onFocusMove = [imaging](float v) { imaging([v](int c) { CoreLink::focusMove(c, v); }); };
    p->onFocusStop = [imaging] { imaging([](int c) { CoreLink::focusStop(c); }); };
    p->onIrisStep = [imaging](float v) { imaging([v](int c) { CoreLink::irisStep(c, v); }); };
    p->onAutoFocus = [this](bool on) {
        const int camera = imagingCamera();
        if (camera < 0) return;
        CoreLink::focusAuto(camera, on);
        // The host shows the auto-focus state as soon as the command is sent, without waiting for
        // any reply.
        host.showAutoFocus(camera, on);
    };
    p->onFocusVideo = [this] { host.focusSelectedVideo(); };
    // Area zoom lives on the video; the panel's toggle feeds it and mirrors it.
    p->onAreaZoomMode = [this](bool armed) { setAreaZoomArmed(armed); };
}

int PtzInput::ptzCamera() const {
    const int camera = host.selectedCamera();
    const CameraView* v = host.cellView(camera);
    // Gives -1 when the selected camera has no view or no PTZ, so callers just test for a negative
    // value.
    return v && v->ptzUi.hasPtz ? camera : -1;
}

int PtzInput::imagingCamera() const {
    const int camera = host.selectedCamera();
    const CameraView* v = host.cellView(camera);
    return v && v->imagingUi.hasImaging ? camera : -1;
}

void PtzInput::panelMove(float pan, float tilt, float zoom, int seconds) {
    const int camera = ptzCamera();
    if (camera < 0) return;
    panelMoved.moved(camera);
    CoreLink::ptzMove(camera, pan, tilt, zoom, seconds);
}

void PtzInput::panelNudge(float pan, float tilt, float zoom) {
    const int camera = ptzCamera();
    if (camera < 0) return;
    panelMoved.moved(camera);
    CoreLink::ptzNudge(camera, pan, tilt, zoom);
}

void PtzInput::panelStop() {
    // The stop uses the camera panelMoved gives, with the selected PTZ camera as the fallback, so
    // a selection changed during a hold need not send the stop elsewhere.
    const int camera = panelMoved.take(host.cellCount(), ptzCamera());
    if (camera >= 0) CoreLink::ptzStop(camera);
}
