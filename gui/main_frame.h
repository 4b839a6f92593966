#pragma once
// The program's single top-level window: menus, tab strip, the grid of camera
// cells and the status bar. Frames and status texts from the core arrive here.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "boundary/caps_records.h"
#include "boundary/limits.h"
#include "boundary/state_records.h"
#include "gui/auto_grid.h"

class CameraCell;
class PowerResumeWatch;
class PlaceholderCell;
class StatusPanel;
class TabStrip;
struct FramePayload;
struct StatusPayload;

struct PtzUiState {
    bool hasPtz = false;
    uint32_t flags = 0;
    uint32_t maxPresets = 0;
    std::vector<std::pair<std::string, std::string>> presets;
};

struct ImagingUiState {
    bool hasImaging = false;
    uint32_t flags = 0;
    uint32_t autoFocus = 0;
};

class MainFrame : public wxFrame {
public:
    MainFrame();
    ~MainFrame() override;

    void SetStatusText(const wxString& text, int number = 0) override;

    // Reports from the core (GUI thread).
    void onFrame(FramePayload& payload);
    void onStatus(const StatusPayload& payload);
    void streamOpening(int camera);
    void connectFailed(int camera);
    void cancelConnectRetry(int camera);
    void setProfiles(int camera, std::vector<std::string> names);
    void setPtz(int camera, bool has, PtzCaps caps, std::vector<std::pair<std::string, std::string>> presets);
    void setImaging(int camera, bool has, ImagingCaps caps);
    void setRecordingState(int camera, int state, const std::string& path);

    // Start-up steps run by the application object.
    bool bindPresenters(int firstCell);
    void enterStartupFullScreen();
    bool startMaximized() const { return windowMaximized; }
    // Puts the keyboard focus on the selected camera's video (or the grid) when no child has it.
    void ensureKeyboardFocus();

    // Views, tabs and selection.
    void relayout();
    void updateVisibleCameras();
    void updateStatusBar();
    void syncMenuChecks();
    void selectCamera(int camera);
    void openLayoutTab(const std::string& id);
    void openCameraTab(int camera);
    void openAllCamerasTab();
    void selectTab(int index);
    // Selects the tab with this key when it is open; false when it is not.
    bool selectOpenTab(const std::string& key);
    // The refresh sequence after a tab was added and made active.
    void refreshAfterTabOpened();
    void closeTab(int index);
    void stepPage(int delta);
    void cycleTab(int direction);
    void camerasChanged();
    void toggleFullScreen();
    void toggleFocusFullScreen();
    void setAudioCamera(int camera);

    int cellCount() const { return static_cast<int>(cells.size()); }
    int selected() const { return selectedCamera; }
    const std::vector<std::string>& openTabKeys() const { return openTabs; }

private:
    // Construction.
    void buildMenus();
    void bindEvents();
    void restorePlacement();
    void applyThemeColours();
    int buildCells();
    void restoreTabs();

    // Commands.
    void onConnect(wxCommandEvent&);
    void onDisconnect(wxCommandEvent&);
    void onExit(wxCommandEvent&);
    void onFullScreen(wxCommandEvent&);
    void onFocusView(wxCommandEvent&);
    void onEscape(wxCommandEvent&);
    void onToggleSidebar(wxCommandEvent&);
    void onToggleCaptions(wxCommandEvent&);
    void onGridMenu(wxCommandEvent&);
    void onStreamMenu(wxCommandEvent&);
    void onAbout(wxCommandEvent&);
    void onClose(wxCloseEvent&);
    void onThemeChange(wxSysColourChangedEvent&);
    void onPowerResume();
    void onMoveOrSize();

    // Delivery helpers.
    void returnHeldFrame(CameraCell* cell);
    void onRetryTimer(wxTimerEvent&);
    void retryFire(int camera);
    void destroyRetryTimer(int camera);
    bool cameraWanted(int camera);

    // Views.
    struct ViewEntry {
        int camera;
        GridRegion region;
    };
    void rebuildTabTitles();
    void applyViewOverrides();
    void sendStreamOverrides();
    void saveTabState();
    std::vector<int> allCamerasPage();
    int cameraIndexFromTabKey(const std::string& key);
    bool currentLayout(LayoutRecord& out);
    bool isAllCamerasTab() const;
    std::string activeKey() const;
    int liveCameraCount();
    void onGridSize(wxSizeEvent&);
    void rebuildPlaceholders(const LayoutRecord& layout);
    void writeSetting(int32_t StateSnapshot::*field, int32_t value);

    // Cells and selection.
    void updateCellCaption(int camera);
    std::string cameraName(int camera);
    bool validCamera(int camera);
    void rebuildStreamMenu(int camera);
    void applyProfileChoice(int camera, int index);
    void showCellContextMenu(int camera);
    void onCellLeftDown(wxMouseEvent&);
    void onCellDoubleClick(wxMouseEvent&);
    void onCellRightDown(wxMouseEvent&);

    std::vector<CameraCell*> cells;
    std::vector<PlaceholderCell*> placeholders;
    std::vector<std::string> statusTexts;
    std::array<std::vector<std::string>, MAX_CAMERAS> profileNames;
    std::array<PtzUiState, MAX_CAMERAS> ptzUi;
    std::array<ImagingUiState, MAX_CAMERAS> imagingUi;
    std::array<int, MAX_CAMERAS> framesPresented{};
    std::array<float, MAX_CAMERAS> cameraAspect{};
    std::array<int, MAX_CAMERAS> sentOverrides{};
    std::array<bool, MAX_CAMERAS> wanted{};
    std::map<int, std::unique_ptr<wxTimer>> retryTimers;
    std::map<int, int> retryBackoff;

    int selectedCamera = -1;
    int audioCamera = -1;
    bool focusView = false;
    int focusCamera = -1;
    int layoutColumns = 0;
    bool videoStretch = false;
    int cellAspect = 0;
    bool showCaptions = true;
    bool windowMaximized = false;
    bool startFullscreen = false;
    bool sidebarShown = true;
    bool editMode = false;
    int draggedCamera = -1;

    std::vector<std::string> openTabs;
    int activeTab = -1;
    int pageIndex = 0;
    std::string emptyViewText;
    bool relayoutBusy = false;
    bool relayoutQueued = false;
    wxSize gridAreaSize;
    bool layoutGridValid = false;
    GridGeometry gridGeom;
    bool placeholdersDirty = true;
    wxRect normalRect;  // last rectangle while neither maximised nor full screen

    TabStrip* tabStrip = nullptr;
    wxWindow* gridPanel = nullptr;
    wxStaticText* emptyLabel = nullptr;
    StatusPanel* statusPanel = nullptr;
    wxMenu* streamMenu = nullptr;
    wxTimer ptzKeyStopTimer;
    wxTimer ptzKeyWatchTimer;
    wxTimer wheelStopTimer;
    std::unique_ptr<PowerResumeWatch> resumeWatch;
};
