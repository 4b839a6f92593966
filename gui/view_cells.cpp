// The cells' side of the view: captions, the Stream menu and the cell's
// context menu, the profile choice, the audio source and the double-click.
#include <algorithm>

#include <wx/wx.h>

#include "foundation/profile_choice.h"
#include "gui/audio/audio_api.h"
#include "gui/bridge_state.h"
#include "gui/camera_cell.h"
#include "gui/camera_views.h"
#include "gui/command_ids.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/stream_menu_items.h"
#include "gui/ui_text.h"
#include "gui/view_controller.h"

namespace {
// The profile index stored for the camera's current use (focus view or grid).
int storedProfile(int camera, bool inFocus) {
    // -1 for a camera the state holds no record for, as well as whatever the record stores.
    return readState([camera, inFocus](const StateSnapshot& s) {
        if (camera >= s.camera_count) return -1;
        return inFocus ? s.cameras[camera].focus_profile : s.cameras[camera].grid_profile;
    });
}
}  // namespace

void ViewController::updateCellCaption(int camera) {
    // Out-of-range cameras are ignored; `cameras[camera]` below relies on this check.
    if (camera < 0 || camera >= cellCount()) return;
    const std::string name = cameraName(camera);
    const std::string& status = cameras[camera].statusText;
    // Only the name when there is no status; otherwise "name · status".
    cells[static_cast<size_t>(camera)]->setCaption(status.empty() ? name : name + " \u00b7 " + status);
}

void ViewController::rebuildStreamMenu(int camera) {
    wxMenu* streamMenu = widgets.streamMenu;
    while (streamMenu->GetMenuItemCount() > 0) streamMenu->Destroy(streamMenu->FindItemByPosition(0));
    const CameraView* view = cameras.find(camera);
    // No view or no profile names leaves the menu empty.
    if (!view || view->profileNames.empty()) return;
    const std::vector<std::string>& names = view->profileNames;
    // Ids run on from ID_STREAM_FIRST, so at most MAX_STREAM_ITEMS profiles get an item.
    const int n = std::min(static_cast<int>(names.size()), MAX_STREAM_ITEMS);
    for (int i = 0; i < n; ++i)
        streamMenu->AppendRadioItem(ID_STREAM_FIRST + i,
                                    wxString::FromUTF8(escapeMenuLabel(names[static_cast<size_t>(i)])));
    // The mark follows what the core streams: the shown layout's override wins outside focus view.
    const bool inFocus = camera == focusCamera;
    const int v = chooseProfileIndex(std::vector<std::string_view>(names.begin(), names.end()),
                                     ProfileWish{inFocus, storedProfile(camera, inFocus), view->sentOverride});
    // A chosen index past the listed items, or -1, leaves every item unmarked.
    if (v >= 0 && v < n) streamMenu->Check(ID_STREAM_FIRST + v, true);
}

void ViewController::applyProfileChoice(int camera, int index) {
    guiLog("[gui] applyProfileChoice: camera=%d index=%d\n", camera, index);
    const bool inFocus = camera == focusCamera;
    // The index goes into the focus slot or the grid slot, matching how the camera is used now. An
    // out-of-range camera stores nothing and sends nothing.
    const bool stored = editState([camera, index, inFocus](StateSnapshot& s) {
        if (camera < 0 || camera >= s.camera_count) return false;
        (inFocus ? s.cameras[camera].focus_profile : s.cameras[camera].grid_profile) = index;
        return true;
    });
    if (!stored) return;
    // The settings are saved and the camera is refreshed so the core picks up the stream now
    // stored.
    CoreLink::settingsChanged();
    CoreLink::refresh(camera);
}

void ViewController::showCellContextMenu(int camera) {
    if (camera < 0 || camera >= cellCount()) return;
    // The clicked cell becomes the selection before its menu appears.
    selectCamera(camera);
    wxMenu menu;
    const int v = storedProfile(camera, camera == focusCamera);
    appendStreamChoices(menu, ID_CELL_STREAM_AUTO,
                        camera == focusCamera ? "Auto (main stream)" : "Auto (low-res sub stream)",
                        ID_CELL_STREAM_FIRST, cameras[camera].profileNames, v, true);
    menu.AppendSeparator();
    menu.Append(ID_CELL_FULL_SCREEN, frame.IsFullScreen() ? "Exit Full Screen\tF11" : "Enter Full Screen\tF11");
    VideoPanel* video = cells[static_cast<size_t>(camera)]->video();
    // The menu opens at the mouse, converted to the video's client coordinates.
    video->PopupMenu(&menu, video->ScreenToClient(wxGetMousePosition()));
}

void ViewController::cellDoubleClicked(int camera, bool control) {
    // Ctrl+double-click selects the camera and toggles focus view in full screen together.
    if (control) {
        selectCamera(camera);
        toggleFocusFullScreen();
        return;
    }
    // Double-clicking the camera already in focus view leaves both focus view and full screen. Any
    // other cell is selected and focused, but only when it is not deleted.
    if (focusView && camera == focusCamera) {
        focusView = false;
        setFullScreen(false);
    } else {
        selectCamera(camera);
        focusView = validCamera(camera);
    }
    applyView();
}

void ViewController::setAudioCamera(int camera) {
    // Choosing the audio camera again turns audio off.
    audioCamera = camera == audioCamera ? -1 : camera;
    guiLog("[gui] audio: active camera %d\n", audioCamera);
    // With no audio camera the all-ones value goes in place of an index.
    setAudibleCamera(audioCamera < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(audioCamera));
    // Only the audio camera's cell shows audio as active.
    for (CameraCell* cell : cells) cell->setAudioActive(cell->camera == audioCamera);
}
