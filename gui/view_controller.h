#pragma once
// The main window's view: which tab and page is shown, focus view, full
// screen, the selection, the stream overrides of the shown layout, and the
// relayout that places the cells. Every change ends in applyView, which runs
// the refresh jobs it is asked for in one fixed order. GUI thread only.
#include <string>
#include <utility>
#include <vector>

#include <wx/event.h>
#include <wx/gdicmn.h>

#include "boundary/state_records.h"
#include "gui/auto_grid.h"

class CameraCell;
class CameraViews;
class PtzInput;
class PlaceholderCell;
class Sidebar;
class StatusPanel;
class TabStrip;
class ViewHost;
class ViewLayoutHooks;
class wxFrame;
class wxMenu;
class wxStaticText;
class wxWindow;

// The refresh jobs of applyView, run in this order.
enum ViewJob : unsigned {
    VIEW_TITLES = 1u << 0,     // tab titles, layout-tab state and page arrows
    VIEW_OVERRIDES = 1u << 1,  // edit mode and stream overrides of the active tab, visible cameras
    VIEW_RELAYOUT = 1u << 2,   // place the cells
    VIEW_VISIBLE = 1u << 3,    // tell the core which cameras are shown
    VIEW_MARKS = 1u << 4,      // menu marks
    VIEW_STATUS = 1u << 5,     // status bar
    VIEW_SAVE = 1u << 6,       // store the open tabs and ask the core to save
};
// A mode changed (focus view, full screen, captions).
constexpr unsigned VIEW_REFRESH = VIEW_RELAYOUT | VIEW_MARKS | VIEW_STATUS;
// The page or the grid columns changed.
constexpr unsigned VIEW_PAGE = VIEW_TITLES | VIEW_REFRESH | VIEW_VISIBLE;
// The open tabs or the active tab changed.
constexpr unsigned VIEW_TABS = VIEW_TITLES | VIEW_OVERRIDES | VIEW_REFRESH | VIEW_SAVE;

// The frame's children the view arranges.
struct ViewWidgets {
    TabStrip* tabStrip = nullptr;
    wxWindow* gridPanel = nullptr;
    wxStaticText* emptyLabel = nullptr;
    StatusPanel* statusPanel = nullptr;
    wxMenu* streamMenu = nullptr;
    Sidebar* sidebar = nullptr;  // its camera tree follows the selection
};

class ViewController {
public:
    // frame: the window whose full screen, status bar and layout the view drives; ptz: held
    // keys end when the selection moves.
    ViewController(wxFrame& frame, ViewHost& host, PtzInput& ptz, ViewWidgets widgets,
                   const std::vector<CameraCell*>& cells, CameraViews& cameras);
    // Set once, before the first relayout, by the layouts' owner.
    void setLayoutHooks(ViewLayoutHooks& hooks) { layoutHooks = &hooks; }

    void applyView(unsigned jobs = VIEW_REFRESH);

    // State read by the frame and its command rows.
    int selected() const { return selectedCamera; }
    bool inFocusView() const { return focusView; }
    int focusedCamera() const { return focusCamera; }
    bool captionsShown() const { return showCaptions; }
    bool inEditMode() const { return editMode; }
    int gridColumns() const { return layoutColumns; }
    int audioSource() const { return audioCamera; }
    bool noTabs() const { return openTabs.empty(); }
    const std::vector<std::string>& openTabKeys() const { return openTabs; }

    // Modes and commands.
    void toggleFullScreen();
    void toggleFocusFullScreen();
    void enterStartupFullScreen();
    void toggleFocusView();
    void escape();
    void setCaptions(bool on);
    void setGridColumns(int columns);
    void setCellAspect(int aspect);
    void stepPage(int delta);
    void cycleTab(int direction);
    // Puts the keyboard focus on the selected camera's video (or the grid) when no child has it.
    void ensureKeyboardFocus();

    // Tabs.
    void restoreTabs();
    void openLayoutTab(const std::string& id);
    void openCameraTab(int camera);
    void openAllCamerasTab();
    void selectTab(int index);
    // Selects the tab with this key when it is open; false when it is not.
    bool selectOpenTab(const std::string& key);
    void closeTab(int index);
    // The camera list changed (cameras added, deleted or edited).
    void camerasChanged();

    // Cameras and cells.
    void selectCamera(int camera);
    // A camera was deleted (its layout regions already emptied): its tab
    // closes, focus view on it ends, the next relayout rebuilds the
    // placeholders, and the selection moves to the first camera left. False
    // when none is left.
    bool cameraDeleted(int camera, const std::string& id);
    void cellDoubleClicked(int camera, bool control);
    void showCellContextMenu(int camera);
    void applyProfileChoice(int camera, int index);
    void setAudioCamera(int camera);
    void updateCellCaption(int camera);
    void rebuildStreamMenu(int camera);
    void updateStatusBar();
    void updateVisibleCameras();
    // The cells were rebuilt (count changed or first build).
    void cellsBuilt();
    // A camera's picture aspect changed.
    void aspectChanged();
    bool validCamera(int camera) const;
    std::string cameraName(int camera) const;

    // Placing the cells.
    void relayout();

    // Layout editing and camera drags.
    bool currentLayout(LayoutRecord& out) const;
    std::string activeKey() const;
    const std::vector<PlaceholderCell*>& placeholderCells() const { return placeholders; }
    void setEditMode(bool on);
    // A camera is being dragged: the shown layout's placeholders stay visible.
    void setCameraDragShown(bool on);
    // The grid cell of the shown layout under a point of the grid panel; (-1, -1) none.
    std::pair<int, int> gridHitTest(wxPoint gridPoint) const;
    // The shown layout's regions changed: new placeholders, places, overrides, status.
    void layoutEdited();

private:
    struct ViewEntry {
        int camera;
        GridRegion region;
    };
    // What the active view shows.
    struct ViewPlan {
        std::vector<ViewEntry> entries;
        bool explicitGrid = false;  // a camera tab or a layout: the grid is given
        GridSize grid;
        bool layoutShown = false;
        LayoutRecord layout{};
    };

    int cellCount() const { return static_cast<int>(cells.size()); }
    void setFullScreen(bool on);

    // Tabs and overrides.
    void rebuildTabTitles();
    void applyViewOverrides();
    void sendStreamOverrides();
    void saveTabState();
    void addTab(const std::string& key);
    std::vector<int> allCamerasPage();
    int cameraIndexFromTabKey(const std::string& key) const;
    bool isAllCamerasTab() const;
    int liveCameraCount() const;

    // The jobs of relayout.
    ViewPlan planView();
    void hideOutsideView(const ViewPlan& plan);
    void showChrome(const ViewPlan& plan);
    void chooseGrid(ViewPlan& plan, int width, int height);
    void placeCells(const ViewPlan& plan, int width, int height);
    void placePlaceholders(const ViewPlan& plan);
    void rebuildPlaceholders(const LayoutRecord& layout);
    void showPlaceholders(bool layoutShown);
    // The empty-grid text for the view now shown, centred; hidden when the view shows something.
    void showEmptyText(bool layoutShown);
    void centreEmptyText();
    void showOverlayUnderMouse(const ViewPlan& plan);
    void followFocusCamera(int oldFocus);
    void queueRelayout();
    void onGridSize(wxSizeEvent& e);

    wxFrame& frame;
    ViewHost& host;
    PtzInput& ptz;
    ViewLayoutHooks* layoutHooks = nullptr;
    const ViewWidgets widgets;
    const std::vector<CameraCell*>& cells;
    CameraViews& cameras;
    std::vector<PlaceholderCell*> placeholders;

    int selectedCamera = -1;
    int audioCamera = -1;
    bool focusView = false;
    int focusCamera = -1;
    int layoutColumns = 0;
    int cellAspect = 0;  // CellAspect
    bool showCaptions = true;
    bool editMode = false;

    std::vector<std::string> openTabs;
    int activeTab = -1;
    int pageIndex = 0;

    std::string emptyViewText;
    bool viewHasCells = false;  // the last relayout placed at least one camera cell
    bool relayoutBusy = false;
    bool relayoutQueued = false;
    wxSize gridAreaSize;
    GridGeometry gridGeom;
    bool placeholdersDirty = true;
    bool cameraDragShown = false;
};
