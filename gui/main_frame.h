#pragma once
// The program's single top-level window: menus, tab strip, the grid of camera
// cells and the status bar, and the wiring between them. The view logic lives
// in ViewController, what is known per camera in CameraViews, the menu
// commands in one table. Frames and status texts from the core arrive here.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "boundary/caps_records.h"
#include "gui/camera_commands.h"
#include "gui/camera_views.h"
#include "gui/command_table.h"
#include "gui/keeping/keeping_host.h"
#include "gui/view_controller.h"
#include "gui/view_host.h"
#include "gui/video_input/ptz_input_host.h"

class CameraCell;
class CameraCommands;
class FocusKeyInput;
class FileCommands;
class ConnectRetry;
class Keeping;
class CameraDrag;
class DeviceTree;
class Layouts;
class PowerResumeWatch;
class PtzInput;
class PtzSection;
class SettingsNotice;
class Sidebar;
class StatusPanel;
class TabStrip;
class VideoPanel;
struct FramePayload;
struct StatusPayload;

class MainFrame : public wxFrame, private PtzInputHost, private KeepingHost, private ViewHost,
                  private CameraCommandsHost {
public:
    MainFrame();
    ~MainFrame() override;

    void SetStatusText(const wxString& text, int number = 0) override;

    // Reports from the core (GUI thread).
    void onFrame(FramePayload& payload);
    // Frames wait in the bridge's mailboxes: runs the frame clock.
    void framesWaiting();
    void onStatus(const StatusPayload& payload);
    void streamOpening(int camera);
    void connectFailed(int camera);
    void setProfiles(int camera, std::vector<std::string> names);
    void setPtz(int camera, bool has, PtzCaps caps, std::vector<std::pair<std::string, std::string>> presets);
    void setImaging(int camera, bool has, ImagingCaps caps);
    // A configuration save ended: a failure is told (status bar and toast)
    // until a save succeeds again.
    void settingsSaved(bool failed, const std::string& path, const std::string& reason);
    // A save waits to be written, or none does any more: one that waits long is told.
    void settingsSavePending(bool pending);
    // No lock on the configuration could be had (why): told once, in the status bar and a toast.
    void settingsWillNotBeSaved(const std::string& path, const std::string& why);
    // The previous run ended before its last change reached path: told once,
    // in the status bar (until a save succeeds) and a toast.
    void settingsUnsavedLastRun(const std::string& path);

    // Start-up steps run by the application object.
    bool bindPresenters(int firstCell);
    void enterStartupFullScreen();
    bool startMaximized() const { return windowMaximized; }
    void ensureKeyboardFocus() { controller->ensureKeyboardFocus(); }

    // The menu marks from the command table.
    void syncMenuChecks() override;
    // The camera list changed (cameras added, deleted or edited).
    void camerasChanged() override;

    // Snapshots, recordings and toasts.
    Keeping& keeping() { return *keeper; }

    ViewController& view() { return *controller; }
    int cellCount() const override { return static_cast<int>(cells.size()); }

    // The selection moved to this camera (-1: none): the PTZ panel follows it.
    void cameraSelected(int camera) override;

private:
    // The parts with owners of their own: the camera tree and its folders, the
    // named layouts and their editing, camera drag and drop.
    std::unique_ptr<DeviceTree> deviceTree;  // built with the sidebar
    std::unique_ptr<Layouts> layouts;
    std::unique_ptr<CameraDrag> cameraDrag;

    // Construction.
    std::vector<CommandRow> commandRows();
    void bindEvents();
    void restorePlacement();
    void applyThemeColours();
    int buildCells();

    // Commands handled by the frame itself.
    void onAbout(wxCommandEvent&);
    void onClose(wxCloseEvent&);
    void onThemeChange(wxSysColourChangedEvent&);
    void onPowerResume();
    void onMoveOrSize();

    // Cell input.
    void onCellLeftDown(wxMouseEvent&);
    void onCellDoubleClick(wxMouseEvent&);
    void onCellRightDown(wxMouseEvent&);
    // A right-click on the cell's strip or on its video: the layout region's menu
    // when the shown layout holds the camera, else the camera's stream menu.
    void onCellContextMenu(int camera);

    // Delivery helpers.
    void returnHeldFrame(CameraCell* cell);
    void onFrameClock(wxTimerEvent&);
    bool frameTick();
    bool cameraWanted(int camera);

    std::unique_ptr<FileCommands> fileCommands;  // Options, Import Devices, Export Devices
    // What keeping asks of the window.
    void showKeepingStatus(const wxString& text) override { SetStatusText(text, 1); }
    wxString keepingStatus() override;
    void keepingPreparingEnded() override;
    bool recordStartPreparing(int camera) override;
    CameraCell* keepingCell(int camera) override;
    bool keepingCameraWanted(int camera) override;
    wxWindow* toastParent() override { return this; }
    wxPoint toastCorner() override;
    std::unique_ptr<Keeping> keeper;
    std::unique_ptr<ConnectRetry> connectRetry;

    std::vector<CameraCell*> cells;  // index = camera index
    CameraViews cameras;
    std::unique_ptr<ViewController> controller;
    std::vector<CommandRow> commands;

    bool windowMaximized = false;
    bool startFullscreen = false;
    wxRect normalRect;  // last rectangle while neither maximised nor full screen

    TabStrip* tabStrip = nullptr;
    wxWindow* gridPanel = nullptr;
    wxStaticText* emptyLabel = nullptr;
    StatusPanel* statusPanel = nullptr;
    wxMenu* streamMenu = nullptr;
    std::unique_ptr<PowerResumeWatch> resumeWatch;
    wxTimer frameClock;  // runs while frames arrive; stops when a tick finds nothing new
    std::unique_ptr<SettingsNotice> settingsNotice;  // the status bar's settings field

    // Sidebar: the panel and its view options (main_frame_sidebar.cpp).
public:
    void showSidebar(bool allowed) override;  // shown when allowed (not full screen) and toggled on

private:
    void buildSidebar();
    void setVideoStretch(bool stretch);
    void setGridColumns(int columns);
    void toggleSidebar(bool shown);
    Sidebar* sidebar = nullptr;
    bool sidebarShown = true;  // the Camera Sidebar menu item

private:
    std::unique_ptr<PtzSection> ptzSection;          // the sidebar's PTZ panel following the selection
    std::unique_ptr<CameraCommands> cameraCommands;  // add, settings, rename, delete, connect, disconnect
    // What the PTZ input reads and asks of the window (main_frame_ptz.cpp).
    int selectedCamera() const override;
    void selectCamera(int camera) override;
    CameraCell* cameraCell(int camera) const override;
    const CameraView* cellView(int camera) const override;
    void focusSelectedVideo() override;
    void showAutoFocus(int camera, bool on) override;
    std::unique_ptr<PtzInput> ptz;  // built first: the sidebar and the cells bind to it
    std::unique_ptr<FocusKeyInput> focusKeys;  // Tab, Rename, Delete Camera and Escape
};
